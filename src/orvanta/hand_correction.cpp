/*
 * Computes, per hand, the turn about z that separates two orientations, and later takes it back
 * out of that hand's finger quaternions.
 */
#include "orvanta/hand_correction.h"

#include <numbers>

namespace KSVodoRoviv::orvanta {
namespace {

struct HandSide {
  double yawOffset;  // added to the yaw of the second orientation (radians)
};
// Read through Index(side), so the entries must stand in that order.
constexpr std::array<HandSide, kSides.size()> kHandSides{{
    {std::numbers::pi / 2.0},
    {-std::numbers::pi / 2.0},
}};

}  // namespace

Outcome CalibrateHand(HandCorrection& state, Side side, const double* qA, const double* qB) {
  if (qA == nullptr || qB == nullptr) return Outcome::NullArray;
  const MatFunc a = HeadingQuaternion(QuaternionRow(qA));
  const MatFunc b = HeadingQuaternion(QuaternionRow(qB), kHandSides[Index(side)].yawOffset);
  // With an offset of 90 degrees, yaws of 30 for qA and 10 for qB give 30 - (10 + 90) = -70
  // degrees; ApplyHandCorrection multiplies by the conjugate and so turns by +70.
  MatFunc correction = TimesConjugateOf(a, b);
  if (!IsWritable(correction, kQuaternionSize)) return Outcome::NotFinite;
  state.bySide[Index(side)] = std::move(correction);
  return Outcome::Done;
}

Outcome ApplyHandCorrection(const HandCorrection& state, Side side, double (*q)[4]) {
  if (q == nullptr) return Outcome::NullArray;
  const MatFunc turned = TurnedBackBy(MatFunc(q, kFingerJoints), state.bySide[Index(side)]);
  if (!IsWritable(turned, kFingerJoints * kQuaternionSize)) return Outcome::NotFinite;
  return turned.toDouble(q, kFingerJoints) ? Outcome::Done : Outcome::Failed;
}

void ResetHandCorrections(HandCorrection& state) {
  for (MatFunc& c : state.bySide) c = IdentityQuaternionRow();
}

}  // namespace KSVodoRoviv::orvanta
