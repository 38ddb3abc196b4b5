/*
 * Smooths parallel channels by fitting a straight line to each sliding window and averaging the
 * overlapping fits. The constructor sizes the buffers and prepares the projection matrix once;
 * after that, push shifts the samples and the fit accumulators by one row, and output fits the
 * current window. Once the window is full, output also changes state: it adds the fit to fitSums
 * and fitCounts, so a second call after the same push counts that fit twice.
 */
#include "math/mat_filter.h"

#include <algorithm>

namespace KSVodoRoviv {

namespace {

// Moves rows 1 .. rows-1 up by one, dropping row 0.
void DropOldestRow(MatFunc& m) {
  if (!m.hasElements() || m.rows < 2) return;
  const auto width = static_cast<std::ptrdiff_t>(m.cols);
  std::copy(m.data.begin() + width, m.data.end(), m.data.begin());
}

void ClearLastRow(MatFunc& m) {
  if (!m.hasElements()) return;
  std::fill(m.data.end() - m.cols, m.data.end(), 0.0);
}

bool HasShape(const MatFunc& m, int rows, int cols) {
  return m.hasElements() && m.rows == rows && m.cols == cols;
}

}  // namespace

MatFilter::MatFilter(int windowSize, int channelCount)
    : channels(channelCount), window(windowSize) {
  reset();
  setup();
}

void MatFilter::reset() {
  count = 0;
  full = false;
  samples = MatFunc(window, channels);
  fitSums = MatFunc(window, channels);
  fitCounts = MatFunc(window, 1);
}

void MatFilter::setup() {
  const MatFunc t = MatFunc::range(1, window);
  const MatFunc pairs = t * MatFunc(1.0, 1, 2);                   // rows (t, t)
  // The exponents 0 and 1 are broadcast over the rows, so t = 3 goes from (3, 3) to (1, 3).
  design = pairs ^ MatFunc(std::vector<double>{0.0, 1.0}, 1, 2);  // rows (1, t)
  const MatFunc designT = design.transpose();
  // A window of 1 makes the 2 x 2 product all ones, which has no inverse; a line needs at least
  // two samples.
  projection = (designT * design).inverse() * designT;
}

void MatFilter::push(const MatFunc& sample) {
  if (count < window) {
    samples.setrow(sample, count);
    ++count;
    full = count >= window;
    return;
  }
  // All three shift together, so that row r of each keeps describing the same sample.
  DropOldestRow(samples);
  DropOldestRow(fitSums);
  DropOldestRow(fitCounts);
  samples.setrow(sample, window - 1);
  ClearLastRow(fitSums);
  ClearLastRow(fitCounts);
  full = true;
}

MatFunc MatFilter::output(int lag) {
  if (!full) {
    // Before the first fit the raw sample is returned: count = 5 and lag = 2 give row 2, while a
    // lag reaching past the start gives the oldest, row 0.
    const int k = count - lag;
    return samples.getrow(k >= 1 ? k - 1 : 0);
  }
  const bool inPlace = HasShape(projection, 2, window) && HasShape(design, window, 2) &&
                       HasShape(samples, window, channels) && HasShape(fitSums, window, channels) &&
                       HasShape(fitCounts, window, 1);
  if (!inPlace) {
    // A filter whose fit could not be set up: the matrix type's messages.
    coefficients = projection * samples;
    fitSums = fitSums + design * coefficients;
    fitCounts = fitCounts + 1.0;
    return (fitSums / fitCounts).getrow(window - 1 - lag);
  }
  if (!HasShape(coefficients, 2, channels)) coefficients = MatFunc(2, channels);
  // The same sums, in the same order, as projection * samples and
  // fitSums + design * coefficients, without temporaries.
  for (int i = 0; i < 2; ++i) {
    for (int c = 0; c < channels; ++c) {
      double v = 0.0;
      for (int l = 0; l < window; ++l) v = v + projection(i, l) * samples(l, c);
      coefficients(i, c) = v;
    }
  }
  // The fit is added to every row, not just the one returned, because newer rows are read by later
  // calls. With window 5 and lag 2, row 2 has collected 3 fits in steady state.
  for (int r = 0; r < window; ++r) {
    for (int c = 0; c < channels; ++c) {
      double fitted = 0.0;
      fitted = fitted + design(r, 0) * coefficients(0, c);
      fitted = fitted + design(r, 1) * coefficients(1, c);
      fitSums(r, c) = fitSums(r, c) + fitted;
    }
    fitCounts(r, 0) = fitCounts(r, 0) + 1.0;
  }
  const int row = window - 1 - lag;
  if (row < 0 || row >= window) return fitSums.getrow(row);  // its message and zeros
  MatFunc out(1, channels);
  for (int c = 0; c < channels; ++c) out(0, c) = fitSums(row, c) / fitCounts(row, 0);
  return out;
}

}  // namespace KSVodoRoviv
