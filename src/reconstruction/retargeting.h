// Re-expressing a take's limb rotations for another skeleton.
#pragma once

#include <cstdint>
#include <vector>

#include "kinovar/kinovar.h"
#include "math/quat.h"
#include "math/vec3.h"
#include "reconstruction/pose_arrays.h"

namespace KSVodoRoviv::reconstruction {

// A bone's rest frame: the rotation that turns the x axis onto the bone, and its three axes.
struct BoneFrame {
  Quat frame;
  Vec3 x, y, z;
};

// Frame of a bone vector; a zero-length bone gets the identity frame.
BoneFrame BoneDirectionFrame(const Vec3& bone);

// The correction c of one bone: a segment turned by q ⊗ conj(c) points the target bone where
// q pointed the motion bone, with the roll kept as close as the two rest frames allow. A bone
// of zero length on either skeleton gets the identity.
Quat BoneAlignRotation(const Vec3& targetBone, const Vec3& motionBone);

// Part switches of RetargetMotion.
struct RetargetParts {
  uint8_t legs;
  uint8_t arms;
  uint8_t hands;
};

// Turns the selected limb segments of every frame so that, rebuilt on the target skeleton,
// each bone keeps its world direction; then the record's reference skeletons become the
// targets (always, whatever the switches). Positions are left for the kinematics refresh.
void RetargetMotion(MotionData& md, const double targetBody[KINOVAR_BODY_JOINTS][3],
                    const double targetRight[KINOVAR_HAND_JOINTS][3],
                    const double targetLeft[KINOVAR_HAND_JOINTS][3], RetargetParts parts);

// What the trajectory correction reads of the take before retargeting: its hip height and,
// per frame, the joint positions and contact points a kinematics refresh gives it.
struct SourceTrajectory {
  double hipHeight = 0.0;
  std::vector<PosePoints> frames;
};

// The trajectory of a take as it stands. Empty without a body part.
SourceTrajectory RecordTrajectory(const MotionData& md);

// Rebuilds the root path of a retargeted take: root height scaled by the hip heights, frame 0
// at the reference root (x, y), and from frame to frame the point of the source that moved
// least moves by the scaled source displacement. Writes joint positions and contact points.
void CorrectRetargetedTrajectory(MotionData& md, const SourceTrajectory& source,
                                 const double referenceRoot[3]);

}  // namespace KSVodoRoviv::reconstruction
