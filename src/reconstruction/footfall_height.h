// Height relations between the two feet: the tilt at foot switches and the stance height.
#pragma once

#include "kinovar/kinovar.h"

namespace KSVodoRoviv::reconstruction {

// At a switch between the feet after a run of more than 20 frames, tilts the hips and both
// legs of the frames around the switch about a horizontal axis so that the foot line comes
// back toward level, by at most 0.2 rad, fading out over 20 frames on each side.
void CorrectFootfallHeight(MotionData& md, int first, int last);

// While the swinging foot hangs lower than the standing one, moves the whole body of the
// frames in between so that the standing foot's height changes linearly over the stretch.
void SmoothSupportHeight(MotionData& md, int first, int last);

}  // namespace KSVodoRoviv::reconstruction
