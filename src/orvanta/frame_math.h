#pragma once

#include "math/mat_func.h"

// Rows of the calibrations: positions are 1 x 3 rows (x, y, z, metres, z up),
// quaternions 1 x 4 rows (w, x, y, z). A heading is a turn about z alone.
namespace KSVodoRoviv::orvanta {

inline constexpr int kPositionSize = 3;
inline constexpr int kQuaternionSize = 4;

// Elements of a position row.
enum Axis : int { kX = 0, kY = 1, kZ = 2 };

MatFunc IdentityQuaternionRow();
MatFunc ZeroPositionRow();
MatFunc PositionRow(const double* xyz);
MatFunc QuaternionRow(const double* wxyz);

// The turn about z by angle (radians).
MatFunc RotationAboutZ(double angle);

// The turn about z by the yaw of q's Z-Y-X decomposition plus yawOffset
// (radians); pitch and roll are dropped.
MatFunc HeadingQuaternion(const MatFunc& q, double yawOffset = 0.0);

// v turned by the unit quaternion q.
MatFunc TurnedBy(const MatFunc& v, const MatFunc& q);

// p expressed in the frame at origin with the given heading: the offset from
// the origin turned back by the heading.
MatFunc IntoFrame(const MatFunc& p, const MatFunc& origin, const MatFunc& heading);

// Every quaternion row q of rows becomes conj(c) (x) q.
MatFunc TurnedBackBy(const MatFunc& rows, const MatFunc& c);

// a (x) conj(b), both 1 x 4.
MatFunc TimesConjugateOf(const MatFunc& a, const MatFunc& b);

// Element i, or NaN when m does not hold it (a failed matrix operation), so
// that the failure shows in the finiteness checks instead of as a bad read.
double ElementOrNaN(const MatFunc& m, int i);

// True when m holds at least n elements and all of them are finite, so that
// its first n can be handed to a caller.
bool IsWritable(const MatFunc& m, int n);

}  // namespace KSVodoRoviv::orvanta
