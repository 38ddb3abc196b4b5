/*
 * Does vector, quaternion and Euler arithmetic on plain double arrays, mostly by loading them into
 * Vec3, Quat and Mat3 values and storing the result back. Two routines form a sequence for leg
 * segments: DirectionToQuaternion runs first on a reference direction, and the caller keeps its q,
 * u and r to pass as qa, v and qb to SegmentQuaternionFromPoints. RotateTowards stands apart and
 * limits how far a quaternion moves relative to a reference movement.
 */
#include "math/array_routines.h"

#include <algorithm>
#include <cmath>

#include "math/quat.h"
#include "math/rotation.h"
#include "math/vec3.h"

namespace KSVodoRoviv {

namespace {

constexpr int kQuatSize = 4;

// Puts the angle about Z first, the reverse of the X, Y, Z order used by the radian triples: a
// quarter turn about Z gives (90, 0, 0).
Vec3 ZyxDegrees(const Mat3& rotation) {
  const Vec3 radians = MatrixToEuler(rotation, EulerOrder::ZYX);
  return {RadiansToDegrees(radians.z), RadiansToDegrees(radians.y), RadiansToDegrees(radians.x)};
}

}  // namespace

double DotProduct(const double* a, const double* b, int n) {
  double s = 0.0;
  // The index must stay signed, because the loop ends when it drops to -1.
  for (int i = n - 1; i >= 0; --i) s += a[i] * b[i];
  return s;
}

double SumOfSquares(const double* a, int n) { return DotProduct(a, a, n); }

void SubtractVectors(double* out, const double* a, const double* b, unsigned n) {
  for (unsigned i = 0; i < n; ++i) out[i] = a[i] - b[i];
}

void CopyVec3Array(double* dst, const double* src, unsigned n) { CopyDoubleArray(dst, src, 3 * n); }

void CopyVec4Array(double* dst, const double* src, unsigned n) {
  CopyDoubleArray(dst, src, kQuatSize * n);
}

void CopyDoubleArray(double* dst, const double* src, unsigned n) {
  // With n = 0 neither pointer is used. The copy runs forward, so dst must not start inside the
  // source range.
  if (n > 0) std::copy_n(src, n, dst);
}

void NormalizeQuaternion(double* q) { StoreQuat(Normalized(LoadQuat(q)), q); }

int IndexOfMinimum10(const double* a) {
  constexpr int kCount = 10;
  int best = 0;
  for (int i = 1; i < kCount; ++i) {
    // The strict comparison keeps the first of equal values: 3, 1, 1 and larger values give index
    // 1. A NaN in a[0] stays chosen, since comparisons with it are false.
    if (a[i] < a[best]) best = i;
  }
  return best;
}

void QuaternionToMatrix(const double* q, double* m) { StoreMat3(QuaternionMatrix(LoadQuat(q)), m); }

void QuaternionToMatrixTransposed(const double* q, double* m) {
  StoreMat3(Transposed(QuaternionMatrix(LoadQuat(q))), m);
}

void RotateVectorByQuaternion(double* out, const double* v, const double* q, int forward) {
  const Mat3 r = QuaternionMatrix(LoadQuat(q));
  // For a unit quaternion the transpose is the inverse, so the two directions undo each other.
  StoreVec3((forward != 0 ? r : Transposed(r)) * LoadVec3(v), out);
}

void EulerToQuaternion(double* q, const double* angles) {
  StoreQuat(EulerToQuat(LoadVec3(angles), EulerOrder::ZYX), q);
}

int QuaternionToEulerZyxDeg(double* q, double* out) {
  NormalizeQuaternion(q);
  StoreVec3(ZyxDegrees(QuaternionMatrix(LoadQuat(q))), out);
  return 1;
}

int RelativeRotationToEulerZyxDeg(double* q1, double* q2, double* out) {
  NormalizeQuaternion(q1);
  NormalizeQuaternion(q2);
  // R(q1)' R(q2) is the rotation of conj(q1) (x) q2.
  const Mat3 relative = Transposed(QuaternionMatrix(LoadQuat(q1))) * QuaternionMatrix(LoadQuat(q2));
  StoreVec3(ZyxDegrees(relative), out);
  return 1;
}

void DirectionToQuaternion(const double* v, double* q, double* u, double* r) {
  const Vec3 dir = LoadVec3(v);
  const double lengthSquared = SumOfSquares(v, 3);
  // The squares can underflow, so a tiny vector such as (1e-200, 0, 0) also counts as zero length.
  if (lengthSquared == 0.0) {
    // A bone of zero length has no direction to aim along; leave the segment
    // unturned rather than spread NaN into every pose built from it.
    StoreQuat(kIdentityQuat, q);
    StoreVec3({0.0, 1.0, 0.0}, u);
    StoreQuat(kIdentityQuat, r);
    return;
  }
  const double n = std::sqrt(lengthSquared);
  // The sign is negative because a positive turn about Y tips the x axis towards -z. For v = (0,
  // 0, 2) the pitch is -90 degrees and the yaw is 0.
  const double pitch = std::asin(-dir.z / n);
  const double yaw = std::atan2(dir.y, dir.x);
  const Quat aim = EulerToQuat({0.0, pitch, yaw}, EulerOrder::ZYX);
  StoreQuat(aim, q);

  // Any vector not parallel to v: bump its first non-zero component and set
  // its first zero component.
  double e[3] = {dir.x, dir.y, dir.z};
  // Reads v again after q has been written, so the two must not overlap. For v = (0, 0, 2) the two
  // changes make e = (1, 0, 3).
  const double* first = std::find_if(v, v + 3, [](double c) { return c != 0.0; });
  if (first != v + 3) e[first - v] += 1.0;
  const double* zero = std::find(v, v + 3, 0.0);
  if (zero != v + 3) e[zero - v] = 1.0;
  const Vec3 ev = LoadVec3(e);
  // Subtracts the part of e that lies along v: (1, 0, 3) - (0, 0, 3) leaves (1, 0, 0). The result
  // is not scaled to unit length.
  const Vec3 perpendicular = ev - dir * (Dot(ev, dir) / (n * n));
  StoreVec3(perpendicular, u);

  // In the aimed frame the x axis is v, so the perpendicular lies in the plane of y and z and one
  // angle describes it. The example gives (0, 0, -1), a roll of -90 degrees.
  const Vec3 local = Transposed(QuaternionMatrix(aim)) * perpendicular;
  const double roll = std::atan2(local.z, local.y);
  StoreQuat(EulerToQuat({roll, 0.0, 0.0}, EulerOrder::ZYX), r);
}

void SegmentQuaternionFromPoints(const double* p0, const double* p1, const double* v, double* q,
                                 const double* qa, const double* qb) {
  const Quat incoming = LoadQuat(q);
  // The reference vector as the incoming orientation carries it. Two points fix only a direction,
  // so the twist about the segment has to come from here.
  const Vec3 w1 = QuaternionMatrix(incoming) * LoadVec3(v);
  // Points from p1 to p0; swapping the points would aim the segment backwards.
  const Vec3 d = LoadVec3(p0) - LoadVec3(p1);
  const double n = Length(d);
  // Coinciding points give no direction: the segment keeps its orientation.
  if (!(n > 0.0)) return;
  const double pitch = std::asin(-d.z / n);
  const double yaw = std::atan2(d.y, d.x);
  const Quat aim = EulerToQuat({0.0, pitch, yaw}, EulerOrder::ZYX);
  const Quat t = Multiply(aim, LoadQuat(qb));
  // Views the carried vector from the newly aimed frame with the reference roll included. Whatever
  // angle it still has about x is the twist to keep.
  const Vec3 w2 = Transposed(QuaternionMatrix(t)) * w1;
  const double roll = std::atan2(w2.z, w2.y);
  const Quat turned = EulerToQuat({roll, pitch, yaw}, EulerOrder::ZYX);
  // Takes out the aim of the reference direction. With an identity q and points still along that
  // direction, the roll is 0 and the result is the identity again.
  Quat result = Multiply(turned, Conjugate(LoadQuat(qa)));
  // Stay in the hemisphere of the incoming orientation.
  if (Dot(result, incoming) < 0.0) result = result * -1.0;
  StoreQuat(result, q);
}

void RotateTowards(const double* a, const double* b, const double* c, double* q, double maxAngle) {
  constexpr double kStill = 1e-5;
  const Quat qa = LoadQuat(a), qb = LoadQuat(b), qc = LoadQuat(c), qq = LoadQuat(q);
  const Quat u = qc - qa;
  const Quat w = qq - qb;
  const double length = std::sqrt(NormSquared(w));
  // Also keeps the division by length below away from zero.
  if (length <= kStill) return;
  // Length of the reference movement measured along b -> q. If it reaches q or goes beyond, q
  // stays as it is.
  const double along = Dot(w, u) / length;
  if (along >= length) return;
  Quat p = qb;
  if (along > 0.0) {
    // Moves p along the straight line from b to q by the permitted distance, then back to unit
    // length. A reference movement pointing the other way leaves p at b.
    p = qb + w * (along / length);
    const double pLength = std::sqrt(NormSquared(p));
    if (pLength != 0.0) p = p / pLength;
  }
  // This is the angle between four-component vectors, half the rotation angle for unit
  // quaternions: a maxAngle of 0.1 allows a turn of 0.2 radians beyond p.
  const double theta =
      std::acos(Dot(p, qq) / (std::sqrt(NormSquared(qq)) * std::sqrt(NormSquared(p))));
  // Rounding can push the cosine just above 1, and acos then gives NaN; q is kept in that case
  // too.
  if (theta <= maxAngle || std::isnan(theta)) return;
  // Spherical interpolation from p towards q by maxAngle. With theta 0.3 and maxAngle 0.1 the
  // weights are about 0.34 for q and 0.67 for p.
  const Quat limited = (std::sin(maxAngle) * qq + std::sin(theta - maxAngle) * p) / std::sin(theta);
  StoreQuat(limited, q);
}

}  // namespace KSVodoRoviv
