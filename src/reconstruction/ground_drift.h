// Ground contact and drift corrections of the feet and the root height.
#pragma once

#include "kinovar/kinovar.h"

namespace KSVodoRoviv::reconstruction {

// Hangs each toe from its stored ankle again and, from frame 1 on, pulls a planted foot that
// floats above the ground down to height 0 (ankle and toe only).
void CorrectGroundHeight(MotionData& md, int first, int last);

// Spreads the jump a foot's stored ankle and toe make at touchdown over the free frames before
// it, and the jump at lift-off over the frames after it. Starts at frame 1 at the earliest.
void BlendFootDrift(MotionData& md, int first, int last);

// Over the whole take: ramps the root height of the frames before an upward jump at a change
// of support code up toward the frame that rose, recomputes every frame by forward kinematics
// and lifts single-support frames whose supporting foot went below the ground.
void FixVerticalDrift(MotionData& md);

}  // namespace KSVodoRoviv::reconstruction
