/*
 * Converts between quaternions, matrices and Euler angles in degrees, and builds or applies
 * rotations given by points. Angle triples stay in the order X, Y, Z whatever the rotation order
 * is. Splitting a rotation into angles accepts each order that ParseEulerOrder recognises, while
 * composing one from angles accepts just three; with an order that cannot be used, the output
 * array is left unwritten. Some routines also change their input quaternions in place, so callers
 * must pass arrays that may be modified.
 */
#include "math/body_model_state.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "math/quat.h"
#include "math/vec3.h"

namespace KSVodoRoviv {

namespace {

// Normalises q in place; a zero q becomes the identity.
Quat NormalizeInPlace(double q[4]) {
  const Quat unit = NormalizedOrIdentity(LoadQuat(q));
  StoreQuat(unit, q);
  return unit;
}

void StoreEulerDegrees(const Mat3& rotation, EulerOrder order, double out[3]) {
  const Vec3 radians = MatrixToEuler(rotation, order);
  out[0] = RadiansToDegrees(radians.x);
  out[1] = RadiansToDegrees(radians.y);
  out[2] = RadiansToDegrees(radians.z);
}

// The orders the pose editing turns angles back into quaternions with.
std::optional<EulerOrder> ComposableOrder(RotationOrder text) {
  // An unrecognised order is an empty optional, which equals none of the three values and so ends
  // as nullopt too.
  const std::optional<EulerOrder> order = ParseEulerOrder(text);
  if (order == EulerOrder::ZYX || order == EulerOrder::ZXY || order == EulerOrder::XYZ)
    return order;
  return std::nullopt;
}

}  // namespace

// The table argument is unnamed and never read, so its contents make no difference.
BodyModelState::BodyModelState(const double (*)[3]) {}

void BodyModelState::QuaternionToMatrixTransposed(const double q[4], double m[9]) {
  StoreMat3(Transposed(QuaternionMatrix(LoadQuat(q))), m);
}

void BodyModelState::QuaternionToEulerDegrees(double q[4], double out[3], RotationOrder order) {
  // Happens before the order is looked at, so q is normalised even when the order is not
  // recognised and out stays unwritten.
  const Quat unit = NormalizeInPlace(q);
  const std::optional<EulerOrder> parsed = ParseEulerOrder(order);
  if (!parsed) return;
  StoreEulerDegrees(QuaternionMatrix(unit), *parsed, out);
}

void BodyModelState::RelativeRotationToEulerDegrees(double q1[4], double q2[4], double out[3],
                                                    RotationOrder order) {
  // A zero q1 becomes the identity, and the result is then simply the angles of q2. Both inputs
  // are rewritten even if the order is refused.
  const Quat from = NormalizeInPlace(q1);
  const Quat to = NormalizeInPlace(q2);
  const std::optional<EulerOrder> parsed = ParseEulerOrder(order);
  if (!parsed) return;
  // R(q1)' R(q2) is the rotation of conj(q1) (x) q2.
  StoreEulerDegrees(Transposed(QuaternionMatrix(from)) * QuaternionMatrix(to), *parsed, out);
}

void BodyModelState::EulerDegreesToQuaternion(const double angles[3], double q[4],
                                              RotationOrder order) {
  const std::optional<EulerOrder> parsed = ComposableOrder(order);
  if (!parsed) return;
  const Vec3 radians{DegreesToRadians(angles[0]), DegreesToRadians(angles[1]),
                     DegreesToRadians(angles[2])};
  StoreQuat(EulerToQuat(radians, *parsed), q);
}

// As rotations, b acts first and a second. Both are loaded before the result is stored, so out may
// be the same array as a or b.
void BodyModelState::QuaternionProduct(const double a[4], const double b[4], double out[4]) {
  StoreQuat(Multiply(LoadQuat(a), LoadQuat(b)), out);
}

void BodyModelState::RotateByEulerDegrees(const double q[4], const double angles[3], double out[4],
                                          RotationOrder order) {
  // Must come before the conversion, which returns without writing turn for such an order; the
  // product would then read unset values.
  if (!ComposableOrder(order)) return;
  double turn[4];
  EulerDegreesToQuaternion(angles, turn, order);
  // With turn on the right, the angles act about the axes already rotated by q, not about the
  // fixed ones.
  StoreQuat(Multiply(LoadQuat(q), LoadQuat(turn)), out);
}

// Runs from a to b, the opposite sign to SubtractVectors: a = (1, 0, 0) and b = (3, 0, 0) give (2,
// 0, 0).
void BodyModelState::VectorDifference(const double a[3], const double b[3], double out[3]) {
  StoreVec3(LoadVec3(b) - LoadVec3(a), out);
}

// Gives the turn that takes the direction p1 -> p2 to the direction p3 -> p4; the lengths play no
// part.
void BodyModelState::ShortestArcQuaternion(const double p1[3], const double p2[3],
                                           const double p3[3], const double p4[3], double out[4]) {
  const Vec3 a = LoadVec3(p2) - LoadVec3(p1);
  const Vec3 b = LoadVec3(p4) - LoadVec3(p3);
  // A NaN in one of the points carries through to here and fails the test below, so it also ends
  // in the identity.
  const double lengths = Length(a) * Length(b);
  // A zero-length direction has no arc to turn along.
  if (!(lengths > 0.0)) {
    StoreQuat(kIdentityQuat, out);
    return;
  }
  // Rounding can put the quotient slightly outside -1 to 1, where acos would give NaN.
  const double c = std::clamp(Dot(a, b) / lengths, -1.0, 1.0);
  // Opposite directions have no single axis to turn about, since their cross product is zero; out
  // becomes the identity.
  if (c == -1.0) {
    StoreQuat(kIdentityQuat, out);
    return;
  }
  const double theta = std::acos(c);
  Vec3 axis = Cross(a, b);
  const double axisLength = Length(axis);
  // For parallel directions the zero axis is divided by 1 instead of 0, and the result is the
  // identity.
  axis = axis / (axisLength == 0.0 ? 1.0 : axisLength);
  const double s = std::sin(theta / 2.0);
  // From the x axis to the y axis, theta is 90 degrees and the axis is z, so out is about (0.707,
  // 0, 0, 0.707).
  StoreQuat({std::cos(theta / 2.0), s * axis.x, s * axis.y, s * axis.z}, out);
}

void BodyModelState::RotatePointAbout(const double p1[3], const double p2[3], double q[4],
                                      double out[3]) {
  Quat turn = LoadQuat(q);
  // The identity is also written back, so the caller's zero quaternion is replaced.
  if (IsZero(turn)) {
    turn = kIdentityQuat;
    StoreQuat(turn, q);
  }
  // The true inverse, so a quaternion of any length gives a pure rotation.
  // The turn does not depend on the length, so a quaternion whose squared
  // length leaves the range of doubles is first brought to the unit scale of
  // its largest component.
  double lengthSquared = NormSquared(turn);
  // Components of 1e200 square to infinity and components of 1e-200 to zero; dividing by the
  // largest brings both back into range. Only the local copy is rescaled, not q.
  if (!(lengthSquared > 0.0 && std::isfinite(lengthSquared))) {
    const double largest =
        std::max({std::abs(turn.w), std::abs(turn.x), std::abs(turn.y), std::abs(turn.z)});
    turn = turn / largest;
    lengthSquared = NormSquared(turn);
  }
  // For turn = (2, 0, 0, 0) this gives (0.5, 0, 0, 0), so the lengths cancel in the product below.
  const Quat inverse = Conjugate(turn) / lengthSquared;
  const Vec3 centre = LoadVec3(p1);
  const Vec3 d = LoadVec3(p2) - centre;
  const Quat t = Multiply(Multiply(turn, Quat{0.0, d.x, d.y, d.z}), inverse);
  // With p1 = (1, 0, 0), p2 = (2, 0, 0) and a quarter turn about Z, the offset (1, 0, 0) becomes
  // (0, 1, 0) and out is (1, 1, 0).
  StoreVec3(centre + Vec3{t.x, t.y, t.z}, out);
}

}  // namespace KSVodoRoviv
