#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "math/rotation.h"

namespace KSVodoRoviv {

// Dense row-major matrix of doubles, the value type of most numeric work:
// positions as n x 3, quaternions as n x 4 (w, x, y, z), Euler angles as
// n x 3 (about X, Y, Z, radians), rotation matrices as 3 x 3.
//
// It never throws. A bad operation writes one line "Error(MatFunc <name>): ..."
// to standard output and returns its documented fallback (an empty matrix, a
// zero matrix of the result's shape, 0.0 or false); callers carry on with it.
class MatFunc {
 public:
  int32_t rows = 0;
  int32_t cols = 0;
  int32_t count = 0;         // rows * cols as requested, 0 when that product overflows
  bool empty = true;         // true: no usable elements (default, failed shape, destroyed)
  std::vector<double> data;  // count elements when !empty; (r, c) is data[cols * r + c]

  // Shapes are checked first: a side below 0, a product below 1 or beyond 32
  // bits writes "Error(MatFunc()): 矩阵行列输入异常" and leaves the matrix
  // empty with rows and cols as requested.
  MatFunc() = default;
  MatFunc(double value, int rows, int cols);
  MatFunc(int rows, int cols);  // zeros
  MatFunc(int value, int rows, int cols);
  MatFunc(const double* values, int rows, int cols);        // row-major
  MatFunc(const double (*values)[3], int n);                // n x 3
  MatFunc(const double (*values)[4], int n);                // n x 4
  MatFunc(std::vector<double> values, int rows, int cols);  // refused when too short
  MatFunc(double value, int n) = delete;                    // say Column or Row

  // n x 1 columns (kinovar, tessaline).
  static MatFunc Column(int n);  // zeros
  static MatFunc Column(double value, int n);
  static MatFunc Column(const double* values, int n);
  static MatFunc Column(std::vector<double> values, int n);
  static MatFunc Column(const int* values, int n);
  // 1 x n rows (tessaline's filled row, orvanta's rows of values).
  static MatFunc Row(double value, int n);
  static MatFunc Row(const double* values, int n);

  // The column a, a + 1, ..., b.
  static MatFunc range(int a, int b);

  MatFunc(const MatFunc& other);
  MatFunc(MatFunc&& other) noexcept;
  MatFunc& operator=(const MatFunc& other);
  MatFunc& operator=(MatFunc&& other) noexcept;
  ~MatFunc();

  // Unchecked access; a negative linear index counts from the end.
  double& operator[](int i) { return data[static_cast<size_t>(i < 0 ? count + i : i)]; }
  const double& operator[](int i) const { return data[static_cast<size_t>(i < 0 ? count + i : i)]; }
  double& operator()(int r, int c) { return data[Linear(r, c)]; }
  const double& operator()(int r, int c) const { return data[Linear(r, c)]; }

  // Rows and columns. Index matrices hold indices as doubles, truncated.
  MatFunc getrow(int i) const;
  MatFunc getrow(const MatFunc& idx) const;
  MatFunc getcol(int j) const;
  void setrow(const MatFunc& v, int i);
  void setrow(const MatFunc& src, const MatFunc& idx);
  void setcol(const MatFunc& v, int j);
  MatFunc at(const MatFunc& idx) const;  // the third column of the listed rows
  MatFunc transpose() const;

  // Export; false (after "Error(MatFunc toDouble): 输入长度越界") leaves out untouched.
  bool toDouble(double* out, int n) const;
  bool toDouble(double (*out)[3], int n) const;
  bool toDouble(double (*out)[4], int n) const;
  // out[first + i] = element i truncated, low 8 bits, for i = 0 .. last - first.
  bool toDouble(unsigned char* out, int first, int last) const;

  // Element-wise with another matrix; see operator+ below for broadcasting.
  MatFunc dot(const MatFunc& b) const;
  MatFunc negate() const;  // 0.0 - a, so zeros stay +0.0
  MatFunc square() const;  // a * a

  static MatFunc Sin(const MatFunc& a);
  static MatFunc Cos(const MatFunc& a);
  static MatFunc Atan2(const MatFunc& y, const MatFunc& x);
  static MatFunc Asin(const MatFunc& a);  // argument clamped to [-1, 1]

  // Reductions. Sums run from the last element to the first.
  MatFunc sum(int dim) const;  // 0: 1 x cols column sums, 1: rows x 1 row sums
  double Max() const;
  double Min() const;
  MatFunc colMin() const;
  MatFunc argMin() const;         // 1 x 2 (row, col) of the first smallest element
  double Module() const;          // Euclidean norm of all elements
  MatFunc Module(int dim) const;  // norms of columns (0) or rows (1)
  double inner(const MatFunc& b) const;

  // Small square matrices only (the expansion costs n!).
  double det() const;
  MatFunc adjoint() const;
  MatFunc inverse() const;

  // Rotations. Quaternions are (w, x, y, z) rows (n x 4) or columns (4 x n).
  MatFunc Cbn() const;                        // 3 x 3 R(q) of four elements, not normalised
  MatFunc w_matrix_function(int side) const;  // 1: right-product R(q), else left-product L(q)
  MatFunc SY(RotationOrder order) const;      // Euler n x 3 (or 3 x n) -> n x 4
  MatFunc AttitudeAngle(RotationOrder order) const;  // quaternions -> n x 3
  MatFunc normalize() const;                         // per quaternion; a zero quaternion stays zero
  MatFunc slerp(const MatFunc& q1, double t) const;  // t clamped to [0, 1]
  MatFunc slerpClamped(const MatFunc& q1, double t) const;  // t not clamped

  // Big-endian scaled integers: every element as n bytes (1 x count*n), and back.
  MatFunc getBuff(int n, bool isSigned) const;
  MatFunc getBuffBack(int n, bool isSigned) const;

  // The linear index of (r, c), formed without overflowing int.
  size_t Linear(int r, int c) const {
    return static_cast<size_t>(static_cast<std::ptrdiff_t>(cols) * r + c);
  }

  // True when the matrix holds all the elements its shape says.
  bool hasElements() const {
    return !empty && count > 0 && data.size() == static_cast<size_t>(count);
  }
};

// Element-wise with broadcasting: equal shapes pair elements; with equal rows a
// single column spreads across the other's columns, with equal columns a
// single row across the other's rows. Other shapes write "Error(MatFunc <op>):
// 矩阵列不匹配" / "矩阵行不匹配" / "矩阵行列不匹配" and give an empty matrix.
MatFunc operator+(const MatFunc& a, const MatFunc& b);
MatFunc operator-(const MatFunc& a, const MatFunc& b);
MatFunc operator/(const MatFunc& a, const MatFunc& b);
MatFunc operator^(const MatFunc& a, const MatFunc& b);  // pow(a, b)

// Matrix product; a.cols != b.rows writes "Error(MatFunc *): 矩阵维度异常".
MatFunc operator*(const MatFunc& a, const MatFunc& b);

// Scalar forms keep the matrix's shape (an empty matrix stays empty).
MatFunc operator+(const MatFunc& a, double s);
MatFunc operator-(const MatFunc& a, double s);
MatFunc operator-(double s, const MatFunc& a);
MatFunc operator*(const MatFunc& a, double s);
MatFunc operator*(double s, const MatFunc& a);
MatFunc operator*(const MatFunc& a, int k);
MatFunc operator*(int k, const MatFunc& a);
MatFunc operator/(const MatFunc& a, double s);

}  // namespace KSVodoRoviv
