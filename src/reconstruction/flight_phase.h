// Horizontal root velocity through flights, from the centre of mass before each take-off.
#pragma once

#include "kinovar/kinovar.h"

namespace KSVodoRoviv::reconstruction {

// Flies the root of every airborne frame of first .. last with the take-off velocity, keeps
// the take-off toe from sliding back while the body is fast, and stores the resulting
// horizontal root velocity (rootVelocity x and y) in the airborne frames. Nothing else of the
// record changes.
void CorrectFlightPhase(MotionData& md, int first, int last);

}  // namespace KSVodoRoviv::reconstruction
