#pragma once

#include <cstddef>
#include <string>

#include "export/bvh_export_state.h"
#include "kinovar/kinovar.h"

namespace KSVodoRoviv {

// One person's take as a BVH file: the joint tree, then a rest-pose line and
// one line per frame with the root position and every joint's Euler angles
// relative to its parent. path is in the system code page; ".bvh" is appended
// when missing. namingCode 1 picks Alternate naming (any other value System),
// rotationOrderCode 0..5 the Euler order (any other value keeps the last one).
// Progress and cancellation go through state.run. The file is written beside
// the target and takes its place when the export ends, also after a cancel.
// reason, when given, receives why a path was refused.
ExportOutcome WriteBvhFile(std::string path, const MotionData& take, int namingCode,
                           int rotationOrderCode, BvhExportState& state,
                           std::string* reason = nullptr);

// Progress after the line of frame i: whole hundredths of i / count, so the
// last frame line shows less than 1.0 and only the finish shows 1.0.
float BvhProgressAfterFrame(std::ptrdiff_t i, std::ptrdiff_t count);

// One MOTION line, without its line feed, into state.line. Quaternions are
// w, x, y, z in the take's axes; the root position is in metres.
void FormatBvhFrameLine(BvhExportState& state, const double rootPosition[3],
                        const double body[kBodyJointCount][4],
                        const double right[kHandJointCount][4],
                        const double left[kHandJointCount][4]);

}  // namespace KSVodoRoviv
