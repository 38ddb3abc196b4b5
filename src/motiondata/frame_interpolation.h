#pragma once

#include <cstdint>
#include <string_view>

#include "kinovar/kinovar.h"

namespace KSVodoRoviv {

// Frame numbers a and b are 8-bit counters that wrap after 255. From the two
// key frames of src (frame 0 and frame 1 of each present part) this makes a
// take of one frame for every number from a to b, both keys included: the keys
// are copied whole, the frames between blended (rotations slerped, values
// linear, support codes from the nearer key, extras and timestamps zero).
// dst gets the frame count and a new array for each part src has; its other
// pointers, reference positions and frequency stay, and arrays it held are
// not released (pass a record without frame arrays). A count below 2 (a ahead
// of b by 256 or more) or a source part with fewer than two frames leaves dst
// as it was, with one line under exportName.
void InterpolateFrames(const MotionData& src, MotionData* dst, std::uint32_t a, std::uint32_t b,
                       std::string_view exportName);

}  // namespace KSVodoRoviv
