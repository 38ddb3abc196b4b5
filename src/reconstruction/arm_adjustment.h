// Turning both arms for a model whose arms rest at another angle.
#pragma once

#include "kinovar/kinovar.h"

namespace KSVodoRoviv::reconstruction {

// Turns the arm segments of one frame about the body's horizontal axis across the hips'
// heading: the right arm by -rightAngle, the left by +leftAngle (radians), each weighted
// down smoothly as its upper arm turns away from hanging along the body.
void AdjustArmQuaternions(BodyFrame& frame, double rightAngle, double leftAngle);

// Both arms of every frame by the same angle, then a kinematics refresh of the whole take.
void AdjustArmsForModel(MotionData& md, double angle);

}  // namespace KSVodoRoviv::reconstruction
