#include "poseedit/joint_angles.h"

#include <array>
#include <cmath>

#include "math/euler_decomposition.h"
#include "math/rotation.h"

namespace KSVodoRoviv::poseedit {

Vec3 OrientationAngles(const Quat& q) {
  const Mat3 rotation = QuaternionMatrix(NormalizedOrIdentity(q));
  // Outermost axis first: (about Z, about Y, about X).
  const std::array<double, 3> zyx = DecomposeEuler<double>(rotation.m, EulerOrder::ZYX);
  return {RadiansToDegrees(zyx[2]), RadiansToDegrees(zyx[1]), RadiansToDegrees(zyx[0])};
}

namespace {

// The composed quaternion repeats itself every 720 degrees of each angle (every
// 360 degrees the rotation repeats with the sign of the quaternion flipped), so
// taking away whole periods changes nothing; below one period it is exact.
constexpr double kQuaternionPeriodDegrees = 720.0;

double WithinPeriod(double degrees) { return std::fmod(degrees, kQuaternionPeriodDegrees); }

double Raised(double degrees, double turn) {
  const double sum = degrees + turn;
  return std::isfinite(sum) ? sum : WithinPeriod(degrees) + WithinPeriod(turn);
}

}  // namespace

Quat OrientationFromAngles(const Vec3& degrees) {
  const Vec3 radians{DegreesToRadians(WithinPeriod(degrees.x)),
                     DegreesToRadians(WithinPeriod(degrees.y)),
                     DegreesToRadians(WithinPeriod(degrees.z))};
  return EulerToQuat(radians, EulerOrder::ZYX);
}

Vec3 RaisedAngles(const Vec3& degrees, const Vec3& turn) {
  return {Raised(degrees.x, turn.x), Raised(degrees.y, turn.y), Raised(degrees.z, turn.z)};
}

}  // namespace KSVodoRoviv::poseedit
