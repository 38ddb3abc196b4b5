#include "reconstruction/leg_ik.h"

#include <cstring>

#include "math/array_routines.h"
#include "math/body_model_state.h"
#include "math/forward_kinematics.h"

namespace KSVodoRoviv::reconstruction {
namespace {

constexpr double kReached = 1e-5;  // metres
constexpr int kLastPass = 100;

SegmentAim AimOf(const double refPos[kBodyJointCount][3], Joint upper, Joint lower) {
  double bone[3];
  SubtractVectors(bone, refPos[Index(upper)], refPos[Index(lower)], 3);
  SegmentAim aim;
  DirectionToQuaternion(bone, aim.aim, aim.reference, aim.roll);
  return aim;
}

bool HasLength(const double refPos[kBodyJointCount][3], Joint a, Joint b) {
  double bone[3];
  SubtractVectors(bone, refPos[Index(a)], refPos[Index(b)], 3);
  return SumOfSquares(bone, 3) > 0.0;
}

LegModel ModelOf(const double refPos[kBodyJointCount][3], const Foot& foot) {
  return {&foot, AimOf(refPos, foot.hip, foot.knee), AimOf(refPos, foot.knee, foot.ankle),
          HasLength(refPos, foot.hip, foot.knee) && HasLength(refPos, foot.knee, foot.ankle)};
}

// Turns `moving` about `pivot` so that the direction pivot -> end points at the target.
void TurnToward(const double* pivot, double* end, const double* target, double* other) {
  double turn[4];
  BodyModelState::ShortestArcQuaternion(pivot, end, pivot, target, turn);
  double moved[3];
  BodyModelState::RotatePointAbout(pivot, end, turn, moved);
  if (other != nullptr) {
    double otherMoved[3];
    BodyModelState::RotatePointAbout(pivot, other, turn, otherMoved);
    std::memcpy(other, otherMoved, sizeof otherMoved);
  }
  std::memcpy(end, moved, sizeof moved);
}

void Rebuild(const SegmentAim& aim, const double* upper, const double* lower, double* quat) {
  SegmentQuaternionFromPoints(upper, lower, aim.reference, quat, aim.aim, aim.roll);
}

}  // namespace

LegRig::LegRig(const double refPos[kBodyJointCount][3])
    : geometry_(refPos), legs_{ModelOf(refPos, kRightFoot), ModelOf(refPos, kLeftFoot)} {}

void LegRig::Pose(const BodyFrame& frame, PosePoints& pose) const {
  BodyForwardKinematics(geometry_, frame.jointPos[0], frame.segmentQuat, pose.joints,
                        pose.contacts);
}

void LegRig::Solve(const Foot& foot, double (*joints)[3], const Vec3& target) const {
  if (!leg(foot).solvable) return;
  double* hip = joints[Index(foot.hip)];
  double* knee = joints[Index(foot.knee)];
  double* ankle = joints[Index(foot.ankle)];
  double goal[3];
  StoreVec3(target, goal);
  for (int pass = 0;; ++pass) {
    TurnToward(hip, ankle, goal, knee);
    TurnToward(knee, ankle, goal, nullptr);
    TurnToward(hip, ankle, goal, knee);
    TurnToward(knee, ankle, goal, nullptr);
    TurnToward(hip, ankle, goal, knee);
    if (Length(LoadVec3(ankle) - target) < kReached || pass == kLastPass) break;
  }
}

void LegRig::RebuildSegments(const double (*joints)[3], double (*quats)[4]) const {
  for (const LegModel& leg : legs_) {
    if (!leg.solvable) continue;
    const Foot& foot = *leg.foot;
    Rebuild(leg.thigh, joints[Index(foot.hip)], joints[Index(foot.knee)], quats[Index(foot.hip)]);
    Rebuild(leg.shin, joints[Index(foot.knee)], joints[Index(foot.ankle)], quats[Index(foot.knee)]);
  }
}

FootHeights HeightsOf(const PosePoints& pose, const Foot& foot) {
  FootHeights h;
  h.toeGroup = LowestZ(pose.contacts, foot.toeGroup);
  h.ankleGroup = LowestZ(pose.contacts, foot.ankleGroup);
  h.lowest = std::min(pose.joints[Index(foot.toe)][2], LowestZ(pose.contacts, foot.contacts));
  return h;
}

Vec3 AnchorPoint(const PosePoints& pose, const Foot& foot, const FootHeights& heights) {
  if (heights.toeGroup > heights.ankleGroup) return LoadVec3(pose.contacts[foot.ankleGroup.first]);
  return LoadVec3(pose.joints[Index(foot.toe)]);
}

void TurnLimiter::Apply(const double (*before)[4], double (*quats)[4], double maxAngle) {
  if (!started_) {
    std::memcpy(previousBefore_, before, sizeof previousBefore_);
    std::memcpy(previousAfter_, quats, sizeof previousAfter_);
    started_ = true;
  }
  for (int s = 0; s < kBodyJointCount; ++s) {
    RotateTowards(previousBefore_[s], previousAfter_[s], before[s], quats[s], maxAngle);
  }
  std::memcpy(previousBefore_, before, sizeof previousBefore_);
  std::memcpy(previousAfter_, quats, sizeof previousAfter_);
}

}  // namespace KSVodoRoviv::reconstruction
