#include "orvanta/frame_math.h"

#include <cmath>

namespace KSVodoRoviv::orvanta {
namespace {

constexpr RotationOrder kYawPitchRoll = "ZYX";

// Sides of w_matrix_function: the matrix of q (x) p, or of p (x) q.
constexpr int kRightProduct = 1;
constexpr int kLeftProduct = 2;

// Elements of an AttitudeAngle row: angles about X, Y and Z.
enum AngleElement { kAboutX = 0, kAboutY = 1, kAboutZ = 2 };

}  // namespace

MatFunc IdentityQuaternionRow() {
  constexpr double kIdentity[kQuaternionSize] = {1.0, 0.0, 0.0, 0.0};
  return MatFunc(kIdentity, 1, kQuaternionSize);
}

MatFunc ZeroPositionRow() {
  constexpr double kZero[kPositionSize] = {0.0, 0.0, 0.0};
  return MatFunc(kZero, 1, kPositionSize);
}

MatFunc PositionRow(const double* xyz) { return MatFunc::Row(xyz, kPositionSize); }

MatFunc QuaternionRow(const double* wxyz) { return MatFunc::Row(wxyz, kQuaternionSize); }

MatFunc RotationAboutZ(double angle) {
  const double angles[kPositionSize] = {0.0, 0.0, angle};
  return MatFunc::Row(angles, kPositionSize).SY(kYawPitchRoll);
}

MatFunc HeadingQuaternion(const MatFunc& q, double yawOffset) {
  MatFunc angles = q.AttitudeAngle(kYawPitchRoll);
  if (!angles.hasElements()) return angles;
  angles[kAboutX] = 0.0;
  angles[kAboutY] = 0.0;
  angles[kAboutZ] += yawOffset;
  return angles.SY(kYawPitchRoll);
}

// A row times C(q)^T is C(q) applied to the row as a column.
MatFunc TurnedBy(const MatFunc& v, const MatFunc& q) { return v * q.Cbn().transpose(); }

MatFunc IntoFrame(const MatFunc& p, const MatFunc& origin, const MatFunc& heading) {
  return (p - origin) * heading.Cbn();
}

// A row times L(c) is the row of conj(c) (x) q.
MatFunc TurnedBackBy(const MatFunc& rows, const MatFunc& c) {
  return rows * c.w_matrix_function(kLeftProduct);
}

// A row times R(b) is the row of a (x) conj(b).
MatFunc TimesConjugateOf(const MatFunc& a, const MatFunc& b) {
  return a * b.w_matrix_function(kRightProduct);
}

double ElementOrNaN(const MatFunc& m, int i) {
  if (!m.hasElements() || i < 0 || i >= m.count) return std::nan("");
  return m[i];
}

bool IsWritable(const MatFunc& m, int n) {
  if (!m.hasElements() || m.count < n) return false;
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(m[i])) return false;
  }
  return true;
}

}  // namespace KSVodoRoviv::orvanta
