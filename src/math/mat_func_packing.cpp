/*
 * Converts between numbers and their big-endian bytes, with each byte stored as one matrix
 * element. getBuff spreads every element over n entries of a single row, and getBuffBack joins
 * groups of n entries again.
 */
#include "math/mat_func.h"
#include "math/mat_func_errors.h"
#include "math/packing.h"

namespace KSVodoRoviv {

using matfunc::Report;
using matfunc::Zeros;

MatFunc MatFunc::getBuff(int n, bool isSigned) const {
  MatFunc out = Zeros(1, static_cast<long long>(count) * n);
  if (n <= 0) {
    Report("Error(MatFunc getBuff): 输入字节数<=0");
    return MatFunc();
  }
  if (!out.hasElements() || !hasElements()) return out;
  const size_t bytes = static_cast<size_t>(n);
  for (size_t k = 0; k < data.size(); ++k) {
    // With n = 2 and signed, -2 becomes 65534 and is stored as 255, 254.
    const uint32_t word = PackedWord(data[k], n, isSigned);
    for (int j = 0; j < n; ++j)
      out.data[k * bytes + static_cast<size_t>(j)] = PackedByte(word, n, j);
  }
  return out;
}

MatFunc MatFunc::getBuffBack(int n, bool isSigned) const {
  constexpr std::string_view kMessage = "Error(MatFunc getBuffBack): 输入字节数<=0";
  // Zero is tested first because count / n divides by it.
  if (n == 0) {
    Report(kMessage);
    return MatFunc();
  }
  // Integer division drops an incomplete last group: 7 entries with n = 2 give 3 values.
  MatFunc out = Zeros(1, count / n);
  if (n < 0) {
    Report(kMessage);
    return MatFunc();
  }
  if (!out.hasElements() || !hasElements()) return out;
  const size_t bytes = static_cast<size_t>(n);
  for (size_t i = 0; i < out.data.size(); ++i) {
    uint64_t sum = 0;
    for (int j = 0; j < n; ++j) {
      sum = AccumulatePackedByte(sum, TruncateToInt64(data[i * bytes + static_cast<size_t>(j)]), n,
                                 j);
    }
    out.data[i] = static_cast<double>(SignedPackedValue(sum, n, isSigned));
  }
  return out;
}

}  // namespace KSVodoRoviv
