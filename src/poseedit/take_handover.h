// Handing a finished working take to the caller's destination record.
#pragma once

#include "kinovar/kinovar.h"

namespace KSVodoRoviv::poseedit {

// The destination takes the working take's fixed part and frame arrays, and the
// working take is left without arrays. The destination's former arrays are
// released, except any it shares with `source` (a destination copied by value
// from the source): those are the source's.
void HandOver(MotionData& work, MotionData& destination, const MotionData& source);

}  // namespace KSVodoRoviv::poseedit
