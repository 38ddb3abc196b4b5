/*
 * Implements the matrix type's arithmetic: broadcasting operators, scalar operators, element-wise
 * functions, reductions, norms and determinant-based inversion. The matrix-matrix operators other
 * than * hand a lambda to Broadcast, which settles the result's shape and how elements pair up.
 * Failures are not thrown from here: a message goes to Report and the caller gets a default-built
 * or zero result, so the return value alone may not reveal an error. A matrix can carry shape
 * fields without holding elements, which is why hasElements() is asked before data is indexed.
 * Inversion runs through det and adjoint, both resting on the recursive Determinant.
 */
#include <cmath>
#include <string_view>

#include "math/mat_func.h"
#include "math/mat_func_errors.h"

namespace KSVodoRoviv {

using matfunc::Report;
using matfunc::Zeros;

namespace {

// The columns text is reported when the row counts agree but the column counts differ and neither
// is 1, the rows text in the mirrored case, and both when neither dimension agrees.
struct BroadcastMessages {
  std::string_view columns;
  std::string_view rows;
  std::string_view both;
};

constexpr BroadcastMessages kDotMessages{"Error(MatFunc dot): 矩阵列不匹配",
                                         "Error(MatFunc dot): 矩阵行不匹配",
                                         "Error(MatFunc dot): 矩阵行列不匹配"};
constexpr BroadcastMessages kAddMessages{"Error(MatFunc +): 矩阵列不匹配",
                                         "Error(MatFunc +): 矩阵行不匹配",
                                         "Error(MatFunc +): 矩阵行列不匹配"};
constexpr BroadcastMessages kSubtractMessages{"Error(MatFunc -): 矩阵列不匹配",
                                              "Error(MatFunc -): 矩阵行不匹配",
                                              "Error(MatFunc -): 矩阵行列不匹配"};
constexpr BroadcastMessages kDivideMessages{"Error(MatFunc /): 矩阵列不匹配",
                                            "Error(MatFunc /): 矩阵行不匹配",
                                            "Error(MatFunc /): 矩阵行列不匹配"};
constexpr BroadcastMessages kPowerMessages{"Error(MatFunc ^): 矩阵列不匹配",
                                           "Error(MatFunc ^): 矩阵行不匹配",
                                           "Error(MatFunc ^): 矩阵行列不匹配"};

// Where each operand's element (r, c) of the result comes from: a spread
// column reads column 0, a spread row reads row 0.
struct Operand {
  // Held by reference, so an Operand must not outlive its matrix; Broadcast keeps its two as
  // locals.
  const MatFunc& m;
  bool spreadColumn = false;
  bool spreadRow = false;
  double at(int r, int c) const { return m(spreadRow ? 0 : r, spreadColumn ? 0 : c); }
};

// The broadcasting rule shared by dot, +, -, / and ^. The first operand stays
// on the left of op in every case.
template <typename Op>
MatFunc Broadcast(const MatFunc& a, const MatFunc& b, const BroadcastMessages& messages, Op op) {
  int rows = a.rows;
  int cols = a.cols;
  Operand left{a}, right{b};
  // One dimension must agree exactly before the other may be stretched from 1. A 3 x 1 with a 3 x
  // 4 gives 3 x 4, but a 1 x 4 with a 3 x 1 is refused, and so is a 1 x 1 with a 3 x 4, because
  // neither dimension agrees.
  if (a.rows == b.rows) {
    if (a.cols == b.cols) {
      MatFunc out(0.0, a.rows, a.cols);
      if (!out.hasElements()) return out;
      if (!a.hasElements() || !b.hasElements()) return MatFunc();
      for (size_t i = 0; i < out.data.size(); ++i) out.data[i] = op(a.data[i], b.data[i]);
      return out;
    }
    if (a.cols == 1) {
      cols = b.cols;
      left.spreadColumn = true;
    } else if (b.cols == 1) {
      right.spreadColumn = true;
    } else {
      Report(messages.columns);
      return MatFunc();
    }
  } else if (a.cols == b.cols) {
    if (a.rows == 1) {
      rows = b.rows;
      left.spreadRow = true;
    } else if (b.rows == 1) {
      right.spreadRow = true;
    } else {
      Report(messages.rows);
      return MatFunc();
    }
  } else {
    Report(messages.both);
    return MatFunc();
  }
  MatFunc out = Zeros(rows, cols);
  if (!out.hasElements()) return out;
  // A valid result shape does not prove that the operands hold elements, and at() would index data
  // that is not there.
  if (!a.hasElements() || !b.hasElements()) return MatFunc();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) out(r, c) = op(left.at(r, c), right.at(r, c));
  }
  return out;
}

// A copy of a with every element replaced; an empty a stays an empty copy.
template <typename Op>
MatFunc MapElements(const MatFunc& a, Op op) {
  MatFunc out = a;
  for (double& v : out.data) v = op(v);
  return out;
}

// The element-wise functions: the zero matrix of the argument's shape, left
// as it is (after the message) when the argument is flagged empty.
template <typename Op>
MatFunc ElementFunction(const MatFunc& a, std::string_view message, Op op) {
  MatFunc out = Zeros(a.rows, a.cols);
  if (a.empty) {
    Report(message);
    return out;
  }
  if (!out.hasElements() || !a.hasElements()) return out;
  for (size_t i = 0; i < out.data.size(); ++i) out.data[i] = op(a.data[i]);
  return out;
}

// Sum from the last element to the first.
double SumBackwards(const double* values, size_t n) {
  double s = 0.0;
  // The order affects rounding: {1e16, 1, 1} gives 1e16 + 2 this way, while adding from the front
  // loses both ones. The test decrements after comparing, so the unsigned index stops cleanly at 0
  // and n == 0 adds nothing.
  for (size_t i = n; i-- > 0;) s += values[i];
  return s;
}

// Element (r, c) of n x n values stored row-major.
size_t At(int n, int r, int c) {
  // Widened before the multiplication so that r * n is not computed in int.
  return static_cast<size_t>(static_cast<std::ptrdiff_t>(r) * n + c);
}

// Determinant by expansion along column 0, terms added in increasing row
// order; n < 1 gives 0.0.
double Determinant(int n, const std::vector<double>& e) {
  if (n < 1) return 0.0;
  if (n == 1) return e[0];
  double d = 0.0;
  // One buffer serves every minor of this level: k restarts at 0 for each i, and the whole buffer
  // is overwritten before the recursive call reads it.
  std::vector<double> minor(static_cast<size_t>((n - 1) * (n - 1)));
  for (int i = 0; i < n; ++i) {
    size_t k = 0;
    for (int r = 0; r < n; ++r) {
      if (r == i) continue;
      for (int c = 1; c < n; ++c) minor[k++] = e[At(n, r, c)];
    }
    const double sign = (i % 2 == 0) ? 1.0 : -1.0;
    // For {1, 2, 3, 4} with n = 2, row 0 adds 4 * 1 and row 1 adds 2 * -3, giving -2. Each level
    // makes n calls of size n - 1, so the work grows factorially.
    d = d + Determinant(n - 1, minor) * (sign * e[At(n, i, 0)]);
  }
  return d;
}

std::vector<double> Minor(int n, const std::vector<double>& e, int row, int col) {
  std::vector<double> m;
  m.reserve(At(n - 1, n - 1, 0));  // (n - 1) * (n - 1) values
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      if (r != row && c != col) m.push_back(e[At(n, r, c)]);
    }
  }
  return m;
}

}  // namespace

// Element-wise product with broadcasting, not a scalar product; inner() sums these products.
MatFunc MatFunc::dot(const MatFunc& b) const {
  return Broadcast(*this, b, kDotMessages, [](double x, double y) { return x * y; });
}

MatFunc operator+(const MatFunc& a, const MatFunc& b) {
  return Broadcast(a, b, kAddMessages, [](double x, double y) { return x + y; });
}

MatFunc operator-(const MatFunc& a, const MatFunc& b) {
  return Broadcast(a, b, kSubtractMessages, [](double x, double y) { return x - y; });
}

MatFunc operator/(const MatFunc& a, const MatFunc& b) {
  return Broadcast(a, b, kDivideMessages, [](double x, double y) { return x / y; });
}

// Element-wise power. C++ gives ^ a lower precedence than + and *, so a + b ^ c means (a + b) ^ c
// unless parenthesised.
MatFunc operator^(const MatFunc& a, const MatFunc& b) {
  return Broadcast(a, b, kPowerMessages, [](double x, double y) { return std::pow(x, y); });
}

// The matrix product: 2 x 3 times 3 x 4 gives 2 x 4. Nothing is broadcast here, and the terms are
// added first to last, unlike in sum().
MatFunc operator*(const MatFunc& a, const MatFunc& b) {
  if (a.cols != b.rows) {
    Report("Error(MatFunc *): 矩阵维度异常");
    return MatFunc();
  }
  MatFunc out = Zeros(a.rows, b.cols);
  if (!out.hasElements()) return out;
  if (!a.hasElements() || !b.hasElements()) return MatFunc();
  for (int i = 0; i < a.rows; ++i) {
    for (int j = 0; j < b.cols; ++j) {
      double v = 0.0;
      for (int l = 0; l < a.cols; ++l) v = v + a(i, l) * b(l, j);
      out(i, j) = v;
    }
  }
  return out;
}

MatFunc operator+(const MatFunc& a, double s) {
  return MapElements(a, [s](double v) { return v + s; });
}
MatFunc operator-(const MatFunc& a, double s) {
  return MapElements(a, [s](double v) { return v - s; });
}
MatFunc operator-(double s, const MatFunc& a) {
  return MapElements(a, [s](double v) { return s - v; });
}
MatFunc operator*(const MatFunc& a, double s) {
  return MapElements(a, [s](double v) { return s * v; });
}
MatFunc operator*(double s, const MatFunc& a) { return a * s; }
MatFunc operator*(const MatFunc& a, int k) { return a * static_cast<double>(k); }
MatFunc operator*(int k, const MatFunc& a) { return a * static_cast<double>(k); }
MatFunc operator/(const MatFunc& a, double s) {
  return MapElements(a, [s](double v) { return v / s; });
}

// Subtracting from 0.0 turns a zero element into +0.0, where a unary minus would give -0.0.
MatFunc MatFunc::negate() const { return 0.0 - *this; }

MatFunc MatFunc::square() const {
  return MapElements(*this, [](double v) { return v * v; });
}

MatFunc MatFunc::Sin(const MatFunc& a) {
  return ElementFunction(a, "Error(MatFunc Sin): 矩阵为空", [](double v) { return std::sin(v); });
}

MatFunc MatFunc::Cos(const MatFunc& a) {
  return ElementFunction(a, "Error(MatFunc Cos): 矩阵为空", [](double v) { return std::cos(v); });
}

MatFunc MatFunc::Asin(const MatFunc& a) {
  return ElementFunction(a, "Error(MatFunc Asin): 矩阵为空", [](double v) {
    // Rounding can push a computed sine slightly past 1, for which std::asin would return NaN. A
    // NaN input fails both comparisons and stays NaN.
    if (v > 1.0) v = 1.0;
    if (v < -1.0) v = -1.0;
    return std::asin(v);
  });
}

MatFunc MatFunc::Atan2(const MatFunc& y, const MatFunc& x) {
  constexpr std::string_view kMessage = "Error(MatFunc Atan2): 矩阵为空";
  MatFunc out = Zeros(y.rows, y.cols);
  if (y.empty) {
    Report(kMessage);
    return out;
  }
  if (!out.hasElements() || !y.hasElements()) return out;
  // X is read at Y's linear indices; a shorter X is refused rather than overrun.
  if (x.empty || x.data.size() < y.data.size()) {
    Report(kMessage);
    return out;
  }
  // Only element counts were compared, so a 2 x 3 y and a 3 x 2 x are accepted and paired by
  // storage: y(1, 0) is index 3, which is x(1, 1).
  for (size_t i = 0; i < out.data.size(); ++i) out.data[i] = std::atan2(y.data[i], x.data[i]);
  return out;
}

// The argument names the dimension that collapses: for {1, 2; 3, 4}, 0 gives the column sums {4,
// 6} and 1 gives the row sums {3, 7}. Both add from the last element to the first.
MatFunc MatFunc::sum(int dim) const {
  if (dim == 0) {
    MatFunc out = Zeros(1, cols);
    if (!out.hasElements() || !hasElements()) return out;
    for (int c = 0; c < cols; ++c) {
      double s = 0.0;
      for (int r = rows; r-- > 0;) s += (*this)(r, c);
      out.data[static_cast<size_t>(c)] = s;
    }
    return out;
  }
  if (dim == 1) {
    MatFunc out = Zeros(rows, 1);
    if (!out.hasElements() || !hasElements()) return out;
    for (int r = 0; r < rows; ++r) {
      out.data[static_cast<size_t>(r)] = SumBackwards(
          data.data() + static_cast<std::ptrdiff_t>(cols) * r, static_cast<size_t>(cols));
    }
    return out;
  }
  Report("Error(MatFunc sum): 维度输入不匹配");
  return MatFunc();
}

double MatFunc::Max() const {
  if (empty || !hasElements()) {
    Report("Error(MatFunc Max): 矩阵为空");
    return 0.0;
  }
  // Starting from a real element keeps all-negative data right. Comparisons with NaN are false, so
  // a NaN in first place is returned and later ones are passed over.
  double m = data[0];
  for (double e : data) {
    if (e > m) m = e;
  }
  return m;
}

double MatFunc::Min() const {
  if (empty || !hasElements()) {
    Report("Error(MatFunc Min): 矩阵为空");
    return 0.0;
  }
  double m = data[0];
  for (double e : data) {
    if (e < m) m = e;
  }
  return m;
}

MatFunc MatFunc::colMin() const {
  // The first row is the starting candidate, lowered column by column: {3, 1; 2, 5} gives {2, 1}.
  MatFunc out = getrow(0);
  if (!out.hasElements() || !hasElements()) return out;
  for (int r = 1; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      double& m = out.data[static_cast<size_t>(c)];
      if (m > (*this)(r, c)) m = (*this)(r, c);
    }
  }
  return out;
}

MatFunc MatFunc::argMin() const {
  MatFunc out(0.0, 1, 2);
  if (empty || !hasElements()) {
    Report("Error(MatFunc argMin): 矩阵为空");
    return out;
  }
  double m = data[0];
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      // The strict comparison keeps the first minimum in row order: {4, 2; 2, 7} gives row 0,
      // column 1. The indices start at 0, 0, which matches m starting as data[0].
      if (m > (*this)(r, c)) {
        m = (*this)(r, c);
        out.data[0] = r;
        out.data[1] = c;
      }
    }
  }
  return out;
}

double MatFunc::Module() const {
  if (empty || !hasElements()) {
    Report("Error(MatFunc Module): 矩阵为空");
    return 0.0;
  }
  double s = 0.0;
  for (size_t i = data.size(); i-- > 0;) s += data[i] * data[i];
  return std::sqrt(s);
}

MatFunc MatFunc::Module(int dim) const {
  if (empty || !hasElements()) {
    Report("Error(MatFunc Module): 矩阵为空");
    return MatFunc();
  }
  if (dim != 0 && dim != 1) {
    // What sum and the square root report for a dimension they do not know.
    Report("Error(MatFunc sum): 维度输入不匹配");
    // Built between the two reports, so that anything Zeros writes for this shape appears between
    // them.
    MatFunc out = Zeros(0, 0);
    Report("Error(MatFunc Sqrt): 矩阵为空");
    return out;
  }
  // With dim 1 a row {3, 4} becomes 25 and then 5, one length per row; dim 0 gives one per column.
  MatFunc out = square().sum(dim);
  for (double& v : out.data) v = std::sqrt(v);
  return out;
}

double MatFunc::inner(const MatFunc& b) const {
  // Equal shapes need no temporary matrix; the terms are added last to first, as in the fallback.
  // Other shapes go through dot() and its broadcasting: {1, 2} with {3, 4; 5, 6} sums 3, 8, 5 and
  // 12 to 28.
  if (rows == b.rows && cols == b.cols && hasElements() && b.hasElements()) {
    double s = 0.0;
    for (size_t i = data.size(); i-- > 0;) s += data[i] * b.data[i];
    return s;
  }
  const MatFunc products = dot(b);
  return SumBackwards(products.data.data(), products.data.size());
}

double MatFunc::det() const {
  if (rows != cols) {
    Report("Error(MatFunc det): 矩阵不是方阵,行列式计算异常");
    return 0.0;
  }
  // Silent, unlike the non-square case. A result of 0.0 can therefore mean singular, not square or
  // without elements.
  if (!hasElements()) return 0.0;
  return Determinant(rows, data);
}

MatFunc MatFunc::adjoint() const {
  if (rows != cols) {
    Report("Error(MatFunc adjoint): 矩阵不是方阵,伴随矩阵计算异常");
    return MatFunc();
  }
  const int n = rows;
  MatFunc out = Zeros(n, n);
  if (!out.hasElements() || !hasElements()) return out;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      const double sign = ((r + c) % 2 == 0) ? 1.0 : -1.0;
      // Row and column are swapped on writing because the adjoint is the transposed cofactor
      // matrix. For {1, 2; 3, 4}, removing row 0 and column 1 leaves 3, so -3 goes to (1, 0); the
      // full result is {4, -2; -3, 1}.
      out(c, r) = Determinant(n - 1, Minor(n, data, r, c)) * sign;
    }
  }
  return out;
}

MatFunc MatFunc::inverse() const {
  const double d = det();
  // Only an exact zero stops here. A non-square matrix also arrives as 0.0, so this message
  // follows the one from det().
  if (d == 0.0) {
    Report("行列式为0 ，不能计算逆矩阵。");
    return MatFunc();
  }
  return adjoint() / d;
}

}  // namespace KSVodoRoviv
