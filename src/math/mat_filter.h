#pragma once

#include <cstdint>

#include "math/mat_func.h"

namespace KSVodoRoviv {

// Sliding-window straight-line smoother over parallel channels. Each full
// window gets a least-squares line per channel; a sample's output is the
// average of the fits it has received so far. Push one sample, then read one
// output `lag` places back: with window 2h + 1 and lag h the result is
// centred and, in steady state, averages h + 1 fits.
class MatFilter {
 public:
  MatFunc samples;  // window x channels, oldest sample in row 0
  int32_t channels = 0;
  int32_t window = 0;
  int32_t count = 0;  // samples pushed since reset, at most window
  bool full = false;
  MatFunc design;        // window x 2, row t-1 = (1, t)
  MatFunc projection;    // 2 x window, (A'A)^-1 A'
  MatFunc coefficients;  // 2 x channels: intercepts, slopes of the last fit
  MatFunc fitSums;       // window x channels
  MatFunc fitCounts;     // window x 1

  MatFilter(int window, int channels);
  MatFilter(const MatFilter& other) = default;
  MatFilter& operator=(const MatFilter& other) = default;
  ~MatFilter() = default;

  void reset();
  void setup();
  void push(const MatFunc& sample);  // 1 x channels
  MatFunc output(int lag);           // 1 x channels
};

}  // namespace KSVodoRoviv
