// The key values of one person: the Hips translation and every joint's
// rotation relative to its parent, as Euler angles, frame by frame.

#include <algorithm>

#include "export/fbx/angle_continuity.h"
#include "export/fbx/skeleton_fbx_export.h"
#include "fbxio/anim_curve.h"
#include "math/euler_decomposition.h"
#include "math/quat.h"
#include "math/rotation.h"

namespace KSVodoRoviv {

namespace {

constexpr float kCentimetresPerMetre = 100.0f;

// The orientations of one frame in the file's axes. A hand without a track
// has none: its joints then keep the rest pose against the body's wrist.
struct FileFramePose {
  Quat body[kBodyJointCount];
  Quat hands[2][kHandJointCount];
  bool hasHand[2] = {false, false};
};

// (w, x, y, z) of the take becomes (w, -x, z, y) in the file's axes.
Quat ToFileRotation(const double q[4]) { return {q[0], -q[1], q[3], q[2]}; }

// Each coordinate goes to single precision before it is scaled.
void StoreFileRoot(const double metres[3], float out[3]) {
  out[0] = -kCentimetresPerMetre * static_cast<float>(metres[0]);
  out[1] = kCentimetresPerMetre * static_cast<float>(metres[2]);
  out[2] = kCentimetresPerMetre * static_cast<float>(metres[1]);
}

const HandFrame* HandTrack(const MotionData& person, int side) {
  return side == static_cast<int>(HandSide::Right) ? person.rightHand : person.leftHand;
}

constexpr Joint kWrists[2] = {Joint::RightHand, Joint::LeftHand};

FileFramePose PoseOfFrame(const MotionData& person, int frame) {
  FileFramePose pose;
  if (person.body != nullptr) {
    for (int j = 0; j < kBodyJointCount; ++j) {
      pose.body[j] = ToFileRotation(person.body[frame].segmentQuat[j]);
    }
  }
  for (int side = 0; side < 2; ++side) {
    const HandFrame* track = HandTrack(person, side);
    if (track == nullptr) continue;
    pose.hasHand[side] = true;
    for (int k = 0; k < kHandJointCount; ++k) {
      pose.hands[side][k] = ToFileRotation(track[frame].jointQuat[k]);
    }
    // The wrist turns with the hand's own orientation.
    if (person.body != nullptr) pose.body[Index(kWrists[side])] = pose.hands[side][0];
  }
  return pose;
}

// R = Rz(Z) Ry(Y) Rx(X) of a rotation matrix, stored Z, Y, X in degrees. At
// 90 degrees of pitch X is 0 and Z carries the whole turn, so the angles
// still make R.
void StoreZyxDegrees(const Matrix3<double>& r, float out[3]) {
  const std::array<double, 3> zyx = DecomposeEuler(r, EulerOrder::ZYX);
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(RadiansToDegrees(zyx[i]));
}

void MatrixOf(const Quat& q, Matrix3<double>& r) {
  const Quat unit = Normalized(q);  // a zero quaternion stays zero and gives zero angles
  const double values[4] = {unit.w, unit.x, unit.y, unit.z};
  QuaternionMatrixOf(values, r);
}

void StoreRelativeAngles(const Quat& parent, const Quat& child, float out[3]) {
  Matrix3<double> p, c, relative;
  MatrixOf(parent, p);
  MatrixOf(child, c);
  RelativeMatrixOf(p, c, relative);
  StoreZyxDegrees(relative, out);
}

void StoreAngles(const FileFramePose& pose, SkeletonFrameRecord& record) {
  Matrix3<double> hips;
  MatrixOf(pose.body[0], hips);
  StoreZyxDegrees(hips, record.body[0]);
  for (int j = 1; j < kBodyJointCount; ++j) {
    StoreRelativeAngles(pose.body[kBodyParents[j]], pose.body[j], record.body[j]);
  }
  float(*hands[2])[3] = {record.rightHand, record.leftHand};
  for (int side = 0; side < 2; ++side) {
    if (!pose.hasHand[side]) continue;
    for (int k = 1; k < kHandJointCount; ++k) {
      StoreRelativeAngles(pose.hands[side][kHandParents[k]], pose.hands[side][k], hands[side][k]);
    }
  }
}

// Every angle of a record near the same angle in the record before
// (angle_continuity.h).
void KeepNearPrevious(const SkeletonFrameRecord& previous, SkeletonFrameRecord& record) {
  const auto keep = [](const float(&before)[3], float(&angles)[3]) {
    for (int i = 0; i < 3; ++i) {
      angles[i] = static_cast<float>(NearestTurnDegrees(angles[i], before[i]));
    }
  };
  for (int j = 0; j < kBodyJointCount; ++j) keep(previous.body[j], record.body[j]);
  for (int k = 0; k < kHandJointCount; ++k) {
    keep(previous.rightHand[k], record.rightHand[k]);
    keep(previous.leftHand[k], record.leftHand[k]);
  }
}

SkeletonFrameRecord RestRecord(const MotionData& person) {
  SkeletonFrameRecord record;
  record.interpolation = fbx::key_flags::kConstant;
  StoreFileRoot(person.bodyRefPos[Index(Joint::Hips)], record.root);
  return record;
}

}  // namespace

void ComputeSkeletonFrames(SkeletonFbxExportState& state, const MotionData& person, int first,
                           int last, FractionSpan span) {
  // Reused from person to person: only the first person's frames allocate.
  state.frames.clear();
  const int count = std::max(0, last - first + 1);
  state.frames.reserve(static_cast<std::size_t>(count) + 1);
  const SkeletonFrameRecord rest = RestRecord(person);
  state.frames.push_back(rest);
  for (int i = first; i <= last; ++i) {
    // A person without a body track stays in the rest pose (identity
    // orientations give zero angles); its hands still move.
    SkeletonFrameRecord record = rest;
    if (person.body != nullptr) {
      StoreFileRoot(person.body[i].jointPos[Index(Joint::Hips)], record.root);
    }
    StoreAngles(PoseOfFrame(person, i), record);
    KeepNearPrevious(state.frames.back(), record);
    state.frames.push_back(record);
    const double done = static_cast<double>(i - first + 1) / count;
    state.run.PublishFraction(CappedFraction(span.from + (span.to - span.from) * done));
  }
}

}  // namespace KSVodoRoviv
