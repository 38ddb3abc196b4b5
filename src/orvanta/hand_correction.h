#pragma once

#include <array>

#include "math/mat_func.h"
#include "orvanta/frame_math.h"
#include "orvanta/outcome.h"
#include "orvanta/side.h"

// Per-hand correction of a glove's finger orientations: one heading quaternion
// per hand, derived from two orientations of that hand.
namespace KSVodoRoviv::orvanta {

inline constexpr int kFingerJoints = 20;

struct HandCorrection {
  std::array<MatFunc, kSides.size()> bySide{IdentityQuaternionRow(), IdentityQuaternionRow()};
};

// Sets the side's correction from qA and qB (w, x, y, z); only their yaws count.
// NullArray or NotFinite keep the former correction.
Outcome CalibrateHand(HandCorrection& state, Side side, const double* qA, const double* qB);

// Turns the side's 20 finger quaternions back by its correction, in place.
Outcome ApplyHandCorrection(const HandCorrection& state, Side side, double (*q)[4]);

void ResetHandCorrections(HandCorrection& state);

}  // namespace KSVodoRoviv::orvanta
