#include "poseedit/joint_angles.h"

#include <array>

#include "math/euler_decomposition.h"
#include "math/rotation.h"

namespace KSVodoRoviv::poseedit {

Vec3 OrientationAngles(const Quat& q) {
  const Mat3 rotation = QuaternionMatrix(NormalizedOrIdentity(q));
  // Outermost axis first: (about Z, about Y, about X).
  const std::array<double, 3> zyx = DecomposeEuler<double>(rotation.m, EulerOrder::ZYX);
  return {RadiansToDegrees(zyx[2]), RadiansToDegrees(zyx[1]), RadiansToDegrees(zyx[0])};
}

Quat OrientationFromAngles(const Vec3& degrees) {
  const Vec3 radians{DegreesToRadians(degrees.x), DegreesToRadians(degrees.y),
                     DegreesToRadians(degrees.z)};
  return EulerToQuat(radians, EulerOrder::ZYX);
}

}  // namespace KSVodoRoviv::poseedit
