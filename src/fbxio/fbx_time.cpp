#include "fbxio/fbx_time.h"

#include <cmath>

namespace KSVodoRoviv::fbx {

namespace {

constexpr double kFallbackRate = 30.0;
constexpr double kTickLimit = 9.2e18;

}  // namespace

double FrameRateOf(int mode, double customRate) {
  switch (static_cast<TimeMode>(mode)) {
    case TimeMode::Frames120:
      return 120.0;
    case TimeMode::Frames100:
      return 100.0;
    case TimeMode::Frames60:
      return 60.0;
    case TimeMode::Frames50:
      return 50.0;
    case TimeMode::Frames48:
      return 48.0;
    case TimeMode::Frames30:
    case TimeMode::Frames30Drop:
      return 30.0;
    case TimeMode::NtscDropFrame:
    case TimeMode::NtscFullFrame:
      return 30000.0 / 1001.0;
    case TimeMode::Pal:
      return 25.0;
    case TimeMode::Frames24:
      return 24.0;
    case TimeMode::Frames1000:
      return 1000.0;
    case TimeMode::FilmFullFrame:
      return 24000.0 / 1001.0;
    case TimeMode::Custom:
      return std::isfinite(customRate) && customRate > 0.0 ? customRate : kFallbackRate;
    case TimeMode::Frames96:
      return 96.0;
    case TimeMode::Frames72:
      return 72.0;
    case TimeMode::Frames59_94:
      return 60000.0 / 1001.0;
    case TimeMode::Frames119_88:
      return 120000.0 / 1001.0;
    default:
      return kFallbackRate;
  }
}

std::int64_t SecondsToTicks(double seconds) {
  const double ticks = std::round(seconds * static_cast<double>(kTicksPerSecond));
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
  const double frame = std::floor(TicksToSeconds(ticks) * rate + 1e-6);
  if (!(frame > -kTickLimit && frame < kTickLimit)) return 0;
  return static_cast<std::int64_t>(frame);
}

}  // namespace KSVodoRoviv::fbx
