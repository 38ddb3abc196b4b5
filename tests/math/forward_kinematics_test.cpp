/*
 * Tests how joint positions and foot contact points follow from a root position and segment
 * quaternions. SkeletonGeometry turns the reference pose into bone vectors and contact offsets;
 * BodyForwardKinematics and BodyJointPositions apply these to one frame, and UpdateKinematics does
 * so for a range of frames in a MotionData, filling in the wrists as well. The Take fixture
 * supplies frames whose computed fields are zero, so a frame that was refreshed can be told from
 * one that was left alone.
 */
#include "math/forward_kinematics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "math/quat.h"
#include "math/reference_pose.h"
#include "math/rotation.h"

namespace KSVodoRoviv {
namespace {

using testing::kReferencePose;

constexpr double kTol = 1e-12;

void SetIdentity(double quats[23][4]) {
  for (int j = 0; j < 23; ++j) StoreQuat(kIdentityQuat, quats[j]);
}

TEST(SkeletonGeometry, BonesContactPointsAndOffsets) {
  const SkeletonGeometry g(kReferencePose);
  // The root has no bone, so the bone that ends at joint j is stored at j - 1.
  EXPECT_NEAR(g.boneVectors[Index(Joint::RightToe) - 1][0], 0.20, kTol);
  EXPECT_NEAR(g.boneVectors[Index(Joint::RightToe) - 1][2], -0.06, kTol);
  // The toe is 0.2 m ahead of the ankle: d = 0.03.
  EXPECT_NEAR(g.contactPoints[0][0], 0.20 + 0.03, kTol);
  EXPECT_NEAR(g.contactPoints[0][1], -0.10, kTol);
  // Points 0 to 8 belong to the right foot at y = -0.10 and 9 to 17 to the left at y = 0.10. Point
  // 17 repeats the sideways step of point 8.
  EXPECT_NEAR(g.contactPoints[8][1], -0.10 - 0.03, kTol);
  EXPECT_NEAR(g.contactPoints[17][1], 0.10 - 0.03, kTol);
  EXPECT_NEAR(g.contactPoints[12][0], 0.20, kTol);
  for (int k = 0; k < 18; ++k) {
    EXPECT_EQ(g.contactPoints[k][2], 0.0);
    EXPECT_EQ(g.contactIndex[k], k);
    // An offset is the contact point minus its ankle. The points lie on the floor at z = 0 and the
    // ankle 0.08 above it, which gives -0.08.
    EXPECT_NEAR(g.contactOffsets[k][2], -0.08, kTol);  // minus the ankle height
  }
  EXPECT_NEAR(g.contactOffsets[3][0], 0.20, kTol);  // toe point, carried by the right ankle
  EXPECT_EQ(std::memcmp(g.refPos, kReferencePose, sizeof g.refPos), 0);
}

TEST(SkeletonGeometry, AToeAboveTheAnkleCollapsesTheCrosses) {
  double pose[23][3];
  std::memcpy(pose, kReferencePose, sizeof pose);
  // With the toe at the ankle's x and y the foot has no horizontal length, so d becomes zero and
  // points 4 to 8 take the ankle's x.
  pose[Index(Joint::RightToe)][0] = pose[Index(Joint::RightFoot)][0];
  pose[Index(Joint::RightToe)][1] = pose[Index(Joint::RightFoot)][1];
  const SkeletonGeometry g(pose);
  for (int k = 4; k < 9; ++k) EXPECT_EQ(g.contactPoints[k][0], pose[3][0]);
}

TEST(ForwardKinematics, IdentityPoseGivesTheReferencePose) {
  const SkeletonGeometry g(kReferencePose);
  double quats[23][4], pos[23][3], contacts[18][3];
  SetIdentity(quats);
  BodyForwardKinematics(g, kReferencePose[0], quats, pos, contacts);
  for (int j = 0; j < 23; ++j) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(pos[j][c], kReferencePose[j][c], kTol);
  }
  for (int k = 0; k < 18; ++k) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(contacts[k][c], g.contactPoints[k][c], kTol);
  }
}

TEST(ForwardKinematics, AnAnkleTurnMovesOnlyTheToeAndThatFootsContacts) {
  const SkeletonGeometry g(kReferencePose);
  double quats[23][4], pos[23][3], contacts[18][3];
  SetIdentity(quats);
  const double root[3] = {0.5, -0.25, 1.0};
  const Quat turn = AxisRotationY(-0.7);
  StoreQuat(turn, quats[Index(Joint::RightFoot)]);
  // The toe quaternion moves no bone.
  StoreQuat(AxisRotationZ(1.3), quats[Index(Joint::RightToe)]);
  BodyForwardKinematics(g, root, quats, pos, contacts);
  // Moving the root only translates the body, so joints that the ankle does not carry are expected
  // at their reference position plus this shift.
  const Vec3 shift = LoadVec3(root) - LoadVec3(kReferencePose[0]);
  for (int j = 0; j < 23; ++j) {
    if (j == Index(Joint::RightToe)) continue;
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(pos[j][c], kReferencePose[j][c] + (&shift.x)[c], kTol) << j;
  }
  const Vec3 ankle = LoadVec3(pos[Index(Joint::RightFoot)]);
  const Vec3 toe = ankle + Rotate(turn, LoadVec3(kReferencePose[4]) - LoadVec3(kReferencePose[3]));
  EXPECT_NEAR(pos[4][0], toe.x, kTol);
  EXPECT_NEAR(pos[4][2], toe.z, kTol);
  for (int k = 0; k < 9; ++k) {
    // The ankle's quaternion alone carries all nine contact points of the foot; the turn given to
    // the toe above must not show here.
    const Vec3 expected = ankle + Rotate(turn, LoadVec3(g.contactOffsets[k]));
    EXPECT_NEAR(contacts[k][0], expected.x, kTol);
    EXPECT_NEAR(contacts[k][2], expected.z, kTol);
  }
  // The root height of 1.0 equals that of the reference pose, so the unturned foot keeps its
  // contacts at z = 0.
  for (int k = 9; k < 18; ++k) EXPECT_NEAR(contacts[k][2], 0.0, kTol);  // left foot flat
}

TEST(ForwardKinematics, TheRootSegmentTurnsTheWholeBodyAndLengthStretches) {
  const SkeletonGeometry g(kReferencePose);
  double quats[23][4], pos[23][3];
  SetIdentity(quats);
  const Quat yaw = AxisRotationZ(std::numbers::pi / 2);
  StoreQuat(yaw, quats[0]);
  BodyJointPositions(g, kReferencePose[0], quats, pos);
  // These joints follow the root's own quaternion, so each expected position is its reference
  // offset from the root, turned by the yaw.
  for (int j : {1, 5, 9}) {
    const Vec3 expected = LoadVec3(kReferencePose[0]) +
                          Rotate(yaw, LoadVec3(kReferencePose[j]) - LoadVec3(kReferencePose[0]));
    EXPECT_NEAR(pos[j][0], expected.x, kTol);
    EXPECT_NEAR(pos[j][1], expected.y, kTol);
  }
  // A quaternion of length 2 stretches its bones four times.
  SetIdentity(quats);
  StoreQuat({2, 0, 0, 0}, quats[Index(Joint::Neck)]);
  BodyJointPositions(g, kReferencePose[0], quats, pos);
  // The quaternion is applied without normalising, which scales a vector by the squared length: 2
  // * 2 = 4, so the 0.15 bone becomes 0.60.
  EXPECT_NEAR(pos[Index(Joint::Head)][2] - pos[Index(Joint::Neck)][2], 4 * 0.15, kTol);
}

TEST(ForwardKinematics, RootMayBeTheOutputBlock) {
  const SkeletonGeometry g(kReferencePose);
  double quats[23][4], pos[23][3], contacts[18][3];
  SetIdentity(quats);
  std::memset(pos, 0, sizeof pos);
  pos[0][0] = 3.0;
  // The root argument and the first output are the same memory, as when a frame is refreshed in
  // place, so the root must survive the writes. With the root at z = 0 the hand ends up at 0.5.
  BodyForwardKinematics(g, pos[0], quats, pos, contacts);
  EXPECT_EQ(pos[0][0], 3.0);
  EXPECT_NEAR(pos[Index(Joint::LeftHand)][0], 3.0, kTol);
  EXPECT_NEAR(pos[Index(Joint::LeftHand)][2], 0.5, kTol);
}

// A take of n frames with every joint position zeroed except the roots.
struct Take {
  std::vector<BodyFrame> body;
  std::vector<HandFrame> right, left;
  MotionData md{};
  // md keeps raw pointers into the three vectors, so a Take must not be copied, nor its vectors
  // resized, while md is in use. Without hands the hand pointers are null.
  Take(int n, bool hands)
      : body(static_cast<size_t>(n)), right(static_cast<size_t>(n)), left(static_cast<size_t>(n)) {
    std::memcpy(md.bodyRefPos, kReferencePose, sizeof md.bodyRefPos);
    md.frameCount = n;
    md.frequency = 60.0;
    md.body = body.data();
    md.rightHand = hands ? right.data() : nullptr;
    md.leftHand = hands ? left.data() : nullptr;
    for (int i = 0; i < n; ++i) {
      BodyFrame& f = body[static_cast<size_t>(i)];
      std::memset(&f, 0, sizeof f);
      SetIdentity(f.segmentQuat);
      // The x of the root is the frame number, so a mix-up between frames would show.
      f.jointPos[0][0] = i;
      f.jointPos[0][2] = 1.0;
    }
  }
  // The head height starts at zero and ends well above the root at 1.0 after a refresh, so a value
  // other than zero marks a frame that was computed.
  bool refreshed(int i) const {
    return body[static_cast<size_t>(i)].jointPos[Index(Joint::Head)][2] != 0.0;
  }
};

TEST(UpdateKinematics, RefreshesTheClampedRangeOnly) {
  Take take(4, true);
  // With four frames, -5 to 10 is clamped to 0 to 3.
  UpdateKinematics(&take.md, -5, 10);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(take.refreshed(i)) << i;
    EXPECT_EQ(take.body[static_cast<size_t>(i)].jointPos[0][0], i);  // the root stays as stored
    EXPECT_NEAR(take.right[static_cast<size_t>(i)].wristPos[1], -0.70, kTol);
    EXPECT_NEAR(take.left[static_cast<size_t>(i)].wristPos[1], 0.70, kTol);
    EXPECT_NEAR(take.body[static_cast<size_t>(i)].contactPoints[0][2], 0.0, kTol);
  }

  Take partial(6, true);
  UpdateKinematics(&partial.md, 2, 3);
  // Both ends of the range are included: 2 to 3 refreshes two frames.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(partial.refreshed(i), i == 2 || i == 3) << i;
  // Hands follow the same range as the body, so the wrist of frame 1 stays zero.
  EXPECT_EQ(partial.right[1].wristPos[1], 0.0);
}

TEST(UpdateKinematics, EmptyRangesOrNoBodyChangeNothing) {
  Take take(4, false);
  // Three empty ranges: a start after its end, an end before the first frame, and a start past the
  // last index, 3. The last must not be clamped back onto frame 3.
  UpdateKinematics(&take.md, 3, 2);
  UpdateKinematics(&take.md, 0, -1);
  UpdateKinematics(&take.md, 4, 10);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(take.refreshed(i));
  // One frame is refreshed on its own, in a longer take or as the whole take.
  UpdateKinematics(&take.md, 2, 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(take.refreshed(i), i == 2) << i;
  Take single(1, true);
  UpdateKinematics(&single.md, 0, 0);
  EXPECT_TRUE(single.refreshed(0));
  EXPECT_NEAR(single.right[0].wristPos[1], -0.70, kTol);
  Take bodiless(3, true);
  // The wrists are derived from the body, so without one the hand frames stay untouched.
  bodiless.md.body = nullptr;
  UpdateKinematics(&bodiless.md, 0, 2);
  EXPECT_EQ(bodiless.right[0].wristPos[1], 0.0);
  UpdateKinematics(nullptr, 0, 2);
  // A corrupt frame count clamps the range to nothing rather than wrapping.
  Take corrupt(4, true);
  // The smallest int32 is the hard case: subtracting 1 to find the last index would overflow.
  for (int count : {std::numeric_limits<int32_t>::min(), -1, 0}) {
    corrupt.md.frameCount = count;
    UpdateKinematics(&corrupt.md, 0, 3);
  }
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(corrupt.refreshed(i)) << i;
  // Without hands the body is still refreshed.
  UpdateKinematics(&take.md, 0, 3);
  // Frame 2 was already refreshed above, so frame 3 is the one that shows this call did its work.
  EXPECT_TRUE(take.refreshed(3));
}

}  // namespace
}  // namespace KSVodoRoviv
