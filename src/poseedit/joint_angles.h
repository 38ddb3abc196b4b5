// The angles a pose edit turns a joint by: "ZYX" Euler angles of its global
// orientation, (about X, about Y, about Z) in degrees, so that q = qZ qY qX.
#pragma once

#include "math/quat.h"
#include "math/vec3.h"

namespace KSVodoRoviv::poseedit {

// Y lies in [-90, 90], X and Z in [-180, 180]. A zero quaternion reads as the
// identity. At 90 degrees of pitch only the sum or the difference of X and Z is
// defined; there X is 0 and Z carries the whole turn, so that the angles still
// compose back to q.
Vec3 OrientationAngles(const Quat& q);

// The unit quaternion of the angles; they need not lie in the ranges above, and
// angles of any finite size give a finite quaternion.
Quat OrientationFromAngles(const Vec3& degrees);

// The angles raised by a turn, component by component. A sum beyond the range
// of doubles is taken from both parts reduced by whole 720-degree periods,
// which give the same quaternion.
Vec3 RaisedAngles(const Vec3& degrees, const Vec3& turn);

}  // namespace KSVodoRoviv::poseedit
