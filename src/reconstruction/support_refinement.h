// Automatic refinement of the support codes from the motion itself.
#pragma once

#include "kinovar/kinovar.h"

namespace KSVodoRoviv::reconstruction {

// Rewrites supportCode of every frame of first .. last (clamped) from the centre of mass,
// the leg angles, the foot paths and the contact values, and sets supportSubCode to
// both feet where it finds double support. Needs a body part.
void RefineSupportPhase(MotionData& md, int first, int last);

}  // namespace KSVodoRoviv::reconstruction
