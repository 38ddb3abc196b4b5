#include "motiondata/frame_interpolation.h"

#include <limits>

#include "motiondata/frame_blend.h"
#include "motiondata/take_building.h"
#include "platform/console.h"

namespace KSVodoRoviv {

namespace {

// Numbers from a to b counting forward with wrap-around after 255; equal
// numbers give both keys.
std::int64_t FramesBetween(std::uint32_t a, std::uint32_t b) {
  constexpr std::int64_t kCounterValues = 256;
  const auto d = static_cast<std::int32_t>(b - a);
  if (d > 0) return std::int64_t{d} + 1;
  if (d == 0) return 2;
  return std::int64_t{d} + kCounterValues + 1;
}

}  // namespace

void InterpolateFrames(const MotionData& src, MotionData* dst, std::uint32_t a, std::uint32_t b,
                       std::string_view exportName) {
  const std::int64_t n = FramesBetween(a, b);
  if (n < 2) {
    return platform::PrintError(
        exportName,
        "frame " + std::to_string(a) + " lies 256 or more frames after frame " + std::to_string(b));
  }
  if (n > std::numeric_limits<std::int32_t>::max()) {
    return platform::PrintError(exportName, "the frame count does not fit in 32 bits");
  }
  if (HasAnyPart(src) && src.frameCount < 2) {
    return platform::PrintError(exportName, "the source needs two key frames");
  }
  WorkingSet work(1);
  AllocateParts(work[0], PartsOf(src), n);
  ForEachPartPair(work[0], src, [&](auto* out, const auto* keys) {
    if (keys == nullptr) return;
    out[0] = keys[0];
    out[n - 1] = keys[1];
    for (std::int64_t i = 1; i < n - 1; ++i) {
      const double t = static_cast<double>(i) / static_cast<double>(n - 1);
      BlendFrames(keys[0], keys[1], t, BlendRule::BetweenKeys, out[i]);
    }
  });
  // dst keeps its fixed part and holds exactly the parts built, so that no
  // array is shorter than the new frame count; its old arrays go, as a
  // loader's destination's do (src's were read already when dst is src).
  CopyFixedPart(work[0], *dst);
  work[0].frameCount = static_cast<std::int32_t>(n);
  InstallTake(*dst, work[0]);
}

}  // namespace KSVodoRoviv
