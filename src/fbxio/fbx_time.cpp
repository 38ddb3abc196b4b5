/*
 * Converts between seconds, integer ticks and frames, and looks up the frame rate of a time mode.
 * Frame conversions go through seconds, and a rate that is not positive, or is NaN, is replaced by
 * 30.
 */
#include "fbxio/fbx_time.h"

#include <cmath>

namespace KSVodoRoviv::fbx {

namespace {

constexpr double kFallbackRate = 30.0;
// Just under 2^63 (about 9.223e18), so a double within it can be cast to int64; it is about 199
// million seconds.
constexpr double kTickLimit = 9.2e18;
// Ticks that rounding put this little short of a frame still fall on it.
constexpr double kFrameSlack = 1e-6;

// The NTSC rates run 1000/1001 as fast as the round rates they are named for.
constexpr double Ntsc(double roundRate) { return roundRate * 1000.0 / 1001.0; }

struct ModeRate {
  TimeMode mode;
  double framesPerSecond;
};

constexpr ModeRate kModeRates[] = {
    {TimeMode::Frames120, 120.0},
    {TimeMode::Frames100, 100.0},
    {TimeMode::Frames60, 60.0},
    {TimeMode::Frames50, 50.0},
    {TimeMode::Frames48, 48.0},
    {TimeMode::Frames30, 30.0},
    {TimeMode::Frames30Drop, 30.0},
    {TimeMode::NtscDropFrame, Ntsc(30.0)},
    {TimeMode::NtscFullFrame, Ntsc(30.0)},
    {TimeMode::Pal, 25.0},
    {TimeMode::Frames24, 24.0},
    {TimeMode::Frames1000, 1000.0},
    {TimeMode::FilmFullFrame, Ntsc(24.0)},
    {TimeMode::Frames96, 96.0},
    {TimeMode::Frames72, 72.0},
    {TimeMode::Frames59_94, Ntsc(60.0)},
    {TimeMode::Frames119_88, Ntsc(120.0)},
};

}  // namespace

double FrameRateOf(int mode, double customRate) {
  if (static_cast<TimeMode>(mode) == TimeMode::Custom) {
    return std::isfinite(customRate) && customRate > 0.0 ? customRate : kFallbackRate;
  }
  for (const ModeRate& m : kModeRates) {
    if (m.mode == static_cast<TimeMode>(mode)) return m.framesPerSecond;
  }
  return kFallbackRate;
}

std::int64_t SecondsToTicks(double seconds) {
  const double ticks = std::round(seconds * static_cast<double>(kTicksPerSecond));
  // The negated comparison also catches NaN, which ends at the lower limit instead of reaching the
  // cast.
  if (!(ticks > -kTickLimit)) return static_cast<std::int64_t>(-kTickLimit);
  if (!(ticks < kTickLimit)) return static_cast<std::int64_t>(kTickLimit);
  return static_cast<std::int64_t>(ticks);
}

double TicksToSeconds(std::int64_t ticks) {
  return static_cast<double>(ticks) / static_cast<double>(kTicksPerSecond);
}

std::int64_t FrameToTicks(double frame, double rate) {
  if (!(rate > 0.0)) rate = kFallbackRate;
  return SecondsToTicks(frame / rate);
}

std::int64_t TicksToFrame(std::int64_t ticks, double rate) {
  if (!(rate > 0.0)) rate = kFallbackRate;
  // At 30000/1001 frames per second, frame 2 is tick 3082156277.2, stored as 3082156277. That
  // converts back to slightly under 2, which floor alone would make frame 1; the slack lifts it
  // over.
  const double frame = std::floor(TicksToSeconds(ticks) * rate + kFrameSlack);
  if (!(frame > -kTickLimit && frame < kTickLimit)) return 0;
  return static_cast<std::int64_t>(frame);
}

}  // namespace KSVodoRoviv::fbx
