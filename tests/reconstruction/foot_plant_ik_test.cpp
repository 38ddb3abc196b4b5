#include "reconstruction/foot_plant_ik.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "math/forward_kinematics.h"
#include "math/rotation.h"
#include "reconstruction/leg_ik.h"
#include "reconstruction/synthetic_take.h"

namespace KSVodoRoviv::reconstruction {
namespace {

using testing::SyntheticTake;

constexpr int kRightThigh = 1, kRightShin = 2, kLeftThigh = 5, kLeftShin = 6;

// Knees a little bent: a straight leg pointing at its target is a dead end for the solver.
void BendKnees(SyntheticTake& take, int i, double rightThigh) {
  StoreQuat(AxisRotationY(rightThigh - 0.1), take.frame(i).segmentQuat[kRightThigh]);
  StoreQuat(AxisRotationY(rightThigh + 0.1), take.frame(i).segmentQuat[kRightShin]);
  StoreQuat(AxisRotationY(-0.1), take.frame(i).segmentQuat[kLeftThigh]);
  StoreQuat(AxisRotationY(0.1), take.frame(i).segmentQuat[kLeftShin]);
}

// Standing still on both feet while the right leg swings about y, so that the stored right
// foot slides back and forth.
void SwingRightLeg(SyntheticTake& take) {
  for (int i = 0; i < take.size(); ++i) {
    take.SetRoot(i, 0.5, 0.2, 0.95);
    BendKnees(take, i, 0.08 * std::sin(0.4 * i));
  }
  take.Refresh();
}

PosePoints PoseOf(SyntheticTake& take, int i) {
  const LegRig rig(take.md().bodyRefPos);
  PosePoints pose;
  rig.Pose(take.frame(i), pose);
  return pose;
}

TEST(FootPlantIk, OnlyDoubleSupportFramesChange) {
  SyntheticTake take(12);
  SwingRightLeg(take);
  take.SetCodes(std::vector<uint32_t>(12, 4));
  take.SetSubCodes(std::vector<uint32_t>(12, 4));
  SyntheticTake before(12);
  SwingRightLeg(before);
  before.SetCodes(std::vector<uint32_t>(12, 4));
  before.SetSubCodes(std::vector<uint32_t>(12, 4));
  FootPlantIk(take.md(), 0, 11);
  EXPECT_TRUE(testing::SameBodyFrames(take.md(), before.md()));
}

TEST(FootPlantIk, LandingFootStaysWhereItStood) {
  SyntheticTake take(12);
  SwingRightLeg(take);
  take.SetCodes(std::vector<uint32_t>(12, 4));
  take.SetSubCodes(std::vector<uint32_t>(12, 2));
  const double firstQuat = take.frame(0).segmentQuat[kRightThigh][2];
  FootPlantIk(take.md(), 0, 11);
  EXPECT_EQ(take.frame(0).segmentQuat[kRightThigh][2], firstQuat);  // the first frame is kept
  const PosePoints start = PoseOf(take, 0);
  const FootHeights startHeights = HeightsOf(start, kRightFoot);
  const Vec3 anchor = AnchorPoint(start, kRightFoot, startHeights);
  for (int i = 1; i < 12; ++i) {
    const PosePoints pose = PoseOf(take, i);
    const Vec3 now = AnchorPoint(pose, kRightFoot, HeightsOf(pose, kRightFoot));
    EXPECT_NEAR(now.x, anchor.x, 1e-4) << i;
    EXPECT_NEAR(now.y, anchor.y, 1e-4) << i;
    // Both feet on one level; the body's own shift is left to the root rebuild.
    EXPECT_NEAR(HeightsOf(pose, kRightFoot).lowest, HeightsOf(pose, kLeftFoot).lowest, 1e-4) << i;
  }
  EXPECT_TRUE(testing::AllFinite(take.md()));
}

// Angle between two orientations as four-vectors, the measure the turn limiter bounds.
double ArcBetween(const double* a, const double* b) {
  const Quat p = LoadQuat(a), q = LoadQuat(b);
  return std::acos(std::min(1.0, Dot(p, q) / std::sqrt(NormSquared(p) * NormSquared(q))));
}

TEST(FootPlantIkSubstate, HeldFeetStayWhereTheRunStarted) {
  SyntheticTake take(12);
  // Crouched on well bent knees, feet a little below the ground: a leg near full stretch
  // would reach a target below it only slowly.
  for (int i = 0; i < 12; ++i) {
    take.SetRoot(i, 0.5, 0.2, 0.88);
    const double swing = 0.08 * std::sin(0.4 * i);
    StoreQuat(AxisRotationY(swing - 0.4), take.frame(i).segmentQuat[kRightThigh]);
    StoreQuat(AxisRotationY(swing + 0.4), take.frame(i).segmentQuat[kRightShin]);
    StoreQuat(AxisRotationY(-0.4), take.frame(i).segmentQuat[kLeftThigh]);
    StoreQuat(AxisRotationY(0.4), take.frame(i).segmentQuat[kLeftShin]);
  }
  // Frame 6 breaks the take; the frames after it stand where it stands.
  for (int i = 6; i < 12; ++i) take.SetRoot(i, i == 6 ? 0.0 : 1e-12, 0.0, 0.88);
  take.Refresh();
  take.SetCodes(std::vector<uint32_t>(12, SupportState::Held));
  take.SetSubCodes(std::vector<uint32_t>(12, SupportSubState::BothFeet));
  const BodyFrame first = take.frame(0);
  const BodyFrame breakFrame = take.frame(6);
  FootPlantIkSubstate(take.md(), 5, 11);  // the first frame given is ignored
  EXPECT_EQ(std::memcmp(take.frame(0).segmentQuat, first.segmentQuat, sizeof first.segmentQuat), 0);
  EXPECT_EQ(
      std::memcmp(take.frame(6).segmentQuat, breakFrame.segmentQuat, sizeof first.segmentQuat), 0);
  for (const int start : {0, 6}) {
    const PosePoints held = PoseOf(take, start);
    for (int i = start + 1; i < start + 6; ++i) {
      const PosePoints pose = PoseOf(take, i);
      for (const Foot& foot : kFeet) {
        const Vec3 was = AnchorPoint(held, foot, HeightsOf(held, foot));
        const Vec3 now = AnchorPoint(pose, foot, HeightsOf(pose, foot));
        EXPECT_NEAR(now.x, was.x, 1e-4) << i;
        EXPECT_NEAR(now.y, was.y, 1e-4) << i;
        EXPECT_NEAR(HeightsOf(pose, foot).lowest, 0.0, 1e-4) << i;
      }
    }
  }
  EXPECT_TRUE(testing::AllFinite(take.md()));
}

TEST(FootPlantIkSubstate, FramesAfterTheHoldTurnAwayByAtMostTheLimit) {
  SyntheticTake take(8);
  SwingRightLeg(take);
  // Frames 5 to 7 are not held and arrive exactly as frame 4 did.
  for (int i = 5; i < 8; ++i) {
    std::memcpy(take.frame(i).segmentQuat, take.frame(4).segmentQuat,
                sizeof take.frame(4).segmentQuat);
    take.SetRoot(i, 0.5, 0.2, 0.95);
  }
  take.Refresh();
  take.SetCodes({1, 1, 1, 1, 1, 3, 3, 3});
  take.SetSubCodes({2, 2, 2, 2, 2, 3, 3, 3});
  const BodyFrame incoming = take.frame(5);
  FootPlantIkSubstate(take.md(), 0, 7);
  // The hold changed frame 4's thigh by more than a non-held frame may turn back.
  ASSERT_GT(ArcBetween(take.frame(4).segmentQuat[kRightThigh], incoming.segmentQuat[kRightThigh]),
            0.003);
  for (int i = 5; i < 8; ++i) {
    for (int s = 0; s < kBodyJointCount; ++s) {
      EXPECT_LE(ArcBetween(take.frame(i).segmentQuat[s], take.frame(i - 1).segmentQuat[s]),
                0.001 + 1e-9)
          << "frame " << i << " segment " << s;
    }
  }
}

TEST(FootPlantIkGrounded, AnklesReachTheirStoredPositions) {
  SyntheticTake take(6);
  SwingRightLeg(take);
  take.SetCodes({3, 3, 9, 3, 3, 3});
  std::vector<Vec3> targets;
  for (int i = 0; i < 6; ++i) {
    double* ankle = take.frame(i).jointPos[Index(Joint::RightFoot)];
    ankle[2] += 0.03;  // reachable: the knee bends
    ankle[0] += 0.02;
    targets.push_back(LoadVec3(ankle));
  }
  const double flightQuat = take.frame(2).segmentQuat[kRightShin][0];
  FootPlantIkGrounded(take.md(), 0, 5);
  EXPECT_EQ(take.frame(2).segmentQuat[kRightShin][0], flightQuat);
  for (const int i : {0, 1, 3, 4, 5}) {
    const PosePoints pose = PoseOf(take, i);
    const Vec3 ankle = LoadVec3(pose.joints[Index(Joint::RightFoot)]);
    EXPECT_NEAR(Length(ankle - targets[i]), 0.0, 1e-4) << i;
  }
}

TEST(FootPlantIkSmoothed, SinkingSwingFootIsLifted) {
  SyntheticTake take(8);
  for (int i = 0; i < 8; ++i) {
    BendKnees(take, i, 0.0);
    // The supporting left leg bends further, lifting its foot above the right one.
    StoreQuat(AxisRotationY(-0.4), take.frame(i).segmentQuat[kLeftThigh]);
    StoreQuat(AxisRotationY(0.4), take.frame(i).segmentQuat[kLeftShin]);
  }
  take.Refresh();
  take.SetCodes(std::vector<uint32_t>(8, 4));
  FootPlantIkSmoothed(take.md(), 5, 7);  // the first frame given is ignored
  for (int i = 1; i < 8; ++i) {
    const PosePoints pose = PoseOf(take, i);
    const double gap = HeightsOf(pose, kLeftFoot).lowest - HeightsOf(pose, kRightFoot).lowest;
    EXPECT_NEAR(gap, 0.0, 1e-4) << i;
  }
  const PosePoints first = PoseOf(take, 0);
  EXPECT_GT(HeightsOf(first, kLeftFoot).lowest - HeightsOf(first, kRightFoot).lowest, 0.02);
}

TEST(FootPlantIkSmoothed, TurnLimiterHoldsBackStillFrames) {
  SyntheticTake take(4);
  take.SetCodes({3, 3, 3, 3});
  // Frame 1 arrives turned; frames 2 and 3 arrive exactly as frame 1 did.
  for (int i = 1; i < 4; ++i) StoreQuat(AxisRotationZ(0.3), take.frame(i).segmentQuat[12]);
  take.Refresh();
  FootPlantIkSmoothed(take.md(), 0, 3);
  for (int i = 2; i < 4; ++i) {
    const Quat now = LoadQuat(take.frame(i).segmentQuat[12]);
    const Quat previous = LoadQuat(take.frame(i - 1).segmentQuat[12]);
    EXPECT_LE(std::acos(std::min(1.0, std::fabs(Dot(now, previous)))), 1e-4 + 1e-9) << i;
  }
  // Frame 1 may follow the motion's own turn, but no further.
  EXPECT_NEAR(take.frame(1).segmentQuat[12][3], std::sin(0.15), 1e-9);
}

TEST(FootPlantIk, ZeroLengthLegIsLeftAlone) {
  SyntheticTake take(6);
  SwingRightLeg(take);
  std::memcpy(take.md().bodyRefPos[2], take.md().bodyRefPos[3], sizeof(double) * 3);  // no shin
  take.Refresh();
  take.SetCodes(std::vector<uint32_t>(6, 4));
  take.SetSubCodes(std::vector<uint32_t>(6, 2));
  const double thigh = take.frame(3).segmentQuat[kRightThigh][2];
  FootPlantIk(take.md(), 0, 5);
  FootPlantIkGrounded(take.md(), 0, 5);
  EXPECT_EQ(take.frame(3).segmentQuat[kRightThigh][2], thigh);
  EXPECT_TRUE(testing::AllFinite(take.md()));
}

}  // namespace
}  // namespace KSVodoRoviv::reconstruction

#include "math/body_model_state.h"

namespace KSVodoRoviv::reconstruction {
namespace {

// The solver step by step through BodyModelState, as the turns are defined there.
void ReferenceSolve(double (*joints)[3], const Foot& foot, const double target[3]) {
  double* hip = joints[Index(foot.hip)];
  double* knee = joints[Index(foot.knee)];
  double* ankle = joints[Index(foot.ankle)];
  const auto turn = [&](double* pivot, bool moveKnee) {
    double q[4], moved[3];
    BodyModelState::ShortestArcQuaternion(pivot, ankle, pivot, target, q);
    if (moveKnee) {
      BodyModelState::RotatePointAbout(pivot, knee, q, moved);
      std::memcpy(knee, moved, sizeof moved);
    }
    BodyModelState::RotatePointAbout(pivot, ankle, q, moved);
    std::memcpy(ankle, moved, sizeof moved);
  };
  for (int pass = 0;; ++pass) {
    turn(hip, true);
    turn(knee, false);
    turn(hip, true);
    turn(knee, false);
    turn(hip, true);
    if (Length(LoadVec3(ankle) - LoadVec3(target)) < 1e-5 || pass == 100) break;
  }
}

TEST(LegRig, SolvesAsTheBodyModelTurnsDo) {
  SyntheticTake take(1);
  BendKnees(take, 0, 0.2);
  take.Refresh();
  const LegRig rig(take.md().bodyRefPos);
  const double targets[][3] = {{0.6, 0.11, 0.15}, {0.45, 0.15, 0.3}, {0.5, 0.11, -0.5}};
  for (const auto& target : targets) {
    PosePoints fast;
    rig.Pose(take.frame(0), fast);
    PosePoints reference = fast;
    rig.Solve(kRightFoot, fast.joints, LoadVec3(target));
    ReferenceSolve(reference.joints, kRightFoot, target);
    for (const Joint j : {Joint::RightLowerLeg, Joint::RightFoot}) {
      // Rounding differs in the last bits of each turn; over a whole solve that stays far
      // below the solver's own tolerance of 1e-5 m.
      EXPECT_NEAR(Length(LoadVec3(fast.joints[Index(j)]) - LoadVec3(reference.joints[Index(j)])),
                  0.0, 1e-7);
    }
  }
}

}  // namespace
}  // namespace KSVodoRoviv::reconstruction
