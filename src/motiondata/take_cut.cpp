#include "motiondata/take_cut.h"

#include <algorithm>
#include <string>

#include "motiondata/take_building.h"
#include "platform/console.h"

namespace KSVodoRoviv {

namespace {

struct FrameRange {
  std::int64_t first;
  std::int64_t last;
};

// The clamping messages name the export that cuts a take for its caller.
FrameRange ClampRange(std::int64_t first, std::int64_t last, std::int64_t n) {
  const auto text = [](std::int64_t v) { return std::to_string(v); };
  if (first < 0) {
    first = 0;
    platform::PrintLine("Error(CutMD): start_num<0, start_num=" + text(first));
  } else if (first > n - 1) {
    first = n - 1;
    platform::PrintLine("Error(CutMD): start_num>=md.size, start_num=" + text(first) +
                        ", md.size=" + text(n));
  }
  if (last < 0) {
    last = n - 1;
    platform::PrintLine("Error(CutMD): end_num<0, end_num=" + text(last));
  } else if (last > n - 1) {
    last = n - 1;
    platform::PrintLine("Error(CutMD): end_num>=md.size, end_num=" + text(last) +
                        ", md.size=" + text(n));
  }
  if (first > last) {
    first = last;
    platform::PrintLine("Error(CutMD): start_num>=end_num, start_num=" + text(first) +
                        ", end_num=" + text(last));
  }
  return {first, last};
}

}  // namespace

void CutMotionData(MotionDataState& state, MotionData* md, int start_num, int end_num) {
  ProgressScope progress(state, ProgressSlot::Cut);
  const std::int64_t n = FrameCount(*md);
  const FrameRange range = ClampRange(start_num, end_num, n);
  if (n == 0) return;
  const std::int64_t kept = range.last - range.first + 1;
  WorkingSet work(1);
  CopyFixedPart(work[0], *md);
  work[0].frameCount = static_cast<std::int32_t>(kept);
  AllocateParts(work[0], PartsOf(*md), kept);
  // Frames are copied whole, a block of each part at a time; the progress of a
  // block's first frame is published before the block is copied.
  constexpr std::int64_t kFramesPerBlock = 1024;
  for (std::int64_t i = range.first; i <= range.last; i += kFramesPerBlock) {
    progress.Step(i, range.last + 1);
    const std::int64_t count = std::min(kFramesPerBlock, range.last + 1 - i);
    ForEachPartPair(work[0], *md, [&](auto* dst, const auto* src) {
      if (src != nullptr) std::copy_n(src + i, count, dst + (i - range.first));
    });
  }
  InstallTake(*md, work[0]);
}

}  // namespace KSVodoRoviv
