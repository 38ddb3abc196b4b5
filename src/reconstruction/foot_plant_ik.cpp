#include "reconstruction/foot_plant_ik.h"

#include <cstring>

#include "reconstruction/leg_ik.h"
#include "reconstruction/step_range.h"

namespace KSVodoRoviv::reconstruction {
namespace {

constexpr double kHeldBothFeetTurn = 1.0;  // radians a frame
constexpr double kHeldOtherTurn = 0.001;
constexpr double kLiftedTurn = 1.0;
constexpr double kUnliftedTurn = 1e-4;

// The range of the steps that always start at frame 0.
std::optional<StepRange> RangeFromStart(const MotionData& md, int last) {
  if (md.body == nullptr) return std::nullopt;
  const int end = std::min(last, LastFrameIndex(md));
  if (end < 1) return std::nullopt;
  return StepRange{0, end};
}

// The previous frame's corrected positions, and whether the next frame starts a new run.
struct HeldPose {
  PosePoints points;
  bool restart = true;

  // A run starts at the first frame and at every break; its first frame is not corrected.
  bool Restarts(const BodyFrame& frame, const PosePoints& pose) {
    if (!restart && !IsBreakFrame(frame)) return false;
    points = pose;
    restart = false;
    return true;
  }
};

// The landing foot's target: its anchor back where it stood, its lowest point at height 0.
Vec3 HeldTarget(const PosePoints& pose, const PosePoints& previous, const Foot& foot) {
  const FootHeights now = HeightsOf(pose, foot);
  const Vec3 shift = AnchorPoint(previous, foot, now) - AnchorPoint(pose, foot, now);
  const Vec3 ankle = LoadVec3(pose.joints[Index(foot.ankle)]);
  return {ankle.x + shift.x, ankle.y + shift.y, ankle.z - now.lowest};
}

// The foot's ankle where it stands, with its lowest point at height 0.
Vec3 GroundedTarget(const PosePoints& pose, const Foot& foot) {
  const Vec3 ankle = LoadVec3(pose.joints[Index(foot.ankle)]);
  return {ankle.x, ankle.y, ankle.z - HeightsOf(pose, foot).lowest};
}

// The frames 0 .. last of a step that corrects each frame and then limits its turns. On every
// frame that does not restart the run, `correct` (rig, frame, its pose, the held pose) edits
// the frame and gives the turn limit; a restart frame keeps the limit of the frame before.
template <typename Correct>
void CorrectWithTurnLimit(MotionData& md, int last, double firstMaxAngle, Correct correct) {
  const auto range = RangeFromStart(md, last);
  if (!range) return;
  const LegRig rig(md.bodyRefPos);
  HeldPose held;
  TurnLimiter limiter;
  double maxAngle = firstMaxAngle;
  double before[kBodyJointCount][4];
  PosePoints pose;
  for (int i = range->first; i <= range->last; ++i) {
    BodyFrame& f = md.body[i];
    std::memcpy(before, f.segmentQuat, sizeof before);
    rig.Pose(f, pose);
    if (!held.Restarts(f, pose)) maxAngle = correct(rig, f, pose, held.points);
    limiter.Apply(before, f.segmentQuat, maxAngle);
  }
}

// A held frame: the feet its sub-code names are held where they stood in the frame before.
double HoldFeetInHeldFrame(const LegRig& rig, BodyFrame& f, PosePoints& pose, PosePoints& held) {
  if (f.supportCode != SupportState::Held) {
    held = pose;
    return kHeldOtherTurn;
  }
  PosePoints work = pose;
  const uint32_t sub = f.supportSubCode;
  // Both feet: the right leg is solved first, then the left.
  for (const Foot& foot : kFeet) {
    if (sub == foot.plantedCode || sub == SupportSubState::BothFeet) {
      rig.Solve(foot, work.joints, HeldTarget(pose, held, foot));
    }
  }
  rig.RebuildSegments(work.joints, f.segmentQuat);
  rig.Pose(f, held);
  return sub == SupportSubState::BothFeet ? kHeldBothFeetTurn : kHeldOtherTurn;
}

// A swinging foot whose lowest point hangs below the supporting foot's is lifted to its level.
// The leg segments are rebuilt whether or not a foot was lifted.
double LiftSinkingSwingFoot(const LegRig& rig, BodyFrame& f, PosePoints& pose, PosePoints&) {
  double maxAngle = kUnliftedTurn;
  if (const Foot* support = SupportingFoot(f.supportCode)) {
    const Foot& swing = OtherFoot(*support);
    const double supportLowest = HeightsOf(pose, *support).lowest;
    const double swingLowest = HeightsOf(pose, swing).lowest;
    if (supportLowest > swingLowest) {
      const Vec3 lift{0.0, 0.0, supportLowest - swingLowest};
      rig.Solve(swing, pose.joints, LoadVec3(pose.joints[Index(swing.ankle)]) + lift);
      maxAngle = kLiftedTurn;
    }
  }
  rig.RebuildSegments(pose.joints, f.segmentQuat);
  return maxAngle;
}

}  // namespace

void FootPlantIk(MotionData& md, int first, int last) {
  const auto range = BodyStepRange(md, first, last);
  if (!range) return;
  const LegRig rig(md.bodyRefPos);
  HeldPose held;
  Vec3 bodyShift;
  Vec3 toeShift;
  PosePoints pose;
  PosePoints work;
  for (int i = range->first; i <= range->last; ++i) {
    BodyFrame& f = md.body[i];
    rig.Pose(f, pose);
    if (held.Restarts(f, pose)) continue;
    if (f.supportSubCode != SupportSubState::BothFeet) {
      held.points = pose;
      continue;
    }
    const Foot* support = SupportingFoot(f.supportCode);
    if (support != nullptr) {
      const Foot& landing = OtherFoot(*support);
      const Vec3 landingTarget = HeldTarget(pose, held.points, landing);
      const Vec3 supportTarget = GroundedTarget(pose, *support);
      bodyShift = supportTarget - LoadVec3(pose.joints[Index(support->ankle)]);
      work = pose;
      Translate(work.joints, kBodyJointCount, bodyShift);
      rig.Solve(landing, work.joints, landingTarget);
    } else {
      work = pose;
      Translate(work.joints, kBodyJointCount, bodyShift);
    }
    rig.RebuildSegments(work.joints, f.segmentQuat);
    rig.Pose(f, pose);
    if (support != nullptr) {
      const int toe = Index(support->toe);
      toeShift = LoadVec3(work.joints[toe]) - LoadVec3(pose.joints[toe]);
    }
    Translate(pose, toeShift);
    held.points = pose;
  }
}

void FootPlantIkSubstate(MotionData& md, int first, int last) {
  (void)first;  // held frames are always looked for from the start of the take
  CorrectWithTurnLimit(md, last, kHeldOtherTurn, HoldFeetInHeldFrame);
}

void FootPlantIkSmoothed(MotionData& md, int first, int last) {
  (void)first;  // always from the start of the take
  CorrectWithTurnLimit(md, last, kUnliftedTurn, LiftSinkingSwingFoot);
}

void FootPlantIkGrounded(MotionData& md, int first, int last) {
  const auto range = BodyStepRange(md, first, last);
  if (!range) return;
  const LegRig rig(md.bodyRefPos);
  PosePoints pose;
  for (int i = range->first; i <= range->last; ++i) {
    BodyFrame& f = md.body[i];
    if (IsAirborne(f.supportCode)) continue;
    rig.Pose(f, pose);
    for (const Foot& foot : kFeet) {
      rig.Solve(foot, pose.joints, LoadVec3(f.jointPos[Index(foot.ankle)]));
    }
    rig.RebuildSegments(pose.joints, f.segmentQuat);
  }
}

}  // namespace KSVodoRoviv::reconstruction
