/*
 * Turns a joint in a working copy of one frame's orientations and stores the outcome in the take.
 * Reading normalises the copy; setting an orientation first records how each follower sits
 * relative to its parent, then rebuilds the followers from the parent outward; writing touches
 * only the joint and its followers. The rebuilding loops run in rising index order and so need
 * every following joint's parent to have a lower index than the joint. The pose and the take
 * handed to the writer must belong together, since both decide which hands exist.
 */
#include "poseedit/frame_pose.h"

#include "math/array_routines.h"
#include "motiondata/records.h"

namespace KSVodoRoviv::poseedit {

namespace {

// The child's rotation seen from its parent.
Quat LocalRotation(const Quat& parent, const Quat& child) {
  // For unit quaternions the conjugate is the inverse, so multiplying the parent by this result
  // gives the child back. That is why both are brought to unit length first.
  return Multiply(Conjugate(NormalizedOrIdentity(parent)), NormalizedOrIdentity(child));
}

// Entries are filled only for joints that follow the turned one; the rest are not to be read.
struct LocalRotations {
  Quat body[kBodyJointCount];
  Quat hands[kHandSideCount][kHandJointCount];
};

bool CarriesHand(const Followers& followers, const FramePose& pose, int side) {
  return followers.hands[side] && pose.hasHand[side];
}

LocalRotations TakeLocalRotations(const FramePose& pose, const PoseJoint& joint,
                                  const Followers& followers) {
  LocalRotations local;
  for (int j = 0; j < kBodyJointCount; ++j) {
    // A joint marked as a follower must have a valid parent index, as it is used here unchecked.
    if (followers.body[j]) local.body[j] = LocalRotation(pose.body[kBodyParents[j]], pose.body[j]);
  }
  for (int s = 0; s < kHandSideCount; ++s) {
    if (!CarriesHand(followers, pose, s)) continue;
    // Entry 0 is the hand's wrist, which has no parent within the hand and is later copied from
    // the body.
    for (int h = 1; h < kHandJointCount; ++h) {
      local.hands[s][h] = LocalRotation(pose.hands[s][kHandParents[h]], pose.hands[s][h]);
    }
  }
  if (joint.kind == PoseJoint::Kind::Finger) {
    const Quat* hand = pose.hands[joint.side];
    // Along a finger the parent is simply the index before. Turning joint 2 with last finger joint
    // 4 records 3 relative to 2 and 4 relative to 3; the last joint itself records nothing.
    for (int h = joint.index + 1; h <= followers.lastFinger; ++h) {
      local.hands[joint.side][h] = LocalRotation(hand[h - 1], hand[h]);
    }
  }
  return local;
}

void NormaliseAll(double (*quats)[4], int count) {
  for (int i = 0; i < count; ++i) NormalizeQuaternion(quats[i]);
}

}  // namespace

HandFrame* HandTrack(MotionData& take, int side) {
  return side == 0 ? take.rightHand : take.leftHand;
}

const HandFrame* HandTrack(const MotionData& take, int side) {
  return side == 0 ? take.rightHand : take.leftHand;
}

FramePose ReadNormalisedPose(const MotionData& take, std::ptrdiff_t frame) {
  FramePose pose;
  const BodyFrame& body = take.body[frame];
  for (int j = 0; j < kBodyJointCount; ++j)
    pose.body[j] = Normalized(LoadQuat(body.segmentQuat[j]));
  for (int s = 0; s < kHandSideCount; ++s) {
    const HandFrame* track = HandTrack(take, s);
    // Later code asks this flag before it touches the hand, whose orientations stay at their
    // defaults when there is no track.
    pose.hasHand[s] = track != nullptr;
    if (track == nullptr) continue;
    for (int h = 0; h < kHandJointCount; ++h) {
      pose.hands[s][h] = Normalized(LoadQuat(track[frame].jointQuat[h]));
    }
  }
  return pose;
}

bool NamesOrientation(const FramePose& pose, const PoseJoint& joint) {
  switch (joint.kind) {
    case PoseJoint::Kind::Body:
      return true;
    case PoseJoint::Kind::Finger:
      // Relies on the flag set when the pose was read, not on the take.
      return pose.hasHand[joint.side];
    case PoseJoint::Kind::None:
      break;
  }
  return false;
}

const Quat& OrientationOf(const FramePose& pose, const PoseJoint& joint) {
  return joint.kind == PoseJoint::Kind::Body ? pose.body[joint.index]
                                             : pose.hands[joint.side][joint.index];
}

Quat& OrientationOf(FramePose& pose, const PoseJoint& joint) {
  // Casting const away is sound because the pose passed in is itself not const; it lets both
  // overloads share one lookup.
  return const_cast<Quat&>(OrientationOf(static_cast<const FramePose&>(pose), joint));
}

void SetJointOrientation(FramePose& pose, const PoseJoint& joint, const Quat& q,
                         bool withFollowers) {
  if (!NamesOrientation(pose, joint)) return;
  // The other joints keep their global orientations, so their rotation relative to the turned
  // joint changes.
  if (!withFollowers) {
    OrientationOf(pose, joint) = q;
    return;
  }
  const Followers followers = FollowersOf(joint);
  // Must come before the joint is overwritten, or the old relation is lost. With turns about one
  // axis, a parent at 30 and a child at 50 degrees record 20; setting the parent to 90 then puts
  // the child at 110.
  const LocalRotations local = TakeLocalRotations(pose, joint, followers);
  OrientationOf(pose, joint) = q;
  for (int j = 0; j < kBodyJointCount; ++j) {
    // By the time a joint is reached, its parent already holds its new orientation.
    if (followers.body[j]) pose.body[j] = Multiply(pose.body[kBodyParents[j]], local.body[j]);
  }
  for (int s = 0; s < kHandSideCount; ++s) {
    if (!CarriesHand(followers, pose, s)) continue;
    Quat* hand = pose.hands[s];
    // Taken after the body loop, so that the fingers build on the wrist's new orientation.
    hand[0] = pose.body[Index(kHandSides[s].wrist)];
    for (int h = 1; h < kHandJointCount; ++h)
      hand[h] = Multiply(hand[kHandParents[h]], local.hands[s][h]);
  }
  if (joint.kind == PoseJoint::Kind::Finger) {
    Quat* hand = pose.hands[joint.side];
    for (int h = joint.index + 1; h <= followers.lastFinger; ++h) {
      // Uses the joint rebuilt one step earlier, which passes the turn on to the fingertip.
      hand[h] = Multiply(hand[h - 1], local.hands[joint.side][h]);
    }
  }
}

void WriteOrientations(MotionData& take, std::ptrdiff_t frame, const FramePose& pose,
                       const PoseJoint& joint, bool withFollowers) {
  if (!NamesOrientation(pose, joint)) return;
  // Not null here provided the pose was read from this take, because the test above has ruled out
  // an absent hand.
  double* stored = StoredOrientation(take, frame, joint);
  StoreQuat(OrientationOf(pose, joint), stored);
  if (!withFollowers) return;
  const Followers followers = FollowersOf(joint);
  BodyFrame& body = take.body[frame];
  for (int j = 0; j < kBodyJointCount; ++j) {
    // Joints that do not follow are skipped, so their stored values are not replaced by the
    // normalised copies.
    if (followers.body[j]) StoreQuat(pose.body[j], body.segmentQuat[j]);
  }
  for (int s = 0; s < kHandSideCount; ++s) {
    if (!CarriesHand(followers, pose, s)) continue;
    HandFrame& hand = HandTrack(take, s)[frame];
    // Starts at 0, unlike the rebuilding loop, because the hand's own wrist orientation has
    // changed too.
    for (int h = 0; h < kHandJointCount; ++h) StoreQuat(pose.hands[s][h], hand.jointQuat[h]);
  }
  if (joint.kind == PoseJoint::Kind::Finger) {
    HandFrame& hand = HandTrack(take, joint.side)[frame];
    for (int h = joint.index + 1; h <= followers.lastFinger; ++h) {
      StoreQuat(pose.hands[joint.side][h], hand.jointQuat[h]);
    }
  }
}

double* StoredOrientation(MotionData& take, std::ptrdiff_t frame, const PoseJoint& joint) {
  switch (joint.kind) {
    case PoseJoint::Kind::Body:
      return take.body[frame].segmentQuat[joint.index];
    case PoseJoint::Kind::Finger: {
      HandFrame* track = HandTrack(take, joint.side);
      // The track is tested before indexing, so an absent hand gives null and not an offset from
      // null.
      return track == nullptr ? nullptr : track[frame].jointQuat[joint.index];
    }
    case PoseJoint::Kind::None:
      break;
  }
  return nullptr;
}

void NormaliseOrientations(MotionData& take) {
  // A take without body frames is left alone entirely, its hands included.
  if (take.body == nullptr) return;
  const std::ptrdiff_t count = FrameCount(take);
  for (std::ptrdiff_t f = 0; f < count; ++f)
    NormaliseAll(take.body[f].segmentQuat, kBodyJointCount);
  for (int s = 0; s < kHandSideCount; ++s) {
    HandFrame* track = HandTrack(take, s);
    if (track == nullptr) continue;
    // Hand tracks are walked with the take's frame count, so each must hold as many frames as the
    // body.
    for (std::ptrdiff_t f = 0; f < count; ++f) NormaliseAll(track[f].jointQuat, kHandJointCount);
  }
}

void NormaliseFrameOrientations(MotionData& take, std::ptrdiff_t frame) {
  // Neither the body pointer nor the frame number is checked here, so the caller must pass a frame
  // that exists.
  NormaliseAll(take.body[frame].segmentQuat, kBodyJointCount);
  for (int s = 0; s < kHandSideCount; ++s) {
    HandFrame* track = HandTrack(take, s);
    if (track != nullptr) NormaliseAll(track[frame].jointQuat, kHandJointCount);
  }
}

}  // namespace KSVodoRoviv::poseedit
