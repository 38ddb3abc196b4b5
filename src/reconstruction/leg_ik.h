// The two-bone leg solver, the rebuild of leg segment orientations from joint positions and
// the turn limiter that the foot-plant steps share.
#pragma once

#include <algorithm>

#include "kinovar/kinovar.h"
#include "math/quat.h"
#include "math/skeleton_geometry.h"
#include "math/vec3.h"
#include "reconstruction/foot_contacts.h"
#include "reconstruction/pose_arrays.h"

namespace KSVodoRoviv::reconstruction {

// Reference aim of one leg segment, from its rest bone (upper joint minus lower joint).
struct SegmentAim {
  double aim[4];        // turns the x axis onto the rest bone
  double reference[3];  // perpendicular to the rest bone
  double roll[4];       // roll of that perpendicular about x
};

// One leg of the reference skeleton. A leg with a zero-length bone has no direction to solve
// along and is left as it is.
struct LegModel {
  const Foot* foot;
  SegmentAim thigh;
  SegmentAim shin;
  bool solvable;
};

// What every foot-plant step builds once per call from the take's reference pose.
class LegRig {
 public:
  explicit LegRig(const double refPos[kBodyJointCount][3]);

  // Forward kinematics of a frame from its stored root and orientations.
  void Pose(const BodyFrame& frame, PosePoints& pose) const;

  // Turns hip and knee of the leg in `joints` until its ankle reaches the target, within
  // 1e-5 m or 101 passes. The toe is not moved.
  void Solve(const Foot& foot, double (*joints)[3], const Vec3& target) const;

  // Thigh and shin orientations of both legs rebuilt from the joint positions.
  void RebuildSegments(const double (*joints)[3], double (*quats)[4]) const;

 private:
  const LegModel& leg(const Foot& foot) const {
    return foot.hip == kRightFoot.hip ? legs_[0] : legs_[1];
  }

  SkeletonGeometry geometry_;
  LegModel legs_[2];
};

// Lowest point of each foot and of its groups in a pose.
struct FootHeights {
  double lowest;  // the toe joint and the foot's nine contact points
  double toeGroup;
  double ankleGroup;
};

FootHeights HeightsOf(const PosePoints& pose, const Foot& foot);

// The point a foot is held by: its ankle-group point when that group is lower, else its toe.
Vec3 AnchorPoint(const PosePoints& pose, const Foot& foot, const FootHeights& heights);

// Limits how far each segment turns from the previous frame's result beyond the turn of the
// unchanged motion between the two frames.
class TurnLimiter {
 public:
  // before: the frame's orientations as the step found them; quats: as it leaves them.
  void Apply(const double (*before)[4], double (*quats)[4], double maxAngle);

 private:
  bool started_ = false;
  double previousBefore_[kBodyJointCount][4];
  double previousAfter_[kBodyJointCount][4];
};

}  // namespace KSVodoRoviv::reconstruction
