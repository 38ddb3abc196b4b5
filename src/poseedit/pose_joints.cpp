#include "poseedit/pose_joints.h"

namespace KSVodoRoviv::poseedit {

namespace {

constexpr std::uint32_t kFingersPerHand = kHandJointCount - 1;

constexpr bool IsToe(int joint) {
  return joint == Index(Joint::RightToe) || joint == Index(Joint::LeftToe);
}

// A body joint's followers are the joints hanging below it. A turned leg leaves
// its toe pointing where it pointed; only a turn of the hips carries the toes.
constexpr Followers BodyFollowers(int turned) {
  Followers f;
  std::array<bool, kBodyJointCount> below{};
  // Parents precede their children, so one pass in slot order finds every descendant.
  for (int j = turned + 1; j < kBodyJointCount; ++j) {
    const int parent = kBodyParents[j];
    below[j] = parent == turned || (parent > turned && below[parent]);
  }
  for (int j = 0; j < kBodyJointCount; ++j) {
    f.body[j] = below[j] && (turned == Index(Joint::Hips) || !IsToe(j));
    f.accumulates = f.accumulates || f.body[j];
  }
  for (int s = 0; s < kHandSideCount; ++s) {
    const int wrist = Index(kHandSides[s].wrist);
    f.hands[s] = wrist == turned || below[wrist];
  }
  return f;
}

constexpr std::array<Followers, kBodyJointCount> BodyFollowerTable() {
  std::array<Followers, kBodyJointCount> table{};
  for (int j = 0; j < kBodyJointCount; ++j) table[j] = BodyFollowers(j);
  return table;
}

inline constexpr std::array<Followers, kBodyJointCount> kBodyFollowers = BodyFollowerTable();

// The rest of a finger: the joints that continue the chain from `index`.
constexpr Followers FingerFollowers(int index) {
  Followers f;
  f.lastFinger = index;
  while (f.lastFinger + 1 < kHandJointCount && kHandParents[f.lastFinger + 1] == f.lastFinger) {
    ++f.lastFinger;
  }
  f.accumulates = f.lastFinger > index;
  return f;
}

}  // namespace

PoseJoint ResolvePoseJoint(std::uint32_t number) {
  if (number < static_cast<std::uint32_t>(kBodyJointCount)) {
    return {PoseJoint::Kind::Body, static_cast<int>(number), 0};
  }
  for (int s = 0; s < kHandSideCount; ++s) {
    const std::uint32_t first = kHandSides[s].firstFingerNumber;
    if (number >= first && number < first + kFingersPerHand) {
      return {PoseJoint::Kind::Finger, static_cast<int>(number - first) + 1, s};
    }
  }
  return {};
}

Followers FollowersOf(const PoseJoint& joint) {
  switch (joint.kind) {
    case PoseJoint::Kind::Body:
      return kBodyFollowers[joint.index];
    case PoseJoint::Kind::Finger:
      return FingerFollowers(joint.index);
    case PoseJoint::Kind::None:
      break;
  }
  return {};
}

}  // namespace KSVodoRoviv::poseedit
