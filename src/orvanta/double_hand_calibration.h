#pragma once

#include "math/mat_func.h"
#include "orvanta/frame_math.h"
#include "orvanta/hand_correction.h"
#include "orvanta/outcome.h"

// The two-hand calibration: a frame fixed by two points, in which both hands'
// points and finger orientations are then expressed.
namespace KSVodoRoviv::orvanta {

struct DoubleHandCalibration {
  MatFunc heading = IdentityQuaternionRow();  // 1 x 4, a turn about z
  MatFunc origin = ZeroPositionRow();         // 1 x 3, metres
  bool valid = false;
};

// Done; Refused (and no longer valid, heading and origin kept) when a and b are
// closer than 0.001 m in both x and y; NullArray or NotFinite with nothing changed.
Outcome CalibrateDoubleHand(DoubleHandCalibration& state, const double* a, const double* b);

// Rewrites the two points and the two blocks of 20 finger quaternions into the
// frame, all four or none; Unchanged (nothing read) while not valid.
Outcome GetDoubleHandCalibration(const DoubleHandCalibration& state, double (*q1)[4],
                                 double (*q2)[4], double* p1, double* p2);

void ResetDoubleHandCalibration(DoubleHandCalibration& state);

}  // namespace KSVodoRoviv::orvanta
