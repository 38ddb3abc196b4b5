#pragma once

#include "kinovar/kinovar.h"
#include "math/skeleton_geometry.h"

namespace KSVodoRoviv {

// Joint positions of one pose: pos[0] = root, and every other joint is its
// parent plus the parent segment's rotation applied to its reference bone.
// Quaternions are used as stored (a length s stretches bones by s^2); those of
// the toes, head and wrists move no bone. root may be pos[0] itself.
// Allocates nothing.
void BodyJointPositions(const SkeletonGeometry& geom, const double root[3],
                        const double quats[kBodyJointCount][4], double pos[kBodyJointCount][3]);

// The same, with the 18 contact points carried rigidly by the ankle segments.
void BodyForwardKinematics(const SkeletonGeometry& geom, const double root[3],
                           const double quats[kBodyJointCount][4], double pos[kBodyJointCount][3],
                           double contacts[kContactPointCount][3]);

// Recomputes joints 1 .. 22 and the contact points of frames first .. last
// (clamped into the take) from the stored roots and segment quaternions, and
// copies the wrists into present hand frames. Each frame stands alone, so a
// range of one frame is refreshed too. An empty range, a null record or a take
// without body part: nothing changes.
void UpdateKinematics(MotionData* md, int first, int last);

}  // namespace KSVodoRoviv
