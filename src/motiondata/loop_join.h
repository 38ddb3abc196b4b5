#pragma once

#include "kinovar/kinovar.h"
#include "motiondata/motion_data_state.h"

namespace KSVodoRoviv {

// Makes a take loop: the last frame takes the first frame's local joint
// rotations (body and hands) and root position, and the change is ramped in
// over the last rotationFrames - 1 and translationFrames - 1 frames (counts
// clamped to frameCount - 1). Frames 0 and 1, the face part, contact points
// and every stored-only field stay as they are. Works in place; prints one
// line for each present part and writes progress slot 6.
void ConnectLastAndFirstFrame(MotionDataState& state, MotionData* md, int rotationFrames,
                              int translationFrames);

}  // namespace KSVodoRoviv
