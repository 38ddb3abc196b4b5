// Independent reference arithmetic for the tests: Hamilton products and turns,
// written out here so that the library is checked against its own definition
// rather than against itself.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace orvanta_test {

using Vec3 = std::array<double, 3>;
using Quat = std::array<double, 4>;  // w, x, y, z
using FingerBlock = double[20][4];

inline constexpr Quat kIdentity{1.0, 0.0, 0.0, 0.0};
inline constexpr double kDegree = 3.14159265358979323846 / 180.0;

inline Quat Multiply(const Quat& a, const Quat& b) {
  return {a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
          a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
          a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
          a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]};
}

inline Quat Conjugate(const Quat& q) { return {q[0], -q[1], -q[2], -q[3]}; }

inline Quat AboutAxis(int axis, double degrees) {
  Quat q{std::cos(degrees * kDegree / 2.0), 0.0, 0.0, 0.0};
  q[1 + axis] = std::sin(degrees * kDegree / 2.0);
  return q;
}
inline Quat AboutX(double degrees) { return AboutAxis(0, degrees); }
inline Quat AboutY(double degrees) { return AboutAxis(1, degrees); }
inline Quat AboutZ(double degrees) { return AboutAxis(2, degrees); }

// Yaw, pitch and roll in the Z-Y-X order: Rz(yaw) * Ry(pitch) * Rx(roll).
inline Quat FromYawPitchRoll(double yaw, double pitch, double roll) {
  return Multiply(AboutZ(yaw), Multiply(AboutY(pitch), AboutX(roll)));
}

inline Vec3 Rotate(const Quat& q, const Vec3& v) {
  const Quat turned = Multiply(Multiply(q, {0.0, v[0], v[1], v[2]}), Conjugate(q));
  return {turned[1], turned[2], turned[3]};
}

inline Vec3 Add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

inline void ExpectNear(const Vec3& actual, const Vec3& expected, double tolerance = 1e-9) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// q and -q are the same orientation; a heading that wraps past 180 degrees flips the sign.
inline void ExpectSameTurn(const Quat& actual, const Quat& expected, double tolerance = 1e-9) {
  double dot = 0.0;
  for (int i = 0; i < 4; ++i) dot += actual[i] * expected[i];
  const double sign = dot < 0.0 ? -1.0 : 1.0;
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(actual[i], sign * expected[i], tolerance) << "component " << i;
}

inline void ExpectExactly(const Quat& actual, const Quat& expected) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(actual[i], expected[i]) << "component " << i;
}
inline void ExpectExactly(const Vec3& actual, const Vec3& expected) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(actual[i], expected[i]) << "component " << i;
}

}  // namespace orvanta_test
