#pragma once

#include "math/euler_order.h"
#include "math/quat.h"
#include "math/rotation.h"
#include "math/vec3.h"

// FBX rotation orders, and Euler angles in degrees turned in them.
namespace KSVodoRoviv::fbx {

// FBX rotation order codes of the "RotationOrder" property.
enum class FbxRotationOrder {
  XYZ = 0,
  XZY = 1,
  YZX = 2,
  YXZ = 3,
  ZXY = 4,
  ZYX = 5,
  SphericXYZ = 6
};

// An FBX order names the first rotation applied first ("XYZ": R = Rz Ry Rx);
// the math kernels name the leftmost factor first.
inline EulerOrder KernelOrder(int fbxOrder) {
  switch (static_cast<FbxRotationOrder>(fbxOrder)) {
    case FbxRotationOrder::XZY:
      return EulerOrder::YZX;
    case FbxRotationOrder::YZX:
      return EulerOrder::XZY;
    case FbxRotationOrder::YXZ:
      return EulerOrder::ZXY;
    case FbxRotationOrder::ZXY:
      return EulerOrder::YXZ;
    case FbxRotationOrder::ZYX:
      return EulerOrder::XYZ;
    default:  // XYZ, and the spherical order, which tools evaluate as XYZ
      return EulerOrder::ZYX;
  }
}

inline Vec3 ToRadians(const Vec3& degrees) {
  return {DegreesToRadians(degrees.x), DegreesToRadians(degrees.y), DegreesToRadians(degrees.z)};
}
inline Vec3 ToDegrees(const Vec3& radians) {
  return {RadiansToDegrees(radians.x), RadiansToDegrees(radians.y), RadiansToDegrees(radians.z)};
}

// The turn of Euler angles in degrees for an FBX order code.
inline Quat EulerDegreesToQuat(const Vec3& degrees, int fbxOrder) {
  return EulerToQuat(ToRadians(degrees), KernelOrder(fbxOrder));
}
inline Mat3 EulerDegreesToMatrix(const Vec3& degrees, int fbxOrder) {
  return QuaternionMatrix(EulerDegreesToQuat(degrees, fbxOrder));
}

// Euler angles in degrees of a rotation matrix for an FBX order code.
inline Vec3 MatrixToEulerDegrees(const Mat3& rotation, int fbxOrder) {
  return ToDegrees(MatrixToEuler(rotation, KernelOrder(fbxOrder)));
}
// The same for a quaternion (a zero quaternion gives zero angles), made to be
// turned back into the same rotation: at the poles, where only the sum of the
// outer angles is defined, the last angle is 0.
inline Vec3 QuatToEulerDegrees(const Quat& q, int fbxOrder) {
  return ToDegrees(QuatToEuler(q, KernelOrder(fbxOrder), kEulerPoleCosine));
}

}  // namespace KSVodoRoviv::fbx
