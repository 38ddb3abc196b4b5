#pragma once

#include "kinovar/kinovar.h"

namespace KSVodoRoviv {

// How a frame between two old frames a (weight 0) and b (weight 1) is made.
// Rotations are slerped, continuous values blended linearly, and the support
// and contact fields of the body taken together from the nearer frame.
enum class BlendRule {
  // Frequency change: a tie at w = 0.5 goes to b; stored-only extras and
  // timestamps stay zero.
  ByPosition,
  // Interpolation between two keys: the tie goes to a; extras and timestamps
  // stay zero.
  BetweenKeys,
  // Time grid: the frame starts as a copy of b, extras are blended too and the
  // tie goes to a. The caller stamps the grid time.
  OnTimeGrid,
};

// out must not be a or b. Under ByPosition and BetweenKeys, out is expected to
// be a zero frame.
void BlendFrames(const BodyFrame& a, const BodyFrame& b, double w, BlendRule rule, BodyFrame& out);
void BlendFrames(const HandFrame& a, const HandFrame& b, double w, BlendRule rule, HandFrame& out);
void BlendFrames(const FaceFrame& a, const FaceFrame& b, double w, BlendRule rule, FaceFrame& out);

}  // namespace KSVodoRoviv
