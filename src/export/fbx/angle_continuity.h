#pragma once

#include <cmath>

namespace KSVodoRoviv {

// How far an angle key may wind up, in degrees. Keys are floats, whose step
// doubles with every doubling of the value: within eight turns a key still
// holds its angle to about a ten-thousandth of a degree.
inline constexpr double kLargestWoundDegrees = 8 * 360.0;

// The angle in degrees that turns as `degrees` does and lies within half a
// turn of `previous`. Keys of an angle curve chosen so never step by more
// than 180 degrees: every key still makes the same turn, readers that
// interpolate between keys go the short way round, and none has to rewrite
// the step between two keys. A joint that keeps spinning one way would wind
// its keys up without end; past kLargestWoundDegrees its key steps back by
// whole turns to within half a turn of zero, the one place where keys step
// by more than half a turn.
inline double NearestTurnDegrees(double degrees, double previous) {
  if (!std::isfinite(degrees) || !std::isfinite(previous)) return degrees;
  const double nearest = degrees - 360.0 * std::round((degrees - previous) / 360.0);
  if (std::abs(nearest) <= kLargestWoundDegrees) return nearest;
  return degrees - 360.0 * std::round(degrees / 360.0);
}

}  // namespace KSVodoRoviv
