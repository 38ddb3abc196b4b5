#pragma once

#include <span>
#include <string_view>

#include "kinovar/kinovar.h"

namespace KSVodoRoviv {

// Puts a loaded take on an even time grid of 1000 / frequency milliseconds
// from its first timestamp: each grid frame is blended from the two recorded
// frames around its time and stamped with it. Timestamps are those of the
// first present part. A take without parts or frames, or whose first stamp is
// 0 (made from frame positions, or recorded without times), stays as it is.
// A take that cannot be put on a grid (frequency not positive, timestamps
// running backwards, or a grid far larger than the take) stays as stored,
// with one line under exportName.
void ResampleToFrameRate(MotionData& md, std::string_view exportName);

// The same for the persons of one file, with the step and frequency of
// record 0 for all; each grid starts at its own first timestamp. The first
// record without parts, or whose first stamp is 0, ends the pass.
void ResampleAllToFrameRate(std::span<MotionData> records, std::string_view exportName);

}  // namespace KSVodoRoviv
