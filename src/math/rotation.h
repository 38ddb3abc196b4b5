#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "math/euler_decomposition.h"
#include "math/euler_order.h"
#include "math/quat.h"
#include "math/vec3.h"

namespace KSVodoRoviv {

inline constexpr double kPi = std::numbers::pi;  // the double nearest pi, as acos(-1)

inline double DegreesToRadians(double degrees) { return degrees * kPi / 180.0; }
inline double RadiansToDegrees(double radians) { return radians * 180.0 / kPi; }

// Row-major 3 x 3 matrix: m[row][col].
struct Mat3 {
  double m[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
};

inline void StoreMat3(const Mat3& a, double* out) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out[3 * r + c] = a.m[r][c];
  }
}

// R(q), so that R(q) v turns v by q (the formula stands in euler_decomposition.h,
// for any floating type).
inline Mat3 QuaternionMatrix(const Quat& q) {
  const double wxyz[4] = {q.w, q.x, q.y, q.z};
  Mat3 r;
  QuaternionMatrixOf(wxyz, r.m);
  return r;
}

inline Mat3 Transposed(const Mat3& a) {
  Mat3 t;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) t.m[r][c] = a.m[c][r];
  }
  return t;
}

inline Vec3 operator*(const Mat3& a, const Vec3& v) {
  return {0.0 + a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z,
          0.0 + a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
          0.0 + a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z};
}

inline Mat3 operator*(const Mat3& a, const Mat3& b) {
  Mat3 p;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      double v = 0.0;
      for (int k = 0; k < 3; ++k) v += a.m[r][k] * b.m[k][c];
      p.m[r][c] = v;
    }
  }
  return p;
}

// The unit quaternion (w >= 0) of a rotation matrix. A matrix holding a NaN
// gives the identity.
inline Quat QuatFromRotationMatrix(const Mat3& rot) {
  // Shepperd's method: divide by the largest of the four candidate terms.
  const auto& r = rot.m;
  const double trace = r[0][0] + r[1][1] + r[2][2];
  Quat q;
  if (trace > r[0][0] && trace > r[1][1] && trace > r[2][2]) {
    const double s = std::sqrt(1.0 + trace) * 2.0;
    q = {0.25 * s, (r[2][1] - r[1][2]) / s, (r[0][2] - r[2][0]) / s, (r[1][0] - r[0][1]) / s};
  } else {
    // The axis i of the largest diagonal entry, then j and k in cyclic order.
    const int i = r[0][0] >= r[1][1] && r[0][0] >= r[2][2] ? 0 : (r[1][1] >= r[2][2] ? 1 : 2);
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    const double s = std::sqrt(std::max(0.0, 1.0 + r[i][i] - r[j][j] - r[k][k])) * 2.0;
    if (s == 0.0) return kIdentityQuat;
    double v[3];
    v[i] = 0.25 * s;
    v[j] = (r[j][i] + r[i][j]) / s;
    v[k] = (r[k][i] + r[i][k]) / s;
    q = {(r[k][j] - r[j][k]) / s, v[0], v[1], v[2]};
  }
  if (q.w < 0.0) q = q * -1.0;
  return NormalizedOrIdentity(q);
}

// v turned by q (not normalised).
inline Vec3 Rotate(const Quat& q, const Vec3& v) { return QuaternionMatrix(q) * v; }

inline Quat AxisRotationX(double angle) {
  return {std::cos(angle * 0.5), std::sin(angle * 0.5), 0.0, 0.0};
}
inline Quat AxisRotationY(double angle) {
  return {std::cos(angle * 0.5), 0.0, std::sin(angle * 0.5), 0.0};
}
inline Quat AxisRotationZ(double angle) {
  return {std::cos(angle * 0.5), 0.0, 0.0, std::sin(angle * 0.5)};
}

// The quaternion of Euler angles (radians) composed in the given order. The
// orders the plain-array routines and the body model compose with are written
// out from the half-angle cosines and sines; the others are the products.
inline Quat EulerToQuat(const Vec3& angles, EulerOrder order) {
  const double hx = angles.x * 0.5, hy = angles.y * 0.5, hz = angles.z * 0.5;
  const double cx = std::cos(hx), sx = std::sin(hx), cy = std::cos(hy), sy = std::sin(hy),
               cz = std::cos(hz), sz = std::sin(hz);
  // The three axis rotations, from the same half-angle cosines and sines.
  const Quat qx{cx, sx, 0.0, 0.0}, qy{cy, 0.0, sy, 0.0}, qz{cz, 0.0, 0.0, sz};
  switch (order) {
    case EulerOrder::ZYX:
      return {cx * cy * cz + sx * sy * sz, sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz,
              cx * cy * sz - sx * sy * cz};
    case EulerOrder::ZXY:
      return {cx * cy * cz - sx * sy * sz, sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz,
              cx * cy * sz + sx * sy * cz};
    case EulerOrder::YZX:
      return Multiply(Multiply(qy, qz), qx);
    case EulerOrder::YXZ:
      return Multiply(Multiply(qy, qx), qz);
    case EulerOrder::XYZ:
      return {cx * cy * cz - sx * sy * sz, sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz,
              cx * cy * sz + sx * sy * cz};
    case EulerOrder::XZY:
      return Multiply(Multiply(qx, qz), qy);
  }
  return kIdentityQuat;
}

// Euler angles (radians, about X, Y, Z) of a rotation matrix R composed in the
// given order. The middle angle comes from asin, its argument clamped so that
// rounding past +-1 cannot give NaN, and lies in [-pi/2, pi/2]; the other two
// come from atan2. There is no special case at the poles unless a pole cosine
// is given (see DecomposeEuler).
inline Vec3 MatrixToEuler(const Mat3& rot, EulerOrder order, double poleCosine = 0.0) {
  const std::array<double, 3> angles = DecomposeEuler<double>(rot.m, order, poleCosine);
  const EulerAxes axes = AxesOf(order);
  double byAxis[3];
  byAxis[axes.first] = angles[0];
  byAxis[axes.middle] = angles[1];
  byAxis[axes.last] = angles[2];
  return {byAxis[0], byAxis[1], byAxis[2]};
}

// Euler angles (radians) of a quaternion, which is normalised first; a zero
// quaternion has no orientation and gives zero angles.
inline Vec3 QuatToEuler(const Quat& q, EulerOrder order, double poleCosine = 0.0) {
  if (IsZero(q)) return {};
  return MatrixToEuler(QuaternionMatrix(Normalized(q)), order, poleCosine);
}

}  // namespace KSVodoRoviv
