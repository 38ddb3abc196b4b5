#pragma once

#include <cmath>

namespace KSVodoRoviv {

// The angle in degrees that turns as `degrees` does and lies within half a
// turn of `previous`. Keys of an angle curve chosen so never step by more
// than 180 degrees: every key still makes the same turn, readers that
// interpolate between keys go the short way round, and none has to rewrite
// the step between two keys.
inline double NearestTurnDegrees(double degrees, double previous) {
  if (!std::isfinite(degrees) || !std::isfinite(previous)) return degrees;
  return degrees - 360.0 * std::round((degrees - previous) / 360.0);
}

}  // namespace KSVodoRoviv
