// The frame range a reconstruction step works on.
#pragma once

#include <algorithm>
#include <optional>

#include "kinovar/kinovar.h"
#include "motiondata/records.h"

namespace KSVodoRoviv::reconstruction {

// Frames first .. last inclusive, both inside the take.
struct StepRange {
  int first = 0;
  int last = 0;

  int size() const { return last - first + 1; }
};

// The caller's range clamped into the take; none when fewer than two frames remain.
inline std::optional<StepRange> ClampStepRange(const MotionData& md, int first, int last) {
  const StepRange range{std::max(first, 0), std::min(last, LastFrameIndex(md))};
  if (range.first >= range.last) return std::nullopt;
  return range;
}

// The clamped range of a step that works on the body; none without a body part.
inline std::optional<StepRange> BodyStepRange(const MotionData& md, int first, int last) {
  if (md.body == nullptr) return std::nullopt;
  return ClampStepRange(md, first, last);
}

// A stored root at x = y = 0 exactly marks a break in the take.
inline bool IsBreakFrame(const BodyFrame& frame) {
  return frame.jointPos[0][0] == 0.0 && frame.jointPos[0][1] == 0.0;
}

// Steps that turn frames into time need a usable frame rate.
inline bool HasUsableFrequency(const MotionData& md) { return md.frequency > 0.0; }

}  // namespace KSVodoRoviv::reconstruction
