#pragma once

#include <cstdint>

// FBX time: integer ticks, and the time modes that name frame rates.
namespace KSVodoRoviv::fbx {

inline constexpr std::int64_t kTicksPerSecond = 46186158000;

// Time modes as files and the global settings store them.
enum class TimeMode : int {
  Default = 0,
  Frames120 = 1,
  Frames100 = 2,
  Frames60 = 3,
  Frames50 = 4,
  Frames48 = 5,
  Frames30 = 6,
  Frames30Drop = 7,
  NtscDropFrame = 8,
  NtscFullFrame = 9,
  Pal = 10,
  Frames24 = 11,
  Frames1000 = 12,
  FilmFullFrame = 13,
  Custom = 14,
  Frames96 = 15,
  Frames72 = 16,
  Frames59_94 = 17,
  Frames119_88 = 18,
};

// Frames per second of a mode; Custom uses `customRate`. Unknown modes and
// a custom rate that is not positive and finite give 30.
double FrameRateOf(int mode, double customRate = 0.0);

// Ticks of a time in seconds, rounded to the nearest tick and clamped to the
// representable range.
std::int64_t SecondsToTicks(double seconds);
double TicksToSeconds(std::int64_t ticks);

// The tick of a frame at a rate, and the frame a tick falls on (rounded down,
// with a little slack for ticks that rounding put just before a frame).
std::int64_t FrameToTicks(double frame, double rate);
std::int64_t TicksToFrame(std::int64_t ticks, double rate);

}  // namespace KSVodoRoviv::fbx
