#include "reconstruction/leg_ik.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "math/array_routines.h"
#include "math/forward_kinematics.h"
#include "math/rotation.h"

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

// One turn of the solver: the shortest-arc turn about `pivot` that takes the direction
// pivot -> end onto pivot -> target, applied to `end` and, when given, to `other`. This is
// the turn BodyModelState::ShortestArcQuaternion and RotatePointAbout make, formed without
// trigonometry: the turned end lies on the target direction at its own distance, and the
// unit quaternion (|a| |b| + a.b, a x b) / norm turns the other point. Directions of no length
// and opposite directions give no turn. The solver makes up to 505 turns a leg and frame.
void TurnToward(const Vec3& pivot, Vec3& end, const Vec3& target, Vec3* other) {
  const Vec3 a = end - pivot;
  const Vec3 b = target - pivot;
  const double la = Length(a);
  const double lb = Length(b);
  const double lengths = la * lb;
  if (!(lengths > 0.0)) return;
  const double dot = Dot(a, b);
  if (dot <= -lengths) return;
  end = pivot + b * (la / lb);
  if (other == nullptr) return;
  const Vec3 axis = Cross(a, b);
  const double w = lengths + dot;
  const double scale = 1.0 / std::sqrt(w * w + Dot(axis, axis));
  const Vec3 u = axis * scale;  // vector part of the unit turn
  const double c = w * scale;   // its scalar part
  const Vec3 v = *other - pivot;
  const Vec3 t = Cross(u, v) * 2.0;
  *other = pivot + v + t * c + Cross(u, t);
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
  const Vec3 hip = LoadVec3(joints[Index(foot.hip)]);
  Vec3 knee = LoadVec3(joints[Index(foot.knee)]);
  Vec3 ankle = LoadVec3(joints[Index(foot.ankle)]);
  // A pass turns at the hip, the knee, the hip, the knee and the hip again.
  for (int pass = 0;; ++pass) {
    TurnToward(hip, ankle, target, &knee);
    TurnToward(knee, ankle, target, nullptr);
    TurnToward(hip, ankle, target, &knee);
    TurnToward(knee, ankle, target, nullptr);
    TurnToward(hip, ankle, target, &knee);
    if (Length(ankle - target) < kReached || pass == kLastPass) break;
  }
  StoreVec3(knee, joints[Index(foot.knee)]);
  StoreVec3(ankle, joints[Index(foot.ankle)]);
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
