/*
 * Moves a retargeted take so that its path follows the source's, scaled by the ratio of hip
 * heights. RecordTrajectory must run while the record still holds the source's skeleton and poses;
 * CorrectRetargetedTrajectory then shifts each frame, using the point that moved least in the
 * source as its anchor. Each shift builds on the frame corrected before it, so frames have to be
 * handled in order.
 */
#include <cmath>

#include "math/forward_kinematics.h"
#include "reconstruction/pose_arrays.h"
#include "reconstruction/retargeting.h"
#include "reconstruction/step_range.h"

namespace KSVodoRoviv::reconstruction {
namespace {

// The index of the smallest displacement between two point sets, the first on ties.
int LeastMoved(const double (*now)[3], const double (*before)[3], int n, double& distance) {
  // Point 0 is read before the loop, so n must be at least 1.
  int best = 0;
  distance = Length(LoadVec3(now[0]) - LoadVec3(before[0]));
  for (int k = 1; k < n; ++k) {
    const double d = Length(LoadVec3(now[k]) - LoadVec3(before[k]));
    if (d < distance) {
      distance = d;
      best = k;
    }
  }
  return best;
}

// The target's hip height over the source's; a source without a hip height keeps the scale.
double HipScale(const MotionData& md, const SourceTrajectory& source) {
  const double sourceHip = source.hipHeight;
  if (sourceHip == 0.0) return 1.0;
  const double s = md.bodyRefPos[0][2] / sourceHip;
  // A ratio that is NaN or infinite would spread into every position, so it also falls back to 1.
  return std::isfinite(s) ? s : 1.0;
}

}  // namespace

SourceTrajectory RecordTrajectory(const MotionData& md) {
  SourceTrajectory source;
  source.hipHeight = md.bodyRefPos[0][2];
  if (md.body == nullptr || md.frameCount < 1) return source;
  source.frames.resize(md.frameCount);
  const SkeletonGeometry geometry(md.bodyRefPos);
  for (int i = 0; i < md.frameCount; ++i) {
    const BodyFrame& f = md.body[i];
    PosePoints& p = source.frames[i];
    BodyForwardKinematics(geometry, f.jointPos[0], f.segmentQuat, p.joints, p.contacts);
  }
  return source;
}

void CorrectRetargetedTrajectory(MotionData& md, const SourceTrajectory& source,
                                 const double referenceRoot[3]) {
  const double s = HipScale(md, source);
  if (md.body == nullptr || md.frameCount < 1 ||
      source.frames.size() < static_cast<size_t>(md.frameCount)) {
    return;
  }
  PosePoints previous;        // the record's previous frame, shifted
  PosePoints sourcePrevious;  // the source's previous frame
  Vec3 shift;
  for (int i = 0; i < md.frameCount; ++i) {
    BodyFrame& f = md.body[i];
    const PosePoints& o = source.frames[i];
    const Vec3 root = LoadVec3(f.jointPos[0]);
    if (i == 0) {
      shift.x = referenceRoot[0] - root.x;
      shift.y = referenceRoot[1] - root.y;
    } else if (!IsBreakFrame(f)) {
      // On a break frame this branch is skipped: x and y keep the last shift, and only z is
      // computed anew.
      double jointMove;
      double contactMove;
      const int joint = LeastMoved(o.joints, sourcePrevious.joints, kBodyJointCount, jointMove);
      const int contact =
          LeastMoved(o.contacts, sourcePrevious.contacts, kContactPointCount, contactMove);
      // On a tie the contact point is the anchor.
      const bool byJoint = jointMove < contactMove;
      const double* now = byJoint ? f.jointPos[joint] : f.contactPoints[contact];
      const double* before = byJoint ? previous.joints[joint] : previous.contacts[contact];
      const double* sourceNow = byJoint ? o.joints[joint] : o.contacts[contact];
      const double* sourceBefore =
          byJoint ? sourcePrevious.joints[joint] : sourcePrevious.contacts[contact];
      // The anchor ends at its previous corrected place plus the scaled source step. With before
      // 2.0, now 2.5, a source step of 0.1 and s = 0.9, the shift is -0.5 + 0.09 = -0.41, which
      // puts it at 2.09. The z part is overwritten below.
      shift = LoadVec3(before) - LoadVec3(now) + (LoadVec3(sourceNow) - LoadVec3(sourceBefore)) * s;
    }
    // The root height is always the source's, scaled.
    shift.z = s * o.joints[0][2] - root.z;
    Translate(f.jointPos, kBodyJointCount, shift);
    Translate(f.contactPoints, kContactPointCount, shift);
    // Must follow both Translate calls, since the next frame is measured against shifted
    // positions.
    LoadPose(previous, f.jointPos, f.contactPoints);
    sourcePrevious = o;
  }
}

}  // namespace KSVodoRoviv::reconstruction
