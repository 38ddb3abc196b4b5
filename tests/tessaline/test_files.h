#pragma once

#include <string>

#include "support/scratch_folder.h"

// A fresh folder for one test's files, removed afterwards.
class ScratchFolder : public KSVodoRoviv::test_support::ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name)
      : KSVodoRoviv::test_support::ScratchFolder("tessaline_" + name) {}
};
