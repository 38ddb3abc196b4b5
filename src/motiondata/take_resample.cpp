/*
 * Changes the frame rate of takes, and brings a set of takes to one rate and one length.
 * ResampleFrames does the arithmetic and fills a separate record; the two other entry points run
 * it on entries of a WorkingSet and pass finished entries to InstallTake. Refusals travel as text:
 * an empty string is success, and the callers print the others. Installing comes last, so a
 * refusal finds the caller's records still untouched.
 */
#include "motiondata/take_resample.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "motiondata/frame_blend.h"
#include "motiondata/take_building.h"
#include "platform/console.h"

namespace KSVodoRoviv {

namespace {

constexpr double kFallbackFrequency = 1.0;  // Hz, for a target of 0 or below

// Frames 0 .. n - 1 of every part of from, then copies of its last frame up to
// length frames, for each part in parts; parts from lacks stay zero frames.
void Lengthen(const MotionData& from, const PartSet& parts, std::int32_t length, MotionData& out) {
  CopyFixedPart(out, from);
  out.frameCount = length;
  AllocateParts(out, parts, length);
  const std::int32_t n = from.frameCount;
  ForEachPartPair(out, from, [&](auto* dst, const auto* src) {
    if (dst == nullptr || src == nullptr) return;
    std::copy(src, src + n, dst);
    // For n = 3 and length = 5, frames 3 and 4 become copies of frame 2, timestamp included. An
    // empty take has no src[n - 1] to repeat, hence the test.
    if (n > 0) std::fill(dst + n, dst + length, src[n - 1]);
  });
}

}  // namespace

std::string ResampleFrames(MotionDataState& state, const MotionData& md, double target,
                           MotionData& work) {
  ProgressScope progress(state, ProgressSlot::FrequencyChange);

  const double f = target <= 0.0 ? kFallbackFrequency : target;
  if (!IsUsableFrequency(md.frequency)) return "the take's frequency is not a positive number";
  if (!std::isfinite(f)) return "the target frequency is not a finite number";
  const std::int64_t n = FrameCount(md);
  const double step = md.frequency / f;  // old frames per new frame
  // 101 frames at 100 Hz taken to 50 Hz give step 2 and 100 / 2 + 1 = 51 frames, the last of them
  // at old frame 100.
  const double newCount = std::trunc(static_cast<double>(n - 1) / step + 1.0);
  // Negated so that a NaN count, for which <= is false, is refused before the cast.
  if (!(newCount <= std::numeric_limits<std::int32_t>::max())) {
    return "the new frame count does not fit in 32 bits";
  }
  const auto count = static_cast<std::int32_t>(std::max(newCount, 0.0));

  CopyFixedPart(work, md);
  work.frequency = f;
  work.frameCount = count;
  AllocateParts(work, PartsOf(md), count);
  double position = 0.0;  // accumulated, not j * step
  for (std::int32_t j = 0; j < count; ++j, position += step) {
    progress.Set(position / static_cast<double>(n));
    // At step 0.4, new frame 3 sits at about 1.2: i0 = 1, i1 = 2, w = 0.2. On the last old frame
    // both indices are n - 1, so nothing past the array is read.
    const std::int64_t i0 = std::min(static_cast<std::int64_t>(position), n - 1);
    const std::int64_t i1 = std::min(i0 + 1, n - 1);
    const double w = position - static_cast<double>(i0);
    ForEachPartPair(work, md, [&](auto* dst, const auto* src) {
      if (src != nullptr) BlendFrames(src[i0], src[i1], w, BlendRule::ByPosition, dst[j]);
    });
  }
  return {};
}

void ResampleMotionData(MotionDataState& state, MotionData* md, double target,
                        std::string_view exportName) {
  WorkingSet work(1);
  const std::string refusal = ResampleFrames(state, *md, target, work[0]);
  if (!refusal.empty()) return platform::PrintError(exportName, refusal);
  InstallTake(*md, work[0]);
}

void ReshapeMotionSet(MotionDataState& state, MotionData* records, int count, double target,
                      std::string_view exportName) {
  if (count <= 0) return;
  WorkingSet work(static_cast<std::size_t>(count));
  std::int32_t longest = 0;
  PartSet parts{};
  for (int k = 0; k < count; ++k) {
    if (records[k].frequency != target) {
      const std::string refusal = ResampleFrames(state, records[k], target, work[k]);
      if (!refusal.empty()) {
        return platform::PrintError(exportName, "take " + std::to_string(k) + ": " + refusal);
      }
    } else if (!CopyMotionData(&work[k], &records[k])) {
      throw std::bad_alloc();
    }
    // Lengthen and the comparisons with longest read the field itself, so it must first hold what
    // FrameCount reports.
    work[k].frameCount = static_cast<std::int32_t>(FrameCount(work[k]));
    longest = std::max(longest, work[k].frameCount);
    const PartSet has = PartsOf(work[k]);
    for (int p = 0; p < kPartCount; ++p) parts[p] = parts[p] || has[p];
  }
  for (int k = 0; k < count; ++k) {
    if (work[k].frameCount == longest) continue;
    WorkingSet lengthened(1);
    Lengthen(work[k], parts, longest, lengthened[0]);
    InstallTake(work[k], lengthened[0]);
  }
  for (int k = 0; k < count; ++k) InstallTake(records[k], work[k]);
}

}  // namespace KSVodoRoviv
