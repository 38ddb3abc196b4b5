/*
 * Corrects stored foot positions and root heights in three passes. The first two move only ankle
 * and toe and leave the segment orientations alone: one lowers planted feet to the ground, the
 * other spreads jumps between planted and free frames, also those the lowering makes, so it has to
 * run second. The third ramps root heights and recomputes the joints from root and orientations,
 * so ankle and toe edits not carried by the orientations are lost there.
 */
#include "reconstruction/ground_drift.h"

#include <algorithm>
#include <cstring>

#include "math/forward_kinematics.h"
#include "reconstruction/foot_contacts.h"
#include "reconstruction/pose_arrays.h"
#include "reconstruction/step_range.h"

namespace KSVodoRoviv::reconstruction {
namespace {

constexpr int kMaxTouchdownBlend = 5;  // free frames that share a touchdown jump
constexpr int kMaxLiftOffBlend = 5;    // frames after a lift-off that share its jump
constexpr int kMaxRampFrames = 20;

using Joints = double[kBodyJointCount][3];

void SubtractFromFoot(BodyFrame& frame, const Foot& foot, const Vec3& v) {
  for (const Joint j : {foot.ankle, foot.toe}) {
    StoreVec3(LoadVec3(frame.jointPos[Index(j)]) - v, frame.jointPos[Index(j)]);
  }
}

// The blending state of one foot.
struct FootDrift {
  int freeFrames = 0;       // since the foot was last planted
  bool windowOpen = false;  // after a lift-off
  int windowFrames = 0;
  Vec3 liftOffJump;
};

// Ankle and toe both move by the ankle's jump, so the foot is not bent. With m = 3, frames i - 3
// to i - 1 take 1/4, 2/4 and 3/4 of it. A foot with no free frame counted gives m = 0 and moves
// nothing.
void BlendTouchdown(MotionData& md, int i, const Foot& foot, const Joints& previous,
                    const Joints& current, FootDrift& drift) {
  const int ankle = Index(foot.ankle);
  const Vec3 jump = LoadVec3(previous[ankle]) - LoadVec3(current[ankle]);
  const int m = std::min(drift.freeFrames, kMaxTouchdownBlend);
  for (int f = std::max(i - m, 0); f <= i - 1; ++f) {
    SubtractFromFoot(md.body[f], foot, jump * (double(f - i + m + 1) / (m + 1)));
  }
  drift.freeFrames = 0;
}

void CloseLiftOffWindow(MotionData& md, int i, const Foot& foot, FootDrift& drift) {
  const int c = drift.windowFrames;
  for (int f = std::max(i - c, 0); f <= i; ++f) {
    // The share shrinks away from the lift-off: c = 3 gives 4/5, 3/5, 2/5 and 1/5 for frames i - 3
    // to i.
    SubtractFromFoot(md.body[f], foot, drift.liftOffJump * (double(i - f + 1) / (c + 2)));
  }
  drift.windowOpen = false;
}

void BlendFoot(MotionData& md, int i, const Foot& foot, const Joints& previous,
               const Joints& current, FootDrift& drift) {
  const bool planted = IsPlanted(md.body[i].supportSubCode, foot);
  const bool wasPlanted = IsPlanted(md.body[i - 1].supportSubCode, foot);
  if (!planted) {
    if (wasPlanted) {
      const int ankle = Index(foot.ankle);
      drift.liftOffJump = LoadVec3(current[ankle]) - LoadVec3(previous[ankle]);
      drift.windowOpen = true;
      drift.windowFrames = 0;
    }
    ++drift.freeFrames;
  } else if (!wasPlanted) {
    BlendTouchdown(md, i, foot, previous, current, drift);
  }
  if (!drift.windowOpen) return;
  // After a lift-off at frame L the count is 6 once L + 5 is done, so the window closes at L + 6
  // unless a new plant or the end of the take closes it sooner.
  if (!planted && drift.windowFrames <= kMaxLiftOffBlend &&
      drift.windowFrames + 1 + i < md.frameCount) {
    ++drift.windowFrames;
  } else {
    CloseLiftOffWindow(md, i, foot, drift);
  }
}

void RampRootHeights(MotionData& md) {
  int run = 0;
  for (int i = 1; i < md.frameCount; ++i) {
    if (md.body[i].supportCode == md.body[i - 1].supportCode) {
      ++run;
      continue;
    }
    const double rise = md.body[i].jointPos[0][2] - md.body[i - 1].jointPos[0][2];
    if (!(rise > 0.0)) continue;
    const int m = std::min(run, kMaxRampFrames);
    for (int k = 1; k <= m; ++k) {
      // A rise of 0.04 with m = 3 lifts frames i - 3 to i - 1 by 0.01, 0.02 and 0.03. Since run
      // stays below i, frame 0 is never lifted.
      md.body[i - k].jointPos[0][2] += double(m - k + 1) / (m + 1) * rise;
    }
    run = 0;
  }
}

}  // namespace

void CorrectGroundHeight(MotionData& md, int first, int last) {
  const auto range = BodyStepRange(md, first, last);
  if (!range) return;
  const SkeletonGeometry geometry(md.bodyRefPos);
  PosePoints fk;
  for (int i = range->first; i <= range->last; ++i) {
    BodyFrame& f = md.body[i];
    BodyForwardKinematics(geometry, f.jointPos[0], f.segmentQuat, fk.joints, fk.contacts);
    for (const Foot& foot : kFeet) {
      const int ankle = Index(foot.ankle);
      const int toe = Index(foot.toe);
      // The stored ankle may differ from the one that root and orientations give; hanging toe and
      // contact points from it keeps the foot's tilt.
      const Vec3 hang = LoadVec3(f.jointPos[ankle]) - LoadVec3(fk.joints[ankle]);
      StoreVec3(LoadVec3(fk.joints[toe]) + hang, f.jointPos[toe]);
      Translate(fk.contacts + foot.contacts.first, foot.contacts.count, hang);
      // Frame 0 of the take is never lowered.
      if (i < 1 || !IsPlanted(f.supportSubCode, foot)) continue;
      const double floating = LowestZ(fk.contacts, foot.contacts);
      if (floating > 0.0) {
        f.jointPos[ankle][2] -= floating;
        f.jointPos[toe][2] -= floating;
      }
    }
  }
}

void BlendFootDrift(MotionData& md, int first, int last) {
  if (md.body == nullptr) return;
  const auto range = ClampStepRange(md, std::max(first, 1), last);
  if (!range) return;
  FootDrift drift[2];
  Joints previous;
  Joints current;
  std::memcpy(previous, md.body[range->first - 1].jointPos, sizeof previous);
  for (int i = range->first; i <= range->last; ++i) {
    // Copied before blending touches frame i, so jumps are measured between uncorrected positions.
    std::memcpy(current, md.body[i].jointPos, sizeof current);
    // A frame with its root at exactly 0 in x and y is not blended and not counted, yet serves as
    // previous for the next one.
    if (!(current[0][0] == 0.0 && current[0][1] == 0.0)) {
      for (int side = 0; side < 2; ++side)
        BlendFoot(md, i, kFeet[side], previous, current, drift[side]);
    }
    std::memcpy(previous, current, sizeof previous);
  }
}

void FixVerticalDrift(MotionData& md) {
  if (md.body == nullptr || md.frameCount < 1) return;
  // Ramped first, because the kinematics below start from the root.
  if (md.frameCount >= 2) RampRootHeights(md);
  const SkeletonGeometry geometry(md.bodyRefPos);
  for (int i = 0; i < md.frameCount; ++i) {
    BodyFrame& f = md.body[i];
    BodyForwardKinematics(geometry, f.jointPos[0], f.segmentQuat, f.jointPos, f.contactPoints);
    if (const Foot* support = SupportingFoot(f.supportCode)) {
      const double lowest = LowestZ(f.contactPoints, support->contacts);
      if (lowest < 0.0) {
        Translate(f.jointPos, kBodyJointCount, Vec3{0.0, 0.0, -lowest});
        Translate(f.contactPoints, kContactPointCount, Vec3{0.0, 0.0, -lowest});
      }
    }
  }
}

}  // namespace KSVodoRoviv::reconstruction
