// Jitter removal by the sliding-window line-fit smoother. Each step pushes the frames of its
// range into fresh filters and writes every output `lag` frames back, so the result is centred.
#pragma once

#include "kinovar/kinovar.h"

namespace KSVodoRoviv::reconstruction {

// Body segment, hand joint and face quaternions, window 2k + 1, each part on its own (also
// without a body part). Each quaternion enters the filter in the hemisphere of the one before
// it and leaves with the sign its frame had; zero quaternions stay zero.
void SmoothOrientations(MotionData& md, int first, int last, int k);

// The root position, window 5; a break frame restarts the filter.
void SmoothHipsPosition(MotionData& md, int first, int last);

// The two ankle positions, window 5; a break frame restarts the filter. The toes and
// contact points are left for the next kinematics refresh.
void SmoothFootPositions(MotionData& md, int first, int last);

// The root position, window 2k + 1; a break frame restarts the filter.
void SmoothHipsPositionWindow(MotionData& md, int first, int last, int k);

}  // namespace KSVodoRoviv::reconstruction
