#pragma once

#include <string>
#include <string_view>

#include "kinovar/kinovar.h"
#include "motiondata/motion_data_state.h"

namespace KSVodoRoviv {

// Builds md at a new frame rate into work (an empty record): new frames sit
// at steps of md.frequency / target old frames from frame 0, each blended from
// the two old frames around it; every timestamp becomes 0. A target of 0 or
// below means 1 Hz. Returns the reason, leaving work empty, when the take
// cannot be resampled (its own frequency not positive and finite, or a frame
// count beyond 32 bits). Writes progress slot 0.
std::string ResampleFrames(MotionDataState& state, const MotionData& md, double target,
                           MotionData& work);

// ResampleFrames in place; a refusal prints one line under exportName and
// leaves md as it was.
void ResampleMotionData(MotionDataState& state, MotionData* md, double target,
                        std::string_view exportName);

// Resamples every take whose frequency is not exactly target, then lengthens
// the shorter ones to the longest by repeating their last frame; a take that
// lacks a part another take has gains it as zero frames. All or nothing: a
// take that cannot be resampled leaves every record as it was.
void ReshapeMotionSet(MotionDataState& state, MotionData* records, int count, double target,
                      std::string_view exportName);

}  // namespace KSVodoRoviv
