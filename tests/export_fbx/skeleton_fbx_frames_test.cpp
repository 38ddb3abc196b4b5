// The key values of a person: Euler angles that rebuild every rotation, the
// rest record, and tracks that are absent.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "export/fbx/skeleton_fbx_export.h"
#include "export/walk_take.h"
#include "math/quat.h"
#include "math/rotation.h"

namespace KSVodoRoviv {
namespace {

// The file's axes from the take's and back: (w, x, y, z) <-> (w, -x, z, y).
Quat Swapped(const Quat& q) { return {q.w, -q.x, q.z, q.y}; }

Quat FromDegrees(double x, double y, double z) {
  return EulerToQuat({DegreesToRadians(x), DegreesToRadians(y), DegreesToRadians(z)},
                     EulerOrder::ZYX);
}

// The rotation that stored Z, Y, X degrees stand for.
Mat3 MatrixOfStored(const float zyx[3]) {
  return QuaternionMatrix(FromDegrees(zyx[2], zyx[1], zyx[0]));
}

double LargestDifference(const Mat3& a, const Mat3& b) {
  double d = 0.0;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(a.m[r][c] - b.m[r][c]));
  }
  return d;
}

struct OneFrame {
  OneFrame() {
    md.frequency = 60.0;
    md.frameCount = 1;
    md.body = &body;
    md.rightHand = &hands[0];
    md.leftHand = &hands[1];
    for (auto& q : body.segmentQuat) StoreQuat(kIdentityQuat, q);
    for (auto& hand : hands) {
      for (auto& q : hand.jointQuat) StoreQuat(kIdentityQuat, q);
    }
    md.bodyRefPos[0][0] = 0.125;
    md.bodyRefPos[0][1] = -0.5;
    md.bodyRefPos[0][2] = 0.9;
  }
  const SkeletonFrameRecord& Compute() {
    ComputeSkeletonFrames(state, md, 0, 0, {0.0f, 0.5f});
    EXPECT_EQ(state.frames.size(), 2u);
    return state.frames.back();
  }
  MotionData md{};
  BodyFrame body{};
  HandFrame hands[2]{};
  SkeletonFbxExportState state;
};

// Turns in the file's axes, at and around 90 degrees of pitch.
const Quat kTurns[] = {
    FromDegrees(20.0, 90.0, 30.0),    FromDegrees(-70.0, -90.0, 110.0),
    FromDegrees(0.0, 90.0, 0.0),      FromDegrees(10.0, 89.99, -40.0),
    FromDegrees(170.0, 45.0, -160.0), FromDegrees(5.0, -3.0, 179.9),
};

TEST(SkeletonFbxFrames, AnglesRebuildEveryRotationAlsoAtNinetyDegreesOfPitch) {
  for (const Quat& turn : kTurns) {
    OneFrame f;
    const Quat parent = FromDegrees(12.0, -35.0, 64.0);
    StoreQuat(Swapped(turn), f.body.segmentQuat[0]);  // Hips: absolute
    StoreQuat(Swapped(parent), f.body.segmentQuat[Index(Joint::Spine1)]);
    StoreQuat(Swapped(Multiply(parent, turn)), f.body.segmentQuat[Index(Joint::Spine2)]);
    StoreQuat(Swapped(parent), f.hands[1].jointQuat[Index(HandJoint::RingFinger1)]);
    StoreQuat(Swapped(Multiply(parent, turn)), f.hands[1].jointQuat[Index(HandJoint::RingFinger2)]);
    const SkeletonFrameRecord& r = f.Compute();
    const Mat3 expected = QuaternionMatrix(turn);
    EXPECT_LT(LargestDifference(MatrixOfStored(r.body[0]), expected), 1e-6);
    EXPECT_LT(LargestDifference(MatrixOfStored(r.body[Index(Joint::Spine2)]), expected), 1e-6);
    EXPECT_LT(
        LargestDifference(MatrixOfStored(r.leftHand[Index(HandJoint::RingFinger2)]), expected),
        1e-6);
  }
}

// The walk's root turns through +-180 degrees: its angles carry on past half
// a turn instead of stepping back a whole one, and still make its turn.
TEST(SkeletonFbxFrames, AnglesNeverStepByMoreThanHalfATurn) {
  testing::WalkTake walk;
  SkeletonFbxExportState state;
  const MotionData& md = walk.md();
  ComputeSkeletonFrames(state, md, 0, md.frameCount - 1, {0.0f, 0.5f});
  ASSERT_EQ(state.frames.size(), static_cast<std::size_t>(md.frameCount) + 1);
  double largestStep = 0.0, largestAngle = 0.0;
  const auto step = [&](const float(&before)[3], const float(&after)[3]) {
    for (int a = 0; a < 3; ++a) {
      largestStep = std::max(largestStep, std::abs(double{after[a]} - before[a]));
      largestAngle = std::max(largestAngle, std::abs(double{after[a]}));
    }
  };
  for (std::size_t k = 1; k < state.frames.size(); ++k) {
    const SkeletonFrameRecord &before = state.frames[k - 1], &after = state.frames[k];
    for (int j = 0; j < kBodyJointCount; ++j) step(before.body[j], after.body[j]);
    for (int h = 0; h < kHandJointCount; ++h) {
      step(before.rightHand[h], after.rightHand[h]);
      step(before.leftHand[h], after.leftHand[h]);
    }
    const Mat3 hips = QuaternionMatrix(Swapped(LoadQuat(md.body[k - 1].segmentQuat[0])));
    EXPECT_LT(LargestDifference(MatrixOfStored(after.body[0]), hips), 1e-5) << k;
  }
  EXPECT_LE(largestStep, 180.0);
  EXPECT_GT(largestAngle, 180.0);
}

// A root that spins one way for long (here a third of a turn each frame)
// would wind its angles up without end, and a float key loses a bit of
// precision at each doubling: its keys step back whole turns before that
// shows, and every key still makes the frame's turn.
TEST(SkeletonFbxFrames, AnglesOfALongSpinKeepTheirPrecision) {
  constexpr int kFrames = 900;  // 300 turns
  std::vector<BodyFrame> body(kFrames);
  std::vector<HandFrame> hands[2] = {std::vector<HandFrame>(kFrames),
                                     std::vector<HandFrame>(kFrames)};
  for (int f = 0; f < kFrames; ++f) {
    for (auto& q : body[f].segmentQuat) StoreQuat(kIdentityQuat, q);
    for (auto& side : hands) {
      for (auto& q : side[f].jointQuat) StoreQuat(kIdentityQuat, q);
    }
    StoreQuat(Swapped(FromDegrees(10.0, 20.0, 119.7 * f)), body[f].segmentQuat[0]);
  }
  MotionData md{};
  md.frequency = 60.0;
  md.frameCount = kFrames;
  md.body = body.data();
  md.rightHand = hands[0].data();
  md.leftHand = hands[1].data();
  SkeletonFbxExportState state;
  ComputeSkeletonFrames(state, md, 0, kFrames - 1, {0.0f, 0.5f});
  ASSERT_EQ(state.frames.size(), static_cast<std::size_t>(kFrames) + 1);
  double worst = 0.0;
  for (int f = 0; f < kFrames; ++f) {
    const Mat3 hips = QuaternionMatrix(Swapped(LoadQuat(body[f].segmentQuat[0])));
    worst = std::max(worst, LargestDifference(MatrixOfStored(state.frames[f + 1].body[0]), hips));
  }
  EXPECT_LT(worst, 1e-5);
}

TEST(SkeletonFbxFrames, RestRecordFirstThenTheFramesRootInCentimetres) {
  OneFrame f;
  f.body.jointPos[0][0] = 1.5;
  f.body.jointPos[0][1] = 2.0;
  f.body.jointPos[0][2] = 0.25;
  const SkeletonFrameRecord& frame = f.Compute();
  const SkeletonFrameRecord& rest = f.state.frames.front();
  EXPECT_EQ(rest.interpolation, 2u);
  EXPECT_FLOAT_EQ(rest.root[0], -12.5f);
  EXPECT_FLOAT_EQ(rest.root[1], 90.0f);
  EXPECT_FLOAT_EQ(rest.root[2], -50.0f);
  EXPECT_FLOAT_EQ(frame.root[0], -150.0f);
  EXPECT_FLOAT_EQ(frame.root[1], 25.0f);
  EXPECT_FLOAT_EQ(frame.root[2], 200.0f);
  EXPECT_EQ(f.state.run.Peek().fraction, 0.5f);
}

TEST(SkeletonFbxFrames, TheWristTurnsWithTheHandAndHandSlotZeroStaysZero) {
  OneFrame f;
  const Quat lowerArm = FromDegrees(0.0, 0.0, 40.0);
  const Quat wrist = Multiply(lowerArm, FromDegrees(25.0, 0.0, 0.0));
  StoreQuat(Swapped(lowerArm), f.body.segmentQuat[Index(Joint::RightLowerArm)]);
  StoreQuat(Swapped(FromDegrees(0.0, 0.0, -90.0)), f.body.segmentQuat[Index(Joint::RightHand)]);
  StoreQuat(Swapped(wrist), f.hands[0].jointQuat[0]);
  for (int k = 1; k < kHandJointCount; ++k) StoreQuat(Swapped(wrist), f.hands[0].jointQuat[k]);
  const SkeletonFrameRecord& r = f.Compute();
  EXPECT_NEAR(r.body[Index(Joint::RightHand)][2], 25.0f, 1e-4);
  EXPECT_NEAR(r.body[Index(Joint::RightHand)][0], 0.0f, 1e-4);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(r.rightHand[0][a], 0.0f);
    EXPECT_NEAR(r.rightHand[Index(HandJoint::ThumbFinger)][a], 0.0f, 1e-4);
  }
}

TEST(SkeletonFbxFrames, ZeroOrientationsAndMissingTracksGiveZeroAngles) {
  OneFrame f;
  for (auto& q : f.body.segmentQuat) StoreQuat(kZeroQuat, q);
  StoreQuat(FromDegrees(0.0, 0.0, 50.0), f.hands[0].jointQuat[Index(HandJoint::PinkyFinger3)]);
  f.md.leftHand = nullptr;
  const SkeletonFrameRecord& r = f.Compute();
  for (int j = 0; j < kBodyJointCount; ++j) {
    for (int a = 0; a < 3; ++a) EXPECT_EQ(r.body[j][a], 0.0f) << j;
  }
  for (int k = 0; k < kHandJointCount; ++k) {
    for (int a = 0; a < 3; ++a) EXPECT_EQ(r.leftHand[k][a], 0.0f) << k;
  }
  EXPECT_NE(r.rightHand[Index(HandJoint::PinkyFinger3)][1], 0.0f);

  f.md.body = nullptr;  // only the right hand: the body keeps the rest pose
  f.md.leftHand = nullptr;
  const SkeletonFrameRecord& handOnly = f.Compute();
  EXPECT_EQ(handOnly.root[1], 90.0f);
  EXPECT_NE(handOnly.rightHand[Index(HandJoint::PinkyFinger3)][1], 0.0f);
}

}  // namespace
}  // namespace KSVodoRoviv
