#pragma once

#include <string>
#include <string_view>

#include "kinovar/kinovar.h"
#include "motiondata/motion_data_state.h"

namespace KSVodoRoviv {

// The savers write a version 4 file beside the target and put it in the
// target's place only when it is complete, so a failed save leaves the old
// file as it was. A failure prints one error line under exportName. Paths are
// in the system code page; ".md" or ".mdm" is appended when missing.
// Progress slot 4 ends at 1.0 in every case.

void SaveMotionFile(MotionDataState& state, const MotionData& md, std::string localPath,
                    std::string_view exportName);

// Every person is written with person 0's parts and frame count; a person
// that lacks one of those parts, or has fewer frames, refuses the save.
void SaveMotionFileMulti(MotionDataState& state, const MotionData* persons, int count,
                         std::string localPath, std::string_view exportName);

}  // namespace KSVodoRoviv
