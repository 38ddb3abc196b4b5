#pragma once

#include "fbxio/affine.h"
#include "fbxio/animation.h"
#include "fbxio/scene.h"

// Node transforms as FBX defines them:
//   local = T * Roff * Rp * Rpre * R * Rpost^-1 * Rp^-1 * Soff * Sp * S * Sp^-1
// with R in the node's rotation order, pre- and post-rotation in X, Y, Z
// order, and the parent's rotation and scale inherited by the node's
// inherit type.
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
enum class InheritType { RrSs = 0, RSrs = 1, Rrs = 2 };

// The rotation matrix of Euler angles in degrees for an FBX order code.
Mat3 EulerDegreesToMatrix(const Vec3& degrees, int fbxOrder);
// Euler angles in degrees of a rotation matrix for an FBX order code.
Vec3 MatrixToEulerDegrees(const Mat3& rotation, int fbxOrder);

Affine LocalTransform(const Scene& scene, const Object& node, const AnimTime& time);
Affine GlobalTransform(const Scene& scene, const Object& node, const AnimTime& time);

}  // namespace KSVodoRoviv::fbx
