/*
 * Stores a frame whose origin is the midpoint of two points and whose x axis follows the
 * horizontal direction from the second to the first, then rewrites hand data into it. Both steps
 * compute into locals and test them for finiteness before writing, so a result that is not finite
 * reaches neither the state nor the caller's arrays. Rewriting takes effect only after a
 * successful calibration.
 */
#include "orvanta/double_hand_calibration.h"

#include <cmath>

namespace KSVodoRoviv::orvanta {
namespace {

// Two points closer than this in both x and y give no direction (metres).
// Magnitudes are compared: the direction from b to a may point anywhere.
constexpr double kMinPointSpread = 0.001;

}  // namespace

Outcome CalibrateDoubleHand(DoubleHandCalibration& state, const double* a, const double* b) {
  if (a == nullptr || b == nullptr) return Outcome::NullArray;
  const MatFunc pa = PositionRow(a), pb = PositionRow(b);
  const MatFunc apart = pa - pb;
  const double dx = ElementOrNaN(apart, kX), dy = ElementOrNaN(apart, kY);
  // NaN differences compare false, so they go on to the finiteness test below and the former
  // calibration stays in force.
  if (std::fabs(dx) < kMinPointSpread && std::fabs(dy) < kMinPointSpread) {
    state.valid = false;
    return Outcome::Refused;
  }
  MatFunc origin = (pa + pb) * 0.5;
  // For a = (0, 2, 1) and b = (0, 0, 1) the heading is 90 degrees and the origin (0, 1, 1);
  // IntoFrame then maps a to (1, 0, 0).
  MatFunc heading = RotationAboutZ(std::atan2(dy, dx));
  if (!IsWritable(origin, kPositionSize) || !IsWritable(heading, kQuaternionSize))
    return Outcome::NotFinite;
  state.origin = std::move(origin);
  state.heading = std::move(heading);
  state.valid = true;
  return Outcome::Done;
}

Outcome GetDoubleHandCalibration(const DoubleHandCalibration& state, double (*q1)[4],
                                 double (*q2)[4], double* p1, double* p2) {
  if (!state.valid) return Outcome::Unchanged;
  if (q1 == nullptr || q2 == nullptr || p1 == nullptr || p2 == nullptr) return Outcome::NullArray;
  const MatFunc framed1 = IntoFrame(PositionRow(p1), state.origin, state.heading);
  const MatFunc framed2 = IntoFrame(PositionRow(p2), state.origin, state.heading);
  // Orientations are only turned; the origin matters to points alone.
  const MatFunc turned1 = TurnedBackBy(MatFunc(q1, kFingerJoints), state.heading);
  const MatFunc turned2 = TurnedBackBy(MatFunc(q2, kFingerJoints), state.heading);
  constexpr int kBlockSize = kFingerJoints * kQuaternionSize;
  if (!IsWritable(framed1, kPositionSize) || !IsWritable(framed2, kPositionSize) ||
      !IsWritable(turned1, kBlockSize) || !IsWritable(turned2, kBlockSize))
    return Outcome::NotFinite;
  framed1.toDouble(p1, kPositionSize);
  framed2.toDouble(p2, kPositionSize);
  turned1.toDouble(q1, kFingerJoints);
  turned2.toDouble(q2, kFingerJoints);
  return Outcome::Done;
}

void ResetDoubleHandCalibration(DoubleHandCalibration& state) {
  state.heading = IdentityQuaternionRow();
  state.origin = ZeroPositionRow();
  state.valid = false;
}

}  // namespace KSVodoRoviv::orvanta
