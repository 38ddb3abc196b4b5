#pragma once

#include "math/quat.h"
#include "math/rotation.h"
#include "math/vec3.h"

// Affine transforms of FBX nodes: a 3 x 3 linear part and a translation,
// applied to column vectors (p' = L p + t), composed right to left.
namespace KSVodoRoviv::fbx {

struct Affine {
  Mat3 linear = {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}};
  Vec3 translation;

  static Affine Translation(const Vec3& t);
  static Affine Scaling(const Vec3& s);
  static Affine Rotation(const Mat3& r);
};

Affine operator*(const Affine& a, const Affine& b);
Vec3 TransformPoint(const Affine& a, const Vec3& p);
// The inverse; a singular linear part gives the identity's linear part.
Affine Inverse(const Affine& a);

// The rotation of the linear part with scale and shear taken out (columns
// normalised, then made orthonormal), as a unit quaternion. A degenerate
// linear part gives the identity.
Quat RotationOf(const Affine& a);
// Column lengths of the linear part.
Vec3 ScaleOf(const Affine& a);

}  // namespace KSVodoRoviv::fbx
