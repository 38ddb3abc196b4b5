// The orientations of one frame, and the routine that turns a joint and carries
// the joints that follow it.
#pragma once

#include <cstddef>

#include "kinovar/kinovar.h"
#include "math/quat.h"
#include "poseedit/pose_joints.h"

namespace KSVodoRoviv::poseedit {

// Global orientations of the body segments and of each hand the take has.
struct FramePose {
  Quat body[kBodyJointCount];
  Quat hands[kHandSideCount][kHandJointCount];
  bool hasHand[kHandSideCount] = {false, false};
};

// The hand track of a kHandSides entry; null when the take has none.
HandFrame* HandTrack(MotionData& take, int side);
const HandFrame* HandTrack(const MotionData& take, int side);

// The frame's orientations at unit length; a zero quaternion stays zero.
FramePose ReadNormalisedPose(const MotionData& take, std::ptrdiff_t frame);

// False for numbers 61 and above and for the finger joints of an absent hand.
bool NamesOrientation(const FramePose& pose, const PoseJoint& joint);

// The joint's orientation; the joint must name one.
Quat& OrientationOf(FramePose& pose, const PoseJoint& joint);
const Quat& OrientationOf(const FramePose& pose, const PoseJoint& joint);

// Gives the joint the orientation q, as it is. With followers, each joint that
// follows it is recomposed so that it keeps the rotation relative to its parent
// that it had in `pose` before the call (a hand's first finger joints relative
// to the hand's own wrist orientation, which then becomes a copy of the body's).
// Local rotations are carried as quaternions: Euler angles would lose them at 90
// degrees of pitch. Zero orientations read as the identity.
void SetJointOrientation(FramePose& pose, const PoseJoint& joint, const Quat& q,
                         bool withFollowers);

// Writes the joint's orientation and, with followers, theirs into the frame;
// everything else in the frame stays as it is stored.
void WriteOrientations(MotionData& take, std::ptrdiff_t frame, const FramePose& pose,
                       const PoseJoint& joint, bool withFollowers);

// The stored orientation the joint names in a frame; null when it names none.
double* StoredOrientation(MotionData& take, std::ptrdiff_t frame, const PoseJoint& joint);

// Every body and hand orientation of the take at unit length, in place.
void NormaliseOrientations(MotionData& take);

// The same for one frame of the take.
void NormaliseFrameOrientations(MotionData& take, std::ptrdiff_t frame);

}  // namespace KSVodoRoviv::poseedit
