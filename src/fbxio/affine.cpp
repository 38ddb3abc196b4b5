/*
 * Composes and inverts affine transforms, and splits their linear part into column lengths and a
 * rotation. Inversion and rotation both test for a collapsed matrix before they divide, and fall
 * back to an identity instead of spreading infinities.
 */
#include "fbxio/affine.h"

#include <algorithm>
#include <cmath>

namespace KSVodoRoviv::fbx {

namespace {

// A determinant or an axis length at most this small counts as zero: the
// matrix has collapsed, and inverting or normalising it would overflow.
constexpr double kNearZero = 1e-300;

}  // namespace

Affine Affine::Translation(const Vec3& t) {
  Affine a;
  a.translation = t;
  return a;
}

Affine Affine::Scaling(const Vec3& s) {
  Affine a;
  a.linear.m[0][0] = s.x;
  a.linear.m[1][1] = s.y;
  a.linear.m[2][2] = s.z;
  return a;
}

Affine Affine::Rotation(const Mat3& r) {
  Affine a;
  a.linear = r;
  return a;
}

Affine operator*(const Affine& a, const Affine& b) {
  Affine p;
  p.linear = a.linear * b.linear;
  // The offset of b passes through a's linear part, so order matters: scaling by 2 times a
  // translation of 3 moves the origin to 6, the other order to 3.
  p.translation = a.linear * b.translation + a.translation;
  return p;
}

Vec3 TransformPoint(const Affine& a, const Vec3& p) { return a.linear * p + a.translation; }

Affine Inverse(const Affine& a) {
  const auto& m = a.linear.m;
  const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  Affine inv;
  // The negated comparison also catches a NaN determinant, which a plain "<=" would let through.
  // The fallback still undoes the translation.
  if (!(std::fabs(det) > kNearZero) || !std::isfinite(det)) {
    inv.translation = Vec3{} - a.translation;
    return inv;
  }
  const double k = 1.0 / det;
  auto& r = inv.linear.m;
  r[0][0] = c00 * k;
  // The cofactors go in transposed: c01 belongs to row 0, column 1, but lands in row 1, column 0.
  r[1][0] = c01 * k;
  r[2][0] = c02 * k;
  r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
  r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
  r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
  r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
  r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
  r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
  inv.translation = Vec3{} - inv.linear * a.translation;
  return inv;
}

Vec3 ScaleOf(const Affine& a) {
  const auto& m = a.linear.m;
  return {Length({m[0][0], m[1][0], m[2][0]}), Length({m[0][1], m[1][1], m[2][1]}),
          Length({m[0][2], m[1][2], m[2][2]})};
}

Quat RotationOf(const Affine& a) {
  // Gram-Schmidt on the columns keeps the first axis and removes shear.
  const auto& m = a.linear.m;
  Vec3 x{m[0][0], m[1][0], m[2][0]}, y{m[0][1], m[1][1], m[2][1]};
  const double lx = Length(x);
  if (!(lx > kNearZero)) return kIdentityQuat;
  x = x * (1.0 / lx);
  // Needs x at unit length already. With x = (1, 0, 0) and y = (1, 2, 0), y becomes (0, 2, 0).
  y = y - x * Dot(x, y);
  const double ly = Length(y);
  if (!(ly > kNearZero)) return kIdentityQuat;
  y = y * (1.0 / ly);
  // Built from x and y, not from the third column, so r has determinant +1 even for mirrored
  // input, and a collapsed third column does no harm.
  Vec3 z = Cross(x, y);
  // A mirrored transform keeps its rotation; the reflection stays in the scale.
  Mat3 r;
  r.m[0][0] = x.x;
  r.m[1][0] = x.y;
  r.m[2][0] = x.z;
  r.m[0][1] = y.x;
  r.m[1][1] = y.y;
  r.m[2][1] = y.z;
  r.m[0][2] = z.x;
  r.m[1][2] = z.y;
  r.m[2][2] = z.z;
  return QuatFromRotationMatrix(r);
}

}  // namespace KSVodoRoviv::fbx
