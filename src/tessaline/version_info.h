#pragma once

#include "tessaline/tessaline.h"

namespace KSVodoRoviv {

// Fills the record's texts (without terminating NULs) and numbers.
void FillVersionInfo(VersionInfo& info);

}  // namespace KSVodoRoviv
