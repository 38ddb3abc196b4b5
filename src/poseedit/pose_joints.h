// The joints a pose edit addresses, and which joints follow a turned one.
#pragma once

#include <array>
#include <cstdint>

#include "math/skeleton_tables.h"

namespace KSVodoRoviv::poseedit {

// Joint numbers of the pose edits: 0..22 the body joints, 23..41 the right-hand
// and 42..60 the left-hand finger joints (hand indices 1..19). The wrists have
// no number of their own: hand index 0 is turned through body joint 18 or 22.
inline constexpr std::uint32_t kPoseJointCount = 61;

// Edit modes; any other value changes no orientation.
enum class PoseEditMode : std::uint32_t { TurnAlone = 0, TurnWithFollowers = 1 };

constexpr bool IsMode(std::uint32_t mode, PoseEditMode m) {
  return mode == static_cast<std::uint32_t>(m);
}

inline constexpr int kHandSideCount = 2;

// One hand of the pose: its wrist on the body and where its finger numbers start.
struct HandSide {
  Joint wrist;
  std::uint32_t firstFingerNumber;  // the joint number of hand index 1
};

inline constexpr HandSide kHandSides[kHandSideCount] = {
    {Joint::RightHand, 23},
    {Joint::LeftHand, 42},
};

// What one joint number addresses.
struct PoseJoint {
  enum class Kind { None, Body, Finger };
  Kind kind = Kind::None;
  int index = 0;  // body joint, or hand index 1..19 of a finger joint
  int side = 0;   // kHandSides entry of a finger joint
};

PoseJoint ResolvePoseJoint(std::uint32_t number);

// The joints recomposed when a joint turns with its followers.
struct Followers {
  std::array<bool, kBodyJointCount> body{};  // recomposed in increasing joint number
  std::array<bool, kHandSideCount> hands{};  // whole hands, wrist first
  int lastFinger = 0;  // a finger joint's followers: hand indices index+1 .. lastFinger
  // Whether single-frame edits in mode 1 keep this joint's angles between calls;
  // joints that carry no other joint of their own table take them from the pose.
  bool accumulates = false;
};

Followers FollowersOf(const PoseJoint& joint);

}  // namespace KSVodoRoviv::poseedit
