#pragma once

#include <array>

namespace KSVodoRoviv {

inline constexpr int kBodyJointCount = 23;
inline constexpr int kBodyBoneCount = kBodyJointCount - 1;
inline constexpr int kHandJointCount = 20;
inline constexpr int kContactPointCount = 18;

// Body slots; every body array of the system uses this order.
enum class Joint : int {
  Hips,
  RightUpperLeg,
  RightLowerLeg,
  RightFoot,  // ankle
  RightToe,
  LeftUpperLeg,
  LeftLowerLeg,
  LeftFoot,  // ankle
  LeftToe,
  Spine,
  Spine1,
  Spine2,
  Spine3,
  Neck,
  Head,
  RightShoulder,
  RightUpperArm,
  RightLowerArm,
  RightHand,  // wrist; the same joint as hand slot 0 of the right hand
  LeftShoulder,
  LeftUpperArm,
  LeftLowerArm,
  LeftHand,  // wrist; the same joint as hand slot 0 of the left hand
};

// Hand slots, the same for both hands.
enum class HandJoint : int {
  Hand,  // wrist
  ThumbFinger,
  ThumbFinger1,
  ThumbFinger2,
  IndexFinger,
  IndexFinger1,
  IndexFinger2,
  IndexFinger3,
  MiddleFinger,
  MiddleFinger1,
  MiddleFinger2,
  MiddleFinger3,
  RingFinger,
  RingFinger1,
  RingFinger2,
  RingFinger3,
  PinkyFinger,
  PinkyFinger1,
  PinkyFinger2,
  PinkyFinger3,
};

constexpr int Index(Joint j) { return static_cast<int>(j); }
constexpr int Index(HandJoint j) { return static_cast<int>(j); }

// Parent slot of each slot, -1 for the root. Every parent slot is smaller
// than its child's, so a pass in increasing slot order meets parents first.
inline constexpr std::array<int, kBodyJointCount> kBodyParents = {
    -1, 0, 1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 12, 13, 12, 15, 16, 17, 12, 19, 20, 21};
inline constexpr std::array<int, kHandJointCount> kHandParents = {
    -1, 0, 1, 2, 0, 4, 5, 6, 0, 8, 9, 10, 0, 12, 13, 14, 0, 16, 17, 18};

constexpr Joint Parent(Joint j) { return static_cast<Joint>(kBodyParents[Index(j)]); }

// The foot contact points: per foot a toe group of four and an ankle group of
// five consecutive points.
struct ContactRange {
  int first = 0;
  int count = 0;
};

inline constexpr ContactRange kRightToeContacts{0, 4};
inline constexpr ContactRange kRightAnkleContacts{4, 5};
inline constexpr ContactRange kLeftToeContacts{9, 4};
inline constexpr ContactRange kLeftAnkleContacts{13, 5};
inline constexpr ContactRange kRightFootContacts{0, 9};
inline constexpr ContactRange kLeftFootContacts{9, 9};

}  // namespace KSVodoRoviv
