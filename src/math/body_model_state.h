#pragma once

#include "math/rotation.h"
#include "math/skeleton_tables.h"

namespace KSVodoRoviv {

// Geometric operations on single quaternions (w, x, y, z), vectors and points
// used by the foot locking and the pose editing. Angles are in degrees; Euler
// triples are always (about X, about Y, about Z), and order "ABC" means
// q = qA (x) qB (x) qC. The operations depend on their arguments only; the
// object is built from a take's reference pose at the start of a user's work.
class BodyModelState {
 public:
  explicit BodyModelState(const double refPos[kBodyJointCount][3]);
  ~BodyModelState() = default;
  BodyModelState(const BodyModelState&) = delete;
  BodyModelState& operator=(const BodyModelState&) = delete;

  // m = R(q)' row-major.
  static void QuaternionToMatrixTransposed(const double q[4], double m[9]);

  // q is normalised in place (a zero q becomes the identity); an order other
  // than the six leaves out unchanged.
  static void QuaternionToEulerDegrees(double q[4], double out[3], RotationOrder order);

  // Angles of conj(q1) (x) q2, the rotation of q2 seen in the frame of q1; both
  // are normalised in place.
  static void RelativeRotationToEulerDegrees(double q1[4], double q2[4], double out[3],
                                             RotationOrder order);

  // Only "ZYX", "ZXY" and "XYZ"; any other order leaves q unchanged.
  static void EulerDegreesToQuaternion(const double angles[3], double q[4], RotationOrder order);

  static void QuaternionProduct(const double a[4], const double b[4], double out[4]);  // a (x) b

  // out = q (x) e: the turn e of the angles applied in the frame of q. An order
  // EulerDegreesToQuaternion does not build leaves out unchanged.
  static void RotateByEulerDegrees(const double q[4], const double angles[3], double out[4],
                                   RotationOrder order);

  static void VectorDifference(const double a[3], const double b[3], double out[3]);  // b - a

  // The shortest-arc turn of direction p1 -> p2 onto direction p3 -> p4.
  static void ShortestArcQuaternion(const double p1[3], const double p2[3], const double p3[3],
                                    const double p4[3], double out[4]);

  // out = p2 turned by q about p1; q need not be unit length, and a zero q is
  // set to the identity in place.
  static void RotatePointAbout(const double p1[3], const double p2[3], double q[4], double out[3]);
};

}  // namespace KSVodoRoviv
