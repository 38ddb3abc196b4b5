// Root path rebuilt from the support codes, and the ballistic vertical velocity of flights.
#pragma once

#include <cstdint>

#include "kinovar/kinovar.h"

namespace KSVodoRoviv::reconstruction {

// Gravity of the ballistic model, m/s^2.
inline constexpr double kFlightGravity = 9.0;

// How RebuildRootTranslation puts a frame on the ground after moving it.
enum RootGrounding : uint8_t {
  kGroundSupportFoot = 0,  // the supporting foot's lowest point onto height 0; others only lifted
  kGroundLowestPoint = 1,  // the lowest contact point onto height 0 in supported frames
};

// Gives the airborne frames strictly inside each flight of first .. last the vertical root
// velocity of a ballistic path from the take-off height to the landing height, both measured
// above the lowest contact point. Writes only rootVelocity.z.
void FillAirborneVelocity(MotionData& md, int first, int last);

// Moves each frame of first .. last so that the supporting foot's lowest contact point stays
// where it was in the frame before, holds the root in frames without single-foot support,
// advances it by the stored velocity in airborne frames, then grounds the frame. Frames after
// the range follow the last horizontal shift.
void RebuildRootTranslation(MotionData& md, int first, int last, uint8_t grounding);

}  // namespace KSVodoRoviv::reconstruction
