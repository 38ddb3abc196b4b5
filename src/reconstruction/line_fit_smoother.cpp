#include "reconstruction/line_fit_smoother.h"

#include <algorithm>

#include "math/mat_filter.h"

namespace KSVodoRoviv::reconstruction {
namespace {

// The output after `n` pushes of a one-channel filter fed a unit impulse at push `m` and
// zeros otherwise, read after every push once more than `half` samples are in.
double ImpulseResponse(int half, int n, int m) {
  MatFilter filter(2 * half + 1, 1);
  MatFunc sample(1, 1);
  double out = 0.0;
  for (int t = 1; t <= n; ++t) {
    sample.data[0] = t == m ? 1.0 : 0.0;
    filter.push(sample);
    if (t > half) {
      const MatFunc o = filter.output(half);
      out = o.hasElements() ? o.data[0] : 0.0;
    }
  }
  return out;
}

}  // namespace

CentredLineFit::CentredLineFit(int half, int channels)
    : half_(half), channels_(channels), span_(3 * half + 1) {
  ring_.assign(static_cast<size_t>(span_) * channels_, 0.0);
  weights_.assign(static_cast<size_t>(span_) * span_, 0.0);
  // The filter is linear, so each output is a weighted sum of the samples since the reset;
  // from span_ pushes on the weights only move along.
  for (int n = half + 1; n <= span_; ++n) {
    for (int m = 1; m <= n; ++m) {
      weights_[static_cast<size_t>(n - 1) * span_ + (m - 1)] = ImpulseResponse(half, n, m);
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
