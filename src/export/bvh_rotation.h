#pragma once

#include "math/rotation.h"

namespace KSVodoRoviv {

// The angle arithmetic of the BVH lines, in single precision like the
// orientations it starts from. Angles are degrees in the order's channel
// order: for "ABC" they are a, b, c with R = R_A(a) R_B(b) R_C(c).

// Angles of q; q is normalised in place (a zero q stays zero and gives zeros).
void QuaternionToEulerByOrder(float q[4], float out[3], EulerOrder order);

// Angles of q2 relative to q1, the rotation conj(q1) (x) q2: a joint in its
// parent's frame. Both are normalised in place.
void RelativeRotationToEulerByOrder(float q1[4], float q2[4], float out[3], EulerOrder order);

// Moves each angle by whole turns to within 180 degrees of the reference, so
// that angle curves stay continuous and may run past +-180.
void UnwrapEuler3(float angles[3], const float reference[3]);

}  // namespace KSVodoRoviv
