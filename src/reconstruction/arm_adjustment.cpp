#include "reconstruction/arm_adjustment.h"

#include <algorithm>
#include <cmath>

#include "math/forward_kinematics.h"
#include "math/rotation.h"
#include "math/skeleton_tables.h"
#include "motiondata/records.h"
#include "motiondata/take_backup.h"

namespace KSVodoRoviv::reconstruction {
namespace {

// Weight of the turn against the angle between the upper arm's axis and the vertical:
// one half at kHalfWeightAngle, falling off over about kWeightSpread either side.
constexpr double kHalfWeightAngle = 0.7854;  // radians
constexpr double kWeightSteepness = -5.0;
constexpr double kWeightSpread = 0.3927;  // radians

struct Arm {
  Joint segments[3];  // upper arm, lower arm, hand
  double side;        // -1 right, +1 left: the sign of the turn and of the axis test
};

constexpr Arm kArms[] = {
    {{Joint::RightUpperArm, Joint::RightLowerArm, Joint::RightHand}, -1.0},
    {{Joint::LeftUpperArm, Joint::LeftLowerArm, Joint::LeftHand}, 1.0},
};

// For the right arm the angle of its x axis from straight down, for the left from straight up.
double ArmWeight(const Quat& upperArm, double side) {
  const Quat& q = upperArm;
  const double u = std::clamp(side * 2.0 * (q.x * q.z - q.w * q.y), -1.0, 1.0);
  const double a = std::acos(u);
  return 1.0 / (std::exp((kHalfWeightAngle - a) * kWeightSteepness / kWeightSpread) + 1.0);
}

}  // namespace

void AdjustArmQuaternions(BodyFrame& frame, double rightAngle, double leftAngle) {
  const double heading =
      QuatToEuler(LoadQuat(frame.segmentQuat[Index(Joint::Hips)]), EulerOrder::ZYX).z;
  const Quat h = AxisRotationZ(heading);
  const double angles[2] = {rightAngle, leftAngle};
  Quat turns[2];
  // Both weights come from the orientations before any of them changes.
  for (int a = 0; a < 2; ++a) {
    const Arm& arm = kArms[a];
    const double w = ArmWeight(LoadQuat(frame.segmentQuat[Index(arm.segments[0])]), arm.side);
    turns[a] = Multiply(Multiply(h, AxisRotationY(arm.side * w * angles[a])), Conjugate(h));
  }
  for (int a = 0; a < 2; ++a) {
    for (const Joint segment : kArms[a].segments) {
      double* q = frame.segmentQuat[Index(segment)];
      StoreQuat(Multiply(turns[a], LoadQuat(q)), q);
    }
  }
}

void AdjustArmsForModel(MotionData& md, double angle) {
  ChangeOrRestore(md, TakeWrites::Motion, [&] {
    if (md.body != nullptr) {
      for (int i = 0; i < md.frameCount; ++i) AdjustArmQuaternions(md.body[i], angle, angle);
    }
    UpdateKinematics(&md, 0, LastFrameIndex(md));
  });
}

}  // namespace KSVodoRoviv::reconstruction
