#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>

#include "math/quat.h"
#include "math/vec3.h"

namespace KSVodoRoviv {

// A rotation order as text: three upper-case letters, compared exactly.
using RotationOrder = std::string_view;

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

// R(q), so that R(q) v turns v by q. The diagonal is built from the four
// squares, not as 1 - 2(...): a quaternion of length L gives L^2 times a
// rotation, which forward kinematics relies on.
inline Mat3 QuaternionMatrix(const Quat& q) {
  const double w = q.w, x = q.x, y = q.y, z = q.z;
  // Each off-diagonal term is doubled as u + u.
  const double u01 = x * y - w * z, u02 = x * z + w * y, u10 = x * y + w * z;
  const double u12 = y * z - w * x, u20 = x * z - w * y, u21 = y * z + w * x;
  Mat3 r;
  r.m[0][0] = w * w + x * x - y * y - z * z;
  r.m[0][1] = u01 + u01;
  r.m[0][2] = u02 + u02;
  r.m[1][0] = u10 + u10;
  r.m[1][1] = w * w - x * x + y * y - z * z;
  r.m[1][2] = u12 + u12;
  r.m[2][0] = u20 + u20;
  r.m[2][1] = u21 + u21;
  r.m[2][2] = w * w - x * x - y * y + z * z;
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

// v turned by q (not normalised).
inline Vec3 Rotate(const Quat& q, const Vec3& v) { return QuaternionMatrix(q) * v; }

// Euler angles are always kept as (about X, about Y, about Z) in radians,
// whatever the order. Order "ABC" means q = qA (x) qB (x) qC.
enum class EulerOrder { ZYX, ZXY, YZX, YXZ, XYZ, XZY };

inline std::optional<EulerOrder> ParseEulerOrder(RotationOrder text) {
  if (text == "ZYX") return EulerOrder::ZYX;
  if (text == "ZXY") return EulerOrder::ZXY;
  if (text == "YZX") return EulerOrder::YZX;
  if (text == "YXZ") return EulerOrder::YXZ;
  if (text == "XYZ") return EulerOrder::XYZ;
  if (text == "XZY") return EulerOrder::XZY;
  return std::nullopt;
}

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
  const Quat qx = AxisRotationX(angles.x), qy = AxisRotationY(angles.y),
             qz = AxisRotationZ(angles.z);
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
// come from atan2. There is no special case at the poles.
inline Vec3 MatrixToEuler(const Mat3& rot, EulerOrder order) {
  const auto& r = rot.m;
  const auto asinClamped = [](double v) { return std::asin(std::clamp(v, -1.0, 1.0)); };
  switch (order) {
    case EulerOrder::ZYX:
      return {std::atan2(r[2][1], r[2][2]), asinClamped(-r[2][0]), std::atan2(r[1][0], r[0][0])};
    case EulerOrder::ZXY:
      return {asinClamped(r[2][1]), std::atan2(-r[2][0], r[2][2]), std::atan2(-r[0][1], r[1][1])};
    case EulerOrder::YZX:
      return {std::atan2(-r[1][2], r[1][1]), std::atan2(-r[2][0], r[0][0]), asinClamped(r[1][0])};
    case EulerOrder::YXZ:
      return {asinClamped(-r[1][2]), std::atan2(r[0][2], r[2][2]), std::atan2(r[1][0], r[1][1])};
    case EulerOrder::XYZ:
      return {std::atan2(-r[1][2], r[2][2]), asinClamped(r[0][2]), std::atan2(-r[0][1], r[0][0])};
    case EulerOrder::XZY:
      return {std::atan2(r[2][1], r[1][1]), std::atan2(r[0][2], r[0][0]), asinClamped(-r[0][1])};
  }
  return {};
}

// Euler angles (radians) of a quaternion, which is normalised first; a zero
// quaternion has no orientation and gives zero angles.
inline Vec3 QuatToEuler(const Quat& q, EulerOrder order) {
  if (IsZero(q)) return {};
  return MatrixToEuler(QuaternionMatrix(Normalized(q)), order);
}

}  // namespace KSVodoRoviv
