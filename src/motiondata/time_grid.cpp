/*
 * Replaces takes with versions resampled to evenly spaced times. PlanGrid decides whether a record
 * gets a grid and of how many frames, Build fills a working copy for those that do, and
 * InstallTake then puts the copies in place. Size limits are checked before the first Build, so a
 * pass refused for size changes no record. Entry p of grids and of work belongs to records[p]
 * throughout.
 */
#include "motiondata/time_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "motiondata/frame_blend.h"
#include "motiondata/take_building.h"
#include "platform/console.h"

namespace KSVodoRoviv {

namespace {

constexpr double kMillisecondsPerSecond = 1000.0;
// A grid may hold at most this many frames per stored frame, plus a margin:
// a few wild timestamps in a small file must not demand billions of frames.
constexpr std::int64_t kGridFramesPerStoredFrame = 16;
constexpr std::int64_t kGridFramesMargin = 65536;

// Needs a take with at least one part and k below its frame count: face is read without a null
// test, as the only part left. One part's stamps serve all parts, so a grid frame blends the same
// two stored frames in every part.
std::uint32_t ReferenceStamp(const MotionData& md, std::int64_t k) {
  if (md.body != nullptr) return md.body[k].timestamp;
  if (md.rightHand != nullptr) return md.rightHand[k].timestamp;
  if (md.leftHand != nullptr) return md.leftHand[k].timestamp;
  return md.face[k].timestamp;
}

// Grid times are stored as 32-bit stamps, modulo 2^32.
std::uint32_t GridStamp(double time) {
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(std::trunc(time)));
}

// LeaveAlone skips one record and the pass goes on; Stop ends the pass at this record, while those
// planned before it are still resampled.
enum class Plan { Resample, LeaveAlone, Stop };

struct Grid {
  Plan plan = Plan::LeaveAlone;
  std::int64_t frames = 0;
  std::string problem;  // why a take with times is not put on a grid
};

Grid PlanGrid(const MotionData& md, double step) {
  if (!HasAnyPart(md)) return {Plan::Stop, 0, {}};
  const std::int64_t n = FrameCount(md);
  if (n == 0) return {};
  const std::uint32_t first = ReferenceStamp(md, 0);
  if (first == 0) return {Plan::Stop, 0, {}};
  // The span is taken modulo 2^32 and read as signed.
  const auto span = static_cast<std::int32_t>(ReferenceStamp(md, n - 1) - first);
  // Far beyond any grid that is built; keeps the count a valid integer.
  constexpr double kUnbuildable = 9.0e18;
  // At 100 Hz the step is 10 ms: a span of 95 gives ceil(9.5) + 1 = 11 frames, and so does a span
  // of 100.
  const double frames = std::min(std::trunc(std::ceil(span / step)) + 1.0, kUnbuildable);
  if (frames < 1.0) {
    return {Plan::LeaveAlone, 0, "its timestamps run backwards; its frames are kept as stored"};
  }
  return {Plan::Resample, static_cast<std::int64_t>(frames), {}};
}

void Build(const MotionData& md, std::int64_t frames, double step, double frequency,
           MotionData& work) {
  const std::int64_t n = FrameCount(md);
  CopyFixedPart(work, md);
  work.frequency = frequency;
  work.frameCount = static_cast<std::int32_t>(frames);
  AllocateParts(work, PartsOf(md), frames);
  ForEachPartPair(work, md, [&](auto* dst, const auto* src) {
    if (src == nullptr) return;
    dst[0] = src[0];
    // With rising stamps, a span of 95 and step 10, the loop below fills frames 1 to 9, since grid
    // time 100 lies after the last stored frame; frame 10 keeps this copy and its recorded stamp.
    // At a span of 100 the loop overwrites it.
    dst[frames - 1] = src[n - 1];
  });

  const double first = ReferenceStamp(md, 0);
  double gridTime = first + step;  // accumulated, not j * step
  double previousTime = first;
  std::int64_t j = 1;
  for (std::int64_t k = 1; k < n && j < frames; ++k) {
    const double time = ReferenceStamp(md, k);
    // Every grid time in [gridTime, time] is blended from frames k - 1 and k;
    // previousTime always lies below gridTime, so the weight is defined.
    for (; time >= gridTime && j < frames; gridTime += step, ++j) {
      // Stored frames at 1000 and 1025 with grid times 1010 and 1020 between them give weights 0.4
      // and 0.8 from the same pair.
      const double w = (gridTime - previousTime) / (time - previousTime);
      const std::uint32_t stamp = GridStamp(gridTime);
      ForEachPartPair(work, md, [&](auto* dst, const auto* src) {
        if (src == nullptr) return;
        BlendFrames(src[k - 1], src[k], w, BlendRule::OnTimeGrid, dst[j]);
        dst[j].timestamp = stamp;
      });
    }
    previousTime = time;
  }
}

std::optional<double> GridStep(double frequency) {
  if (!std::isfinite(frequency) || frequency <= 0.0) return std::nullopt;
  return kMillisecondsPerSecond / frequency;
}

bool GridTooLarge(std::int64_t gridFrames, std::int64_t storedFrames) {
  return gridFrames > kGridFramesPerStoredFrame * storedFrames + kGridFramesMargin;
}

std::string TooLargeText(std::int64_t gridFrames, std::int64_t storedFrames) {
  return "its timestamps would spread " + std::to_string(storedFrames) + " frames over " +
         std::to_string(gridFrames) + " grid frames; its frames are kept as stored";
}

}  // namespace

void ResampleToFrameRate(MotionData& md, std::string_view exportName) {
  ResampleAllToFrameRate(std::span(&md, 1), exportName);
}

void ResampleAllToFrameRate(std::span<MotionData> records, std::string_view exportName) {
  if (records.empty()) return;
  const std::optional<double> step = GridStep(records[0].frequency);
  if (!step) {
    const MotionData& md = records[0];
    if (HasAnyPart(md) && FrameCount(md) > 0 && ReferenceStamp(md, 0) != 0) {
      platform::PrintError(exportName,
                           "the take's frequency is not positive; its frames are kept as stored");
    }
    return;
  }
  std::vector<Grid> grids;
  std::int64_t gridFrames = 0;
  std::int64_t storedFrames = 0;
  for (const MotionData& md : records) {
    Grid grid = PlanGrid(md, *step);
    if (grid.plan == Plan::Stop) break;
    if (!grid.problem.empty()) platform::PrintError(exportName, grid.problem);
    if (grid.plan == Plan::Resample) {
      // Tested before the sum: a planned count can reach 9e18, and two of those would overflow
      // gridFrames. Build also relies on it when it casts the count to 32 bits.
      if (grid.frames > std::numeric_limits<std::int32_t>::max()) {
        return platform::PrintError(exportName, TooLargeText(grid.frames, FrameCount(md)));
      }
      gridFrames += grid.frames;
      storedFrames += FrameCount(md);
    }
    grids.push_back(std::move(grid));
  }
  // The limit applies to the resampled records together: 100 stored frames allow 16 * 100 + 65536
  // = 67136 grid frames, and one more refuses the whole pass.
  if (GridTooLarge(gridFrames, storedFrames)) {
    return platform::PrintError(exportName, TooLargeText(gridFrames, storedFrames));
  }
  WorkingSet work(grids.size());
  for (std::size_t p = 0; p < grids.size(); ++p) {
    if (grids[p].plan == Plan::Resample) {
      Build(records[p], grids[p].frames, *step, records[0].frequency, work[p]);
    }
  }
  for (std::size_t p = 0; p < grids.size(); ++p) {
    if (grids[p].plan == Plan::Resample) InstallTake(records[p], work[p]);
  }
}

}  // namespace KSVodoRoviv
