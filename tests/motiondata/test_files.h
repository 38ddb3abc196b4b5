/*
 * Gives the motion data tests a scratch folder per test and whole-file binary reads and writes, so
 * a test can put bytes on disk and compare what comes back.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace KSVodoRoviv::test_files {

// A folder of its own for each test, named for it and removed afterwards.
class TempFolder : public test_support::ScratchFolder {
 public:
  TempFolder() : ScratchFolder(TestName()) {}
  std::string operator/(const std::string& name) const { return File(name); }

 private:
  // Google Test sets current_test_info only while a test runs, so a TempFolder must be built
  // inside a test or its fixture; elsewhere info is null.
  static std::string TestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("kv_") + info->test_suite_name() + "_" + info->name();
  }
};

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace KSVodoRoviv::test_files
