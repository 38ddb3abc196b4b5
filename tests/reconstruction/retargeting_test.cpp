#include "reconstruction/retargeting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kinovar/kinovar.h"
#include "math/forward_kinematics.h"
#include "math/rotation.h"
#include "math/skeleton_tables.h"
#include "motiondata/records.h"
#include "reconstruction/arm_adjustment.h"
#include "reconstruction/synthetic_take.h"
#include "support/capture.h"

namespace KSVodoRoviv::reconstruction {
namespace {

using testing::SyntheticTake;

using Skeleton = double[KINOVAR_BODY_JOINTS][3];

// The reference skeleton with its arms hanging 45 degrees below the horizontal.
void APose(const MotionData& md, Skeleton out) {
  std::memcpy(out, md.bodyRefPos, sizeof(Skeleton));
  for (const Joint upper : {Joint::RightUpperArm, Joint::LeftUpperArm}) {
    const Vec3 shoulder = LoadVec3(md.bodyRefPos[Index(upper)]);
    const Quat down = AxisRotationX(upper == Joint::RightUpperArm ? -kPi / 4 : kPi / 4);
    for (int j = Index(upper) + 1; j <= Index(upper) + 2; ++j) {
      StoreVec3(shoulder + Rotate(down, LoadVec3(md.bodyRefPos[j]) - shoulder), out[j]);
    }
  }
}

void Scaled(const MotionData& md, double factor, Skeleton out) {
  for (int j = 0; j < KINOVAR_BODY_JOINTS; ++j) {
    for (int c = 0; c < 3; ++c) out[j][c] = factor * md.bodyRefPos[j][c];
  }
}

Vec3 Direction(const BodyFrame& f, int j) {
  const Vec3 bone = LoadVec3(f.jointPos[j]) - LoadVec3(f.jointPos[kBodyParents[j]]);
  return bone * (1.0 / Length(bone));
}

// Largest angle between a limb bone's world direction in two takes.
double WorstBoneTurn(const MotionData& a, const MotionData& b) {
  constexpr Joint kLimbBones[] = {Joint::RightLowerLeg, Joint::RightFoot,     Joint::LeftLowerLeg,
                                  Joint::LeftFoot,      Joint::RightLowerArm, Joint::RightHand,
                                  Joint::LeftLowerArm,  Joint::LeftHand};
  double worst = 0.0;
  for (int i = 0; i < a.frameCount; ++i) {
    for (const Joint j : kLimbBones) {
      const double c = Dot(Direction(a.body[i], Index(j)), Direction(b.body[i], Index(j)));
      worst = std::max(worst, std::acos(std::min(1.0, c)));
    }
  }
  return worst;
}

TEST(BoneAlignRotation, SameDirectionIsTheIdentityAndZeroBonesAreLeftAlone) {
  const Quat same = BoneAlignRotation({0.0, 0.0, -0.4}, {0.0, 0.0, -0.5});
  EXPECT_NEAR(same.w, 1.0, 1e-12);
  EXPECT_NEAR(NormSquared(same), 1.0, 1e-12);
  for (const auto& [target, motion] :
       {std::pair<Vec3, Vec3>{{0, 0, 0}, {0, 1, 0}}, std::pair<Vec3, Vec3>{{0, 1, 0}, {0, 0, 0}}}) {
    const Quat q = BoneAlignRotation(target, motion);
    EXPECT_EQ(q.w, 1.0);
    EXPECT_EQ(q.x, 0.0);
  }
  // The corrected orientation points the target bone where the motion bone pointed.
  const Vec3 motion{0.0, -0.3, 0.0};
  const Vec3 target{0.0, -0.2, -0.2};
  const Quat c = BoneAlignRotation(target, motion);
  const Quat q = AxisRotationZ(0.7);
  const Vec3 recorded = Rotate(q, motion);
  const Vec3 rebuilt = Rotate(Multiply(q, Conjugate(c)), target);
  EXPECT_NEAR(Dot(recorded, rebuilt) / (Length(recorded) * Length(rebuilt)), 1.0, 1e-12);
}

TEST(RetargetMotion, SwitchesChooseTheSegmentsAndTheSkeletonIsAlwaysReplaced) {
  SyntheticTake take(3, 100.0, {.hands = true});
  for (int i = 0; i < 3; ++i) {
    for (auto& q : take.frame(i).segmentQuat) StoreQuat(AxisRotationZ(0.1 * i), q);
  }
  Skeleton target;
  APose(take.md(), target);
  double rightHand[20][3], leftHand[20][3];
  std::memcpy(rightHand, take.md().rightHandRefPos, sizeof rightHand);
  std::memcpy(leftHand, take.md().leftHandRefPos, sizeof leftHand);
  rightHand[9][2] -= 0.01;  // the middle finger's first bone bends down

  SyntheticTake before(3, 100.0, {.hands = true});
  std::memcpy(before.md().body, take.md().body, sizeof(BodyFrame) * 3);
  RetargetMotion(take.md(), target, rightHand, leftHand, {0, 0, 0});
  EXPECT_TRUE(testing::SameBodyFrames(take.md(), before.md()));
  EXPECT_EQ(std::memcmp(take.md().bodyRefPos, target, sizeof target), 0);

  // Legs alone: nothing to correct on legs that keep their directions. Arms: the arm
  // segments turn, and every joint of the right hand takes its middle-finger correction.
  std::memcpy(take.md().bodyRefPos, before.md().bodyRefPos, sizeof target);
  std::memcpy(take.md().rightHandRefPos, before.md().rightHandRefPos, sizeof rightHand);
  RetargetMotion(take.md(), target, rightHand, leftHand, {1, 1, 0});
  for (int s = 0; s < KINOVAR_BODY_JOINTS; ++s) {
    const bool arm = (s >= 16 && s <= 18) || (s >= 20 && s <= 22);
    const double change =
        std::fabs(take.frame(1).segmentQuat[s][0] - before.frame(1).segmentQuat[s][0]);
    EXPECT_EQ(change > 1e-6, arm) << "segment " << s;
  }
  for (int j = 0; j < KINOVAR_HAND_JOINTS; ++j) {
    const Quat change = LoadQuat(take.md().rightHand[1].jointQuat[j]) +
                        LoadQuat(before.md().rightHand[1].jointQuat[j]) * -1.0;
    EXPECT_GT(NormSquared(change), 1e-8) << "hand joint " << j;
  }
  EXPECT_EQ(take.md().leftHand[1].jointQuat[0][0], 1.0);  // the left hand's bones did not change
}

TEST(RetargetMotion, OuterThumbJointsTakeTheCorrectionOfTheThumbsSecondBone) {
  SyntheticTake take(2, 100.0, {.hands = true});
  for (int i = 0; i < 2; ++i) {
    for (auto& q : take.md().rightHand[i].jointQuat) StoreQuat(AxisRotationX(0.2 + 0.1 * i), q);
  }
  double rightHand[20][3];
  std::memcpy(rightHand, take.md().rightHandRefPos, sizeof rightHand);
  for (const int j : {2, 3}) rightHand[j][2] -= 0.01;  // only hand bone 2 changes direction
  const Quat c = BoneAlignRotation(
      LoadVec3(rightHand[2]) - LoadVec3(rightHand[1]),
      LoadVec3(take.md().rightHandRefPos[2]) - LoadVec3(take.md().rightHandRefPos[1]));
  ASSERT_GT(std::fabs(c.w - 1.0), 1e-8);
  const HandFrame before = take.md().rightHand[1];
  double body[23][3];
  std::memcpy(body, take.md().bodyRefPos, sizeof body);
  RetargetMotion(take.md(), body, rightHand, take.md().leftHandRefPos, {0, 0, 1});
  const HandFrame& after = take.md().rightHand[1];
  for (int j = 0; j < KINOVAR_HAND_JOINTS; ++j) {
    const Quat expected = j == 2 || j == 3 ? Multiply(LoadQuat(before.jointQuat[j]), Conjugate(c))
                                           : LoadQuat(before.jointQuat[j]);
    const Quat got = LoadQuat(after.jointQuat[j]);
    EXPECT_NEAR(NormSquared(got - expected), 0.0, 1e-24) << "hand joint " << j;
  }
}

// A made-up source in which joint 3 and contact point 7 stand still while everything else
// moves 1 cm a frame along x.
SourceTrajectory StillAnkleSource(const MotionData& md, double hipHeight) {
  SourceTrajectory source;
  source.hipHeight = hipHeight;
  source.frames.resize(md.frameCount);
  for (int i = 0; i < md.frameCount; ++i) {
    PosePoints& p = source.frames[i];
    LoadPose(p, md.body[0].jointPos, md.body[0].contactPoints);
    const Vec3 move{0.01 * i, 0.0, 0.001 * i};
    for (int j = 0; j < kBodyJointCount; ++j) {
      if (j != 3) StoreVec3(LoadVec3(p.joints[j]) + move, p.joints[j]);
    }
    for (int k = 0; k < kContactPointCount; ++k) {
      if (k != 7) StoreVec3(LoadVec3(p.contacts[k]) + move, p.contacts[k]);
    }
  }
  return source;
}

TEST(CorrectRetargetedTrajectory, TheStillestContactPointAnchorsAndBreaksKeepTheShift) {
  SyntheticTake take(6);
  // The retargeted figure's contact point 7 slides 2 cm a frame further than its joints.
  for (int i = 0; i < 6; ++i) take.frame(i).contactPoints[7][0] += 0.02 * i;
  take.SetRoot(3, 0.0, 0.0, 0.95);  // a break
  std::vector<BodyFrame> stored(take.md().body, take.md().body + 6);
  // A tie between a still joint and a still contact point goes to the contact point.
  const SourceTrajectory source = StillAnkleSource(take.md(), 0.95 / 1.2);
  const double reference[3] = {2.0, 3.0, 0.0};
  CorrectRetargetedTrajectory(take.md(), source, reference);
  EXPECT_NEAR(take.frame(0).jointPos[0][0], 2.0, 1e-12);
  EXPECT_NEAR(take.frame(0).jointPos[0][1], 3.0, 1e-12);
  for (const int i : {1, 2, 4, 5}) {
    for (const int c : {0, 1}) {
      EXPECT_NEAR(take.frame(i).contactPoints[7][c], take.frame(i - 1).contactPoints[7][c], 1e-12)
          << "frame " << i;
    }
  }
  // The break frame moves horizontally as the frame before it did.
  for (const int c : {0, 1}) {
    EXPECT_NEAR(take.frame(3).jointPos[5][c] - stored[3].jointPos[5][c],
                take.frame(2).jointPos[5][c] - stored[2].jointPos[5][c], 1e-12);
  }
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(take.frame(i).jointPos[0][2], 1.2 * source.frames[i].joints[0][2], 1e-12) << i;
  }
}

TEST(CorrectRetargetedTrajectory, SameSkeletonFollowsTheSourceAndScalesTheHeight) {
  SyntheticTake take(6);
  for (int i = 0; i < 6; ++i) take.SetRoot(i, 0.5 + 0.03 * i, 0.2, 0.95 + 0.01 * i);
  take.Refresh();
  const SourceTrajectory source = RecordTrajectory(take.md());
  const double reference[3] = {0.5, 0.2, 7.0};
  CorrectRetargetedTrajectory(take.md(), source, reference);
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(take.frame(i).jointPos[0][0], 0.5 + 0.03 * i, 1e-12);
    EXPECT_NEAR(take.frame(i).jointPos[0][2], 0.95 + 0.01 * i, 1e-12);
  }
  // A source without a hip height keeps the scale at 1 instead of dividing by zero.
  SourceTrajectory flat = source;
  flat.hipHeight = 0.0;
  CorrectRetargetedTrajectory(take.md(), flat, reference);
  EXPECT_TRUE(testing::AllFinite(take.md()));
  EXPECT_NEAR(take.frame(5).jointPos[0][2], 1.0, 1e-12);
}

TEST(AdjustArmQuaternions, TurnsTheArmsOppositeWaysByTheWeight) {
  SyntheticTake take(2);
  BodyFrame& f = take.frame(0);
  // Arms hanging down: the right upper arm's x axis points down, the left one's up.
  StoreQuat(AxisRotationY(kPi / 2), f.segmentQuat[16]);
  StoreQuat(AxisRotationY(-kPi / 2), f.segmentQuat[20]);
  BodyFrame unchanged = f;
  AdjustArmQuaternions(f, 0.0, 0.0);
  EXPECT_EQ(std::memcmp(&f, &unchanged, sizeof f), 0);
  AdjustArmQuaternions(f, 0.2, 0.2);
  const double w = 1.0 / (1.0 + std::exp(-10.0));
  const Quat right = Multiply(AxisRotationY(-w * 0.2), AxisRotationY(kPi / 2));
  const Quat left = Multiply(AxisRotationY(w * 0.2), AxisRotationY(-kPi / 2));
  for (int c = 0; c < 4; ++c) {
    EXPECT_NEAR(f.segmentQuat[16][c], (&right.w)[c], 1e-9);
    EXPECT_NEAR(f.segmentQuat[20][c], (&left.w)[c], 1e-9);
  }
  EXPECT_EQ(f.segmentQuat[12][0], 1.0);
}

TEST(AdjustArmQuaternions, TheAxisFollowsTheHipsHeadingAlone) {
  for (const double heading : {0.0, 0.7, kPi / 2, -2.5}) {
    BodyFrame upright{};
    BodyFrame leaning{};
    StoreQuat(EulerToQuat({0.0, 0.0, heading}, EulerOrder::ZYX), upright.segmentQuat[0]);
    StoreQuat(EulerToQuat({0.3, -0.2, heading}, EulerOrder::ZYX), leaning.segmentQuat[0]);
    for (BodyFrame* f : {&upright, &leaning}) {
      // The right arm hangs straight down, the left points straight up: both weights near 1.
      StoreQuat(AxisRotationY(kPi / 2), f->segmentQuat[16]);
      StoreQuat(AxisRotationY(-kPi / 2), f->segmentQuat[20]);
      for (const int s : {17, 18, 21, 22}) StoreQuat(kIdentityQuat, f->segmentQuat[s]);
      AdjustArmQuaternions(*f, 0.3, 0.3);
    }
    const double w = 1.0 / (1.0 + std::exp(-10.0));
    for (const int side : {0, 1}) {
      const double phi = (side == 0 ? -w : w) * 0.3;
      // A turn by phi about the horizontal axis (-sin Z, cos Z, 0).
      const Quat g{std::cos(phi / 2), -std::sin(heading) * std::sin(phi / 2),
                   std::cos(heading) * std::sin(phi / 2), 0.0};
      // The hands started at the identity, so each now holds its arm's turn.
      const int hand = side == 0 ? 18 : 22;
      for (const BodyFrame* f : {&upright, &leaning}) {
        const Quat got = LoadQuat(f->segmentQuat[hand]);
        EXPECT_NEAR(NormSquared(got - g), 0.0, 1e-20) << heading << " side " << side;
      }
    }
  }
}

// On the real capture: a quarter larger, and with the arms in an A-pose.
constexpr double kStill = 2e-4;  // metres a frame: a toe that moves less stands still

class RealRetarget : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testdata::LoadCapture(testdata::RealCapturePath(), take_.get(), 600)) {
      GTEST_SKIP() << "the real capture is not installed";
    }
  }
  WorkingTake take_;
};

TEST_F(RealRetarget, KeepsBoneDirectionsAndPlantedFeet) {
  Skeleton larger, aPose;
  Scaled(take_.get(), 1.25, larger);
  APose(take_.get(), aPose);
  for (Skeleton* target : {&larger, &aPose}) {
    WorkingTake copy;
    ASSERT_TRUE(CopyMotionData(&copy.get(), &take_.get()));
    DataRedirect(&copy.get(), *target, copy->rightHandRefPos, copy->leftHandRefPos);
    EXPECT_LT(WorstBoneTurn(take_.get(), copy.get()), 1e-6);
    EXPECT_TRUE(testing::AllFinite(copy.get()));
    // Where a foot stands still in the source, it stands still in the retargeted take.
    const double scale = copy->bodyRefPos[0][2] / take_->bodyRefPos[0][2];
    int planted = 0;
    for (int i = 2; i < copy->frameCount; ++i) {
      for (const int toe : {4, 8}) {
        const auto slide = [&](const MotionData& md) {
          return std::hypot(md.body[i].jointPos[toe][0] - md.body[i - 1].jointPos[toe][0],
                            md.body[i].jointPos[toe][1] - md.body[i - 1].jointPos[toe][1]);
        };
        const double source = slide(take_.get());
        if (source > kStill) continue;
        ++planted;
        EXPECT_LT(slide(copy.get()), scale * source + kStill) << "frame " << i;
      }
    }
    EXPECT_GT(planted, 50);
  }
}

}  // namespace
}  // namespace KSVodoRoviv::reconstruction
