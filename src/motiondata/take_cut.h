#pragma once

#include "kinovar/kinovar.h"
#include "motiondata/motion_data_state.h"

namespace KSVodoRoviv {

// Keeps frames start_num .. end_num (both included) of every present part.
// Numbers outside the take are clamped, each change reported by one line; a
// negative end_num means up to the last frame. Frames are copied unchanged,
// timestamps included. A take without frames is left as it is. The record
// gets new arrays; progress slot 1 runs to 1.0.
void CutMotionData(MotionDataState& state, MotionData* md, int start_num, int end_num);

}  // namespace KSVodoRoviv
