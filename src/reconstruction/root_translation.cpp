/*
 * Rebuilds the root path frame by frame from support codes and computes the vertical velocity of
 * flights. Each pose is recomputed by forward kinematics, shifted against the previous finished
 * pose, grounded and stored, so every frame builds on the one before it. FillAirborneVelocity
 * writes the velocity that RebuildRootTranslation integrates in airborne frames, so it has to run
 * first for its values to count.
 */
#include "reconstruction/root_translation.h"

#include "math/forward_kinematics.h"
#include "reconstruction/foot_contacts.h"
#include "reconstruction/pose_arrays.h"
#include "reconstruction/step_range.h"

namespace KSVodoRoviv::reconstruction {
namespace {

// A support code the labelling never gives but a caller may store: both feet bear the body.
constexpr uint32_t kBothFeetSupportCode = 2;

// Measured against the frame's own contacts, so a drift in the stored height cancels out.
double HeightAboveContacts(const BodyFrame& f) {
  return f.jointPos[0][2] - LowestZ(f.contactPoints, kAllContacts);
}

// Vertical velocity at every frame strictly between take-off frame a and landing frame b.
void FillFlight(MotionData& md, int a, int b) {
  const double frequency = md.frequency;
  const double duration = (b - a) / frequency;
  const double rise = HeightAboveContacts(md.body[b]) - HeightAboveContacts(md.body[a]);
  // Solves rise = launch * T - g * T^2 / 2 for launch. With a = 10, b = 40, 60 Hz and no rise, T
  // is 0.5 s and launch 2.25 m/s; the velocity reaches 0 at frame 25, halfway.
  const double launch = rise / duration + 0.5 * kFlightGravity * duration;
  for (int j = a + 1; j < b; ++j) {
    md.body[j].rootVelocity[2] = launch - kFlightGravity * (j - a) / frequency;
  }
}

// The shift that keeps the support foot's lowest point where the previous frame left it.
Vec3 SupportShift(const Foot& foot, const PosePoints& pose, const PosePoints& previous) {
  const bool toeLower =
      LowestZ(pose.contacts, foot.toeGroup) <= LowestZ(pose.contacts, foot.ankleGroup);
  // The index is chosen in the current pose and read in both, so the shift compares the same
  // contact point.
  const int anchor = LowestPoint(pose.contacts, toeLower ? foot.toeGroup : foot.ankleGroup);
  return LoadVec3(previous.contacts[anchor]) - LoadVec3(pose.contacts[anchor]);
}

void Lower(PosePoints& pose, double h) { Translate(pose, Vec3{0.0, 0.0, -h}); }

void Ground(PosePoints& pose, uint32_t code, int frame, uint8_t grounding) {
  const double lowest = LowestZ(pose.contacts, kAllContacts);
  if (grounding != kGroundSupportFoot) {
    const bool supported = code == kBothFeetSupportCode || SupportingFoot(code) != nullptr;
    // A negative lowest point is lifted in any frame; a positive one is brought down only under
    // support, so flights keep their height.
    if (lowest < 0.0 || supported) Lower(pose, lowest);
    return;
  }
  const Foot* support = frame >= 1 ? SupportingFoot(code) : nullptr;
  if (support != nullptr) {
    Lower(pose, LowestZ(pose.contacts, support->contacts));
  } else if (lowest < 0.0) {
    Lower(pose, lowest);
  }
}

}  // namespace

void FillAirborneVelocity(MotionData& md, int first, int last) {
  const auto range = BodyStepRange(md, first, last);
  if (!range || !HasUsableFrequency(md)) return;
  bool inFlight = false;
  int takeOff = 0;
  // A flight counts only if its take-off and landing are both seen in this loop; one already under
  // way at the first frame is skipped.
  for (int i = range->first + 1; i <= range->last - 1; ++i) {
    const bool airborne = IsAirborne(md.body[i].supportCode);
    const bool wasAirborne = IsAirborne(md.body[i - 1].supportCode);
    if (airborne && !wasAirborne) {
      takeOff = i - 1;
      inFlight = true;
    } else if (wasAirborne && !airborne && inFlight) {
      inFlight = false;
      FillFlight(md, takeOff, i);
    }
  }
}

void RebuildRootTranslation(MotionData& md, int first, int last, uint8_t grounding) {
  const auto range = BodyStepRange(md, first, last);
  if (!range || !HasUsableFrequency(md)) return;
  const SkeletonGeometry geometry(md.bodyRefPos);
  Vec3 shift;
  bool restart = true;
  PosePoints previous;
  PosePoints pose;
  for (int i = range->first; i <= range->last; ++i) {
    BodyFrame& f = md.body[i];
    if (IsBreakFrame(f)) restart = true;
    BodyForwardKinematics(geometry, f.jointPos[0], f.segmentQuat, pose.joints, pose.contacts);
    if (restart) {
      // Comparing the pose with itself gives a zero support shift, so nothing carries over a
      // break.
      previous = pose;
      restart = false;
    }
    const uint32_t code = f.supportCode;
    if (const Foot* support = SupportingFoot(code)) {
      shift = SupportShift(*support, pose, previous);
    } else {
      if (IsAirborne(code)) {
        const Vec3 step = LoadVec3(f.rootVelocity) * (1.0 / md.frequency);
        StoreVec3(LoadVec3(previous.joints[0]) + step, previous.joints[0]);
      }
      shift = LoadVec3(previous.joints[0]) - LoadVec3(pose.joints[0]);
    }
    Translate(pose, shift);
    Ground(pose, code, i, grounding);
    // Taken after grounding, so the next frame anchors to the final position.
    previous = pose;
    StorePose(pose, f.jointPos, f.contactPoints);
  }
  // The frames after the range keep their heights and follow the last horizontal shift, up
  // to the next break.
  for (int i = range->last + 1; i < md.frameCount; ++i) {
    BodyFrame& f = md.body[i];
    shift.z = 0.0;
    // The zero persists, so later frames stay put too.
    if (IsBreakFrame(f)) shift = Vec3{};
    Translate(f.jointPos, kBodyJointCount, shift);
    Translate(f.contactPoints, kContactPointCount, shift);
  }
}

}  // namespace KSVodoRoviv::reconstruction
