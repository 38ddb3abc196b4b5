#include "export/bvh_rotation.h"

#include <cmath>

#include "math/euler_decomposition.h"
#include "math/quat.h"

namespace KSVodoRoviv {

namespace {

constexpr float kFullTurnDegrees = 360.0f;

// Within this cosine of the middle angle single precision no longer tells the
// first and last angles apart (its rounding, about 1e-7, grows by 1 / cos);
// there the angles are taken from the same orientations in double precision.
constexpr float kSinglePrecisionPoleCosine = 0.01f;
// Single-precision orientations place nothing closer to the pole than this;
// there the last angle is 0, which keeps the curves of the arms calm.
constexpr double kInputPoleCosine = 1e-6;

void NormalizeInPlace(float q[4]) {
  const float sumOfSquares = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
  if (sumOfSquares == 0.0f) return;
  const float norm = std::sqrt(sumOfSquares);
  for (int i = 0; i < 4; ++i) q[i] /= norm;
}

// Normalised again in double: a single-precision unit quaternion is off by up
// to 1e-7, which alone moves the arcsine of the middle angle by 5e-4 at the pole.
void DoubleMatrixOf(const float q[4], Matrix3<double>& r) {
  const Quat wide = Normalized(Quat{q[0], q[1], q[2], q[3]});
  const double unit[4] = {wide.w, wide.x, wide.y, wide.z};
  QuaternionMatrixOf(unit, r);
}

float Degrees(float radians) {
  return static_cast<float>(static_cast<double>(radians * 180.0f) / std::acos(-1.0));
}

void StoreDegrees(const std::array<float, 3>& radians, float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = Degrees(radians[i]);
}

void StoreDegrees(const std::array<double, 3>& radians, float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(RadiansToDegrees(radians[i]));
}

}  // namespace

void QuaternionToEulerByOrder(float q[4], float out[3], EulerOrder order) {
  NormalizeInPlace(q);
  Matrix3<float> r;
  QuaternionMatrixOf(q, r);
  if (MiddleAngleCosine(r, order) >= kSinglePrecisionPoleCosine) {
    return StoreDegrees(DecomposeEuler(r, order), out);
  }
  Matrix3<double> wide;
  DoubleMatrixOf(q, wide);
  StoreDegrees(DecomposeEuler(wide, order, kInputPoleCosine), out);
}

void RelativeRotationToEulerByOrder(float q1[4], float q2[4], float out[3], EulerOrder order) {
  NormalizeInPlace(q1);
  NormalizeInPlace(q2);
  Matrix3<float> parent, child, relative;
  QuaternionMatrixOf(q1, parent);
  QuaternionMatrixOf(q2, child);
  RelativeMatrixOf(parent, child, relative);
  if (MiddleAngleCosine(relative, order) >= kSinglePrecisionPoleCosine) {
    return StoreDegrees(DecomposeEuler(relative, order), out);
  }
  Matrix3<double> wideParent, wideChild, wideRelative;
  DoubleMatrixOf(q1, wideParent);
  DoubleMatrixOf(q2, wideChild);
  RelativeMatrixOf(wideParent, wideChild, wideRelative);
  StoreDegrees(DecomposeEuler(wideRelative, order, kInputPoleCosine), out);
}

void UnwrapEuler3(float angles[3], const float reference[3]) {
  for (int k = 0; k < 3; ++k) {
    angles[k] -= std::round((angles[k] - reference[k]) / kFullTurnDegrees) * kFullTurnDegrees;
  }
}

}  // namespace KSVodoRoviv
