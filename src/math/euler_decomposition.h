#pragma once

// Rotation matrices of quaternions and their Euler angles, written once for
// any floating type: the file exports compute their angles in single
// precision, and fall back to double precision where single precision cannot
// tell the angles apart.

#include <algorithm>
#include <array>
#include <cmath>

#include "math/euler_order.h"

namespace KSVodoRoviv {

// The axes (0 = X, 1 = Y, 2 = Z) of an order, outermost first: the order "ABC"
// composes R = R_A(a) R_B(b) R_C(c), and its angles are written a, b, c.
struct EulerAxes {
  int first = 0;
  int middle = 1;
  int last = 2;
};

constexpr EulerAxes AxesOf(EulerOrder order) {
  const RotationOrder name = kEulerOrderNames[static_cast<std::size_t>(order)];
  return {name[0] - 'X', name[1] - 'X', name[2] - 'X'};
}

// True when first, middle, last run X -> Y -> Z -> X; the sign of every term
// of the decomposition flips with it.
constexpr bool IsCyclic(const EulerAxes& axes) { return (axes.middle - axes.first + 3) % 3 == 1; }

template <typename T>
using Matrix3 = T[3][3];

// R(q) of a quaternion w, x, y, z, not normalised, in T's arithmetic.
template <typename T>
void QuaternionMatrixOf(const T q[4], Matrix3<T>& r) {
  const T w = q[0], x = q[1], y = q[2], z = q[3];
  r[0][0] = w * w + x * x - y * y - z * z;
  r[0][1] = T(2) * (x * y - w * z);
  r[0][2] = T(2) * (x * z + w * y);
  r[1][0] = T(2) * (x * y + w * z);
  r[1][1] = w * w - x * x + y * y - z * z;
  r[1][2] = T(2) * (y * z - w * x);
  r[2][0] = T(2) * (x * z - w * y);
  r[2][1] = T(2) * (y * z + w * x);
  r[2][2] = w * w - x * x - y * y + z * z;
}

// R(a)' R(b): the rotation b seen from a, i.e. R(conj(a) (x) b).
template <typename T>
void RelativeMatrixOf(const Matrix3<T>& a, const Matrix3<T>& b, Matrix3<T>& out) {
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      out[row][col] = a[0][row] * b[0][col] + a[1][row] * b[1][col] + a[2][row] * b[2][col];
    }
  }
}

// cos of the middle angle, from the row of the first axis.
template <typename T>
T MiddleAngleCosine(const Matrix3<T>& r, EulerOrder order) {
  const EulerAxes ax = AxesOf(order);
  return std::sqrt(r[ax.first][ax.first] * r[ax.first][ax.first] +
                   r[ax.first][ax.middle] * r[ax.first][ax.middle]);
}

// Below this cosine of the middle angle the first and last axes lie within
// double rounding of each other and only their combined turn is defined.
inline constexpr double kEulerPoleCosine = 1e-8;

// Angles (a, b, c) in radians with R = R_first(a) R_middle(b) R_last(c),
// b in [-pi/2, pi/2]. At the pole (b = +-pi/2, a middle-angle cosine below
// poleCosine) the last angle is 0 and the first carries the whole turn about
// the common axis, so the three angles still make R, to within poleCosine.
// A zero matrix gives zero angles.
template <typename T>
std::array<T, 3> DecomposeEuler(const Matrix3<T>& r, EulerOrder order,
                                double poleCosine = kEulerPoleCosine) {
  const EulerAxes ax = AxesOf(order);
  const int i = ax.first, j = ax.middle, k = ax.last;
  // Each term carries this sign; negating keeps the sign of a zero exact.
  const bool cyclic = IsCyclic(ax);
  const auto signed_ = [cyclic](T v) { return cyclic ? v : -v; };
  const auto against = [cyclic](T v) { return cyclic ? -v : v; };

  const T middle = std::asin(std::clamp(signed_(r[i][k]), T(-1), T(1)));
  if (MiddleAngleCosine(r, order) < T(poleCosine)) {
    // Column `middle` is R_first(a) applied to the middle axis.
    return {std::atan2(signed_(r[k][j]), r[j][j]), middle, T(0)};
  }
  return {std::atan2(against(r[j][k]), r[k][k]), middle, std::atan2(against(r[i][j]), r[i][i])};
}

}  // namespace KSVodoRoviv
