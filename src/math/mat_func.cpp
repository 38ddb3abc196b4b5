/*
 * Creates, copies, slices and exports row-major matrices, with refused input answered by one
 * console line and a fallback result. Constructors and factories pass through Shape, which settles
 * the sides, the element count and the zeroed storage together. Operations that return a matrix
 * build it at its final shape first, so a refused index still yields zeros of the expected size.
 * Element access is then gated by hasElements, because a matrix can carry a shape without holding
 * data.
 */
#include "math/mat_func.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "math/mat_func_errors.h"
#include "math/packing.h"
#include "platform/console.h"

namespace KSVodoRoviv {

namespace matfunc {

void Report(std::string_view message) { platform::PrintLine(message); }

// Makes m a zero matrix, or leaves it empty with its sides recorded. Sides are clamped to 32 bits
// first, so their product cannot overflow 64 bits, and a side changed by the clamp counts as not
// fitting. For example, 50000 x 50000 is 2500000000, beyond the 32-bit maximum, so count becomes
// 0.
bool Shape(MatFunc& m, long long rows, long long cols) {
  constexpr long long kMax = std::numeric_limits<int32_t>::max();
  constexpr long long kMin = std::numeric_limits<int32_t>::min();
  m.rows = static_cast<int32_t>(std::clamp(rows, kMin, kMax));
  m.cols = static_cast<int32_t>(std::clamp(cols, kMin, kMax));
  m.empty = true;
  m.data.clear();
  const long long product = static_cast<long long>(m.rows) * m.cols;
  const bool fits = product <= kMax && product >= kMin && rows == m.rows && cols == m.cols;
  m.count = fits ? static_cast<int32_t>(product) : 0;
  // The sides are tested as well as the count, since -2 x -3 has a positive product of 6.
  if (!fits || m.rows < 0 || m.cols < 0 || m.count < 1) {
    Report("Error(MatFunc()): 矩阵行列输入异常");
    return false;
  }
  // Memory that cannot be had is not a shape error: std::bad_alloc goes on to
  // the exported call, which gives its own failure result with the caller's
  // data unchanged, instead of computing on with a silently empty matrix.
  m.data.assign(static_cast<size_t>(m.count), 0.0);
  m.empty = false;
  return true;
}

MatFunc Zeros(long long rows, long long cols) {
  MatFunc m;
  Shape(m, rows, cols);
  return m;
}

}  // namespace matfunc

using matfunc::Report;
using matfunc::Shape;

namespace {

constexpr std::string_view kToDoubleMessage = "Error(MatFunc toDouble): 输入长度越界";

// The index-matrix operations accept idx when its smallest entry is >= 0 and,
// only then, its largest is below the row count. A NaN among later entries
// escapes Min and Max, so it is refused here rather than truncated.
bool IndicesInRange(const MatFunc& idx, int rows) {
  // Written as negated comparisons so that a NaN, for which every comparison is false, is refused
  // too.
  if (!(idx.Min() >= 0.0)) return false;
  if (!(idx.Max() < static_cast<double>(rows))) return false;
  if (!idx.hasElements()) return true;
  for (double v : idx.data) {
    if (!(v >= 0.0 && v < static_cast<double>(rows))) return false;
  }
  return true;
}

// Expects an index that IndicesInRange has accepted, which keeps the cast within int. The fraction
// is dropped, so 2.9 reads row 2, whereas -0.5 has already been refused for being below 0.
int IndexAt(const MatFunc& idx, int k) {
  return static_cast<int>(idx.data[static_cast<size_t>(k)]);
}

// The first n rows of m, W columns each, into out: the row forms of toDouble.
template <int W>
bool ToRows(const MatFunc& m, double (*out)[W], int n) {
  // Columns beyond W are ignored, but a matrix narrower than W is refused even when n is 0.
  if (n > m.rows || m.cols < W || (n > 0 && (!m.hasElements() || out == nullptr))) {
    Report(kToDoubleMessage);
    return false;
  }
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < W; ++c) out[r][c] = m(r, c);
  }
  return true;
}

}  // namespace

MatFunc::MatFunc(double value, int r, int c) {
  if (Shape(*this, r, c)) data.assign(data.size(), value);
}

MatFunc::MatFunc(int r, int c) { Shape(*this, r, c); }

MatFunc::MatFunc(int value, int r, int c) {
  if (Shape(*this, r, c)) data.assign(data.size(), static_cast<double>(value));
}

MatFunc::MatFunc(const double* values, int r, int c) {
  if (!Shape(*this, r, c)) return;
  if (values == nullptr) {
    *this = MatFunc();
    // The matrix stays empty but keeps the requested shape. Shape has already accepted r and c, so
    // this product cannot overflow.
    rows = r;
    cols = c;
    count = r * c;
    Report("Error(MatFunc()): 矩阵行列输入异常");
    return;
  }
  data.assign(values, values + count);
}

// Rows of an array lie back to back, so a pointer to the first one covers all n x 3 values. The
// null test avoids indexing a null pointer and passes it on to be refused.
MatFunc::MatFunc(const double (*values)[3], int n) : MatFunc(values ? values[0] : nullptr, n, 3) {}

MatFunc::MatFunc(const double (*values)[4], int n) : MatFunc(values ? values[0] : nullptr, n, 4) {}

MatFunc::MatFunc(std::vector<double> values, int r, int c) {
  if (!Shape(*this, r, c)) return;
  // A vector that is too short is refused, while surplus values at its end are cut off below.
  if (values.size() < static_cast<size_t>(count)) {
    data.clear();
    empty = true;
    Report("Error(MatFunc()): 矩阵行列输入异常");
    return;
  }
  values.resize(static_cast<size_t>(count));
  data = std::move(values);
}

MatFunc MatFunc::Column(int n) { return MatFunc(n, 1); }

MatFunc MatFunc::Column(double value, int n) { return MatFunc(value, n, 1); }

MatFunc MatFunc::Column(const double* values, int n) { return MatFunc(values, n, 1); }

MatFunc MatFunc::Column(std::vector<double> values, int n) {
  return MatFunc(std::move(values), n, 1);
}

MatFunc MatFunc::Column(const int* values, int n) {
  MatFunc m;
  if (!Shape(m, n, 1)) return m;
  if (values == nullptr) {
    m.data.clear();
    m.empty = true;
    Report("Error(MatFunc()): 矩阵行列输入异常");
    return m;
  }
  for (int i = 0; i < n; ++i) m.data[static_cast<size_t>(i)] = static_cast<double>(values[i]);
  return m;
}

MatFunc MatFunc::Row(double value, int n) { return MatFunc(value, 1, n); }

MatFunc MatFunc::Row(const double* values, int n) { return MatFunc(values, 1, n); }

MatFunc MatFunc::range(int a, int b) {
  // Counted in 64 bits because b - a + 1 can exceed int. A reversed range such as (5, 3) gives n =
  // -1 and writes two lines, one from Shape and one below.
  const long long n = static_cast<long long>(b) - a + 1;
  MatFunc m = matfunc::Zeros(n, 1);
  if (n < 1) {
    Report("Error(MatFunc range): 输入异常, 矩阵为空");
    return m;
  }
  // A range too long for a 32-bit count has been reported by Shape and comes back empty.
  if (!m.hasElements()) return m;
  for (long long i = 0; i < n; ++i) m.data[static_cast<size_t>(i)] = static_cast<double>(a + i);
  return m;
}

MatFunc::MatFunc(const MatFunc& other)
    : rows(other.rows),
      cols(other.cols),
      count(other.count),
      empty(other.empty),
      data(other.data) {}

MatFunc::MatFunc(MatFunc&& other) noexcept
    : rows(other.rows),
      cols(other.cols),
      count(other.count),
      empty(other.empty),
      data(std::move(other.data)) {
  // The source returns to the default empty state, so its shape does not claim elements that have
  // moved away.
  other.rows = other.cols = other.count = 0;
  other.empty = true;
  other.data.clear();
}

MatFunc& MatFunc::operator=(const MatFunc& other) {
  if (this == &other) return *this;
  data = other.data;  // first, so that a failed allocation leaves *this whole
  rows = other.rows;
  cols = other.cols;
  count = other.count;
  empty = other.empty;
  return *this;
}

MatFunc& MatFunc::operator=(MatFunc&& other) noexcept {
  // Without this test a self-move would clear the matrix through other.
  if (this == &other) return *this;
  rows = other.rows;
  cols = other.cols;
  count = other.count;
  empty = other.empty;
  data = std::move(other.data);
  other.rows = other.cols = other.count = 0;
  other.empty = true;
  other.data.clear();
  return *this;
}

MatFunc::~MatFunc() { empty = true; }

MatFunc MatFunc::getrow(int i) const {
  MatFunc row = matfunc::Zeros(1, cols);
  if (i < 0 || i >= rows) {
    Report("Error(MatFunc getrow): 下标索引输入异常, 下标越界");
    return row;
  }
  if (!hasElements() || !row.hasElements()) return row;
  // With 4 columns, row 2 starts at element 8; the wider type keeps the product from overflowing
  // int.
  const auto first = data.begin() + static_cast<std::ptrdiff_t>(cols) * i;
  std::copy(first, first + cols, row.data.begin());
  return row;
}

// Row k of the result is the row named by entry k, so indices may repeat and come in any order.
MatFunc MatFunc::getrow(const MatFunc& idx) const {
  MatFunc out = matfunc::Zeros(idx.count, cols);
  if (!IndicesInRange(idx, rows)) {
    Report("Error(MatFunc getrow): 下标索引输入异常, 下标越界");
    return out;
  }
  if (!hasElements() || !out.hasElements()) return out;
  for (int k = 0; k < idx.count; ++k) {
    const auto first = data.begin() + static_cast<std::ptrdiff_t>(cols) * IndexAt(idx, k);
    std::copy(first, first + cols, out.data.begin() + static_cast<std::ptrdiff_t>(cols) * k);
  }
  return out;
}

MatFunc MatFunc::getcol(int j) const {
  MatFunc col = matfunc::Zeros(rows, 1);
  if (j < 0 || j >= cols) {
    Report("Error(MatFunc getcol): 下标索引输入异常, 下标越界");
    return col;
  }
  if (!hasElements() || !col.hasElements()) return col;
  for (int r = 0; r < rows; ++r) col.data[static_cast<size_t>(r)] = (*this)(r, j);
  return col;
}

void MatFunc::setrow(const MatFunc& v, int i) {
  // Only the element count of v is compared, so a column of cols values is accepted as well as a
  // row.
  if (i < 0 || i >= rows || v.count != cols || !v.hasElements() || !hasElements()) {
    Report("Error(MatFunc setrow): 下标索引输入异常, 下标越界");
    return;
  }
  std::copy(v.data.begin(), v.data.end(), data.begin() + static_cast<std::ptrdiff_t>(cols) * i);
}

// All checks come before the first write, so a refused call leaves the matrix unchanged. When an
// index is repeated, the later source row wins.
void MatFunc::setrow(const MatFunc& src, const MatFunc& idx) {
  if (!IndicesInRange(idx, rows)) {
    Report("Error(MatFunc setrow): 下标索引输入异常, 下标越界");
    return;
  }
  if (idx.count < 1 || !idx.hasElements()) return;
  // Row k of src is read as src.cols * k + c for c below this matrix's cols.
  const long long lastRead = static_cast<long long>(src.cols) * (idx.count - 1) + cols - 1;
  // With 3 columns here, a 2 x 4 src and two indices, the last element read is 4 * 1 + 3 - 1 = 6,
  // below the 8 available. Columns of src past this matrix's width are skipped.
  if (!hasElements() || !src.hasElements() || src.cols < 0 || lastRead >= src.count) {
    Report("Error(MatFunc setrow): 下标索引输入异常, 下标越界");
    return;
  }
  for (int k = 0; k < idx.count; ++k) {
    const int r = IndexAt(idx, k);
    for (int c = 0; c < cols; ++c) (*this)(r, c) = src.data[src.Linear(k, c)];
  }
}

void MatFunc::setcol(const MatFunc& v, int j) {
  if (j < 0 || j >= cols || v.count != rows || !v.hasElements() || !hasElements()) {
    Report("Error(MatFunc setcol): 下标索引输入异常, 下标越界");
    return;
  }
  for (int r = 0; r < rows; ++r) (*this)(r, j) = v.data[static_cast<size_t>(r)];
}

MatFunc MatFunc::at(const MatFunc& idx) const {
  constexpr int kThirdColumn = 2;
  MatFunc out = matfunc::Zeros(idx.count, 1);
  // The row indices alone do not suffice: the column read is fixed, so a matrix with fewer than
  // three columns is refused.
  if (!IndicesInRange(idx, rows) || cols < kThirdColumn + 1) {
    Report("Error(MatFunc at): 下标索引输入异常, 下标越界");
    return out;
  }
  if (!hasElements() || !out.hasElements()) return out;
  for (int k = 0; k < idx.count; ++k) {
    out.data[static_cast<size_t>(k)] = (*this)(IndexAt(idx, k), kThirdColumn);
  }
  return out;
}

MatFunc MatFunc::transpose() const {
  MatFunc t = matfunc::Zeros(cols, rows);
  if (!hasElements() || !t.hasElements()) return t;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) t(c, r) = (*this)(r, c);
  }
  return t;
}

bool MatFunc::toDouble(double* out, int n) const {
  // Asking for nothing succeeds before any other check, even with an empty matrix or a null out.
  if (n <= 0) return true;
  if (n > count || !hasElements() || out == nullptr) {
    Report(kToDoubleMessage);
    return false;
  }
  std::copy(data.begin(), data.begin() + n, out);
  return true;
}

bool MatFunc::toDouble(double (*out)[3], int n) const { return ToRows(*this, out, n); }

bool MatFunc::toDouble(double (*out)[4], int n) const { return ToRows(*this, out, n); }

bool MatFunc::toDouble(unsigned char* out, int first, int last) const {
  // last is inclusive, so span is one less than the number of bytes: first = 10 and last = 13 give
  // span 3 and fill out[10] to out[13]. A last below first writes nothing and succeeds.
  const long long span = static_cast<long long>(last) - first;
  if (span >= count || (span >= 0 && (!hasElements() || out == nullptr))) {
    Report(kToDoubleMessage);
    return false;
  }
  for (long long i = 0; i <= span; ++i) {
    const int64_t whole = TruncateToInt64(data[static_cast<size_t>(i)]);
    // Going through unsigned keeps the low byte of negative values well defined: -1 is stored as
    // 255, and 300 as 44.
    out[first + i] = static_cast<unsigned char>(static_cast<uint64_t>(whole) & 0xFFu);
  }
  return true;
}

}  // namespace KSVodoRoviv
