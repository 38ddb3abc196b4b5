// Foot locking by leg inverse kinematics. The four steps write only the body segment
// orientations; the pipelines refresh positions afterwards.
#pragma once

#include "kinovar/kinovar.h"

namespace KSVodoRoviv::reconstruction {

// In double support, the landing foot is held where it stood in the frame before and both
// feet are put on the ground.
void FootPlantIk(MotionData& md, int first, int last);

// In held frames the feet in contact are held where they stood; always from frame 0.
void FootPlantIkSubstate(MotionData& md, int first, int last);

// A swinging foot that hangs below the supporting one is lifted to its level; always from
// frame 0.
void FootPlantIkSmoothed(MotionData& md, int first, int last);

// Outside flight, both ankles are made to reach the ankle positions stored in the frame.
// Needs a body part.
void FootPlantIkGrounded(MotionData& md, int first, int last);

}  // namespace KSVodoRoviv::reconstruction
