// Horizontal centre of mass of a body pose.
#pragma once

#include "kinovar/kinovar.h"

namespace KSVodoRoviv::reconstruction {

// A horizontal point or displacement, metres.
struct Planar {
  double x = 0.0;
  double y = 0.0;
};

inline Planar operator-(const Planar& a, const Planar& b) { return {a.x - b.x, a.y - b.y}; }
inline Planar operator+(const Planar& a, const Planar& b) { return {a.x + b.x, a.y + b.y}; }
inline Planar operator*(const Planar& a, double s) { return {a.x * s, a.y * s}; }

inline Planar HorizontalOf(const double p[3]) { return {p[0], p[1]}; }

// x and y of the segment-mass weighted joint sum; the weights add up to 100.
Planar HorizontalCentreOfMass(const double jointPos[KINOVAR_BODY_JOINTS][3]);

}  // namespace KSVodoRoviv::reconstruction
