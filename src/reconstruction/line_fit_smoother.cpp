#include "reconstruction/line_fit_smoother.h"

#include <algorithm>

namespace KSVodoRoviv::reconstruction {
namespace {

// Least-squares line through (t, y_t), t = 1 .. window, evaluated at t = r: the weight of
// sample l in that value (the hat matrix of the fit).
double HatWeight(int window, int r, int l) {
  const double centre = (window + 1) / 2.0;
  const double spread = window * (double(window) * window - 1.0) / 12.0;  // sum of (t - centre)^2
  return 1.0 / window + (r - centre) * (l - centre) / spread;
}

}  // namespace

CentredLineFit::CentredLineFit(int half, int channels) : channels_(channels), span_(3 * half + 1) {
  ring_.assign(static_cast<size_t>(span_) * channels_, 0.0);
  weights_.assign(static_cast<size_t>(span_) * span_, 0.0);
  // After n pushes the output is sample p = n - half: raw until a window is full, then the
  // average of the lines fitted by every full window that holds p and ends by n. From span_
  // pushes on the weights only move along.
  const int window = 2 * half + 1;
  for (int n = half + 1; n <= span_; ++n) {
    double* w = &weights_[static_cast<size_t>(n - 1) * span_];
    const int p = n - half;
    if (n < window) {
      w[p - 1] = 1.0;
      continue;
    }
    const int firstEnd = std::max(p, window);
    const double fits = n - firstEnd + 1;
    for (int end = firstEnd; end <= n; ++end) {
      const int start = end - window + 1;  // first sample of the window
      for (int m = start; m <= end; ++m) {
        w[m - 1] += HatWeight(window, p - start + 1, m - start + 1) / fits;
      }
    }
  }
}

void CentredLineFit::Push(const double* sample) {
  std::copy(sample, sample + channels_,
            ring_.begin() + static_cast<std::ptrdiff_t>(pushed_ % span_) * channels_);
  ++pushed_;
}

void CentredLineFit::Output(double* out) const {
  const int count = std::min(pushed_, span_);
  const double* w = &weights_[static_cast<size_t>(count - 1) * span_];
  std::fill(out, out + channels_, 0.0);
  // Sample i of the last `count` (1 = the oldest of them) carries weight w[i - 1].
  for (int i = 1; i <= count; ++i) {
    const double weight = w[i - 1];
    if (weight == 0.0) continue;
    const int pushIndex = pushed_ - count + i - 1;  // zero-based
    const double* s = &ring_[static_cast<size_t>(pushIndex % span_) * channels_];
    for (int c = 0; c < channels_; ++c) out[c] += weight * s[c];
  }
}

}  // namespace KSVodoRoviv::reconstruction
