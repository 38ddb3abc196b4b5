#pragma once

#include "kinovar/kinovar.h"

namespace KSVodoRoviv::testing {

// What one of the library's progress calls hands out. The output starts as a
// value no call gives, so that a call which writes nothing shows.
inline ExportProgress ProgressOf(void (*progressCall)(ExportProgress*)) {
  ExportProgress progress{-1, -1.0f};
  progressCall(&progress);
  return progress;
}

}  // namespace KSVodoRoviv::testing
