/*
 * Edits poses of a take in place, one frame at a time. An edit moves the root, reads the frame
 * into a normalised working pose, turns the joint there, writes the changed orientations back and
 * then derives the positions from them. EditFrame wraps this in a snapshot, so that a finite frame
 * which would turn non-finite is put back and the failure thrown. The span edit repeats the
 * one-frame edit without angle memory.
 */
#include "poseedit/frame_edit.h"

#include <algorithm>
#include <cmath>

#include "math/forward_kinematics.h"
#include "motiondata/records.h"
#include "motiondata/take_backup.h"
#include "poseedit/frame_pose.h"
#include "poseedit/joint_angles.h"

namespace KSVodoRoviv::poseedit {

namespace {

// Points into the caller's tables, so writing through the result changes the memory. Whatever is
// not a body joint is taken for a finger, so the None kind must not reach this.
double* MemoryEntry(EulerAccumulators& tables, const PoseJoint& joint) {
  if (joint.kind == PoseJoint::Kind::Body) return tables.body[joint.index];
  return joint.side == 0 ? tables.rightHand[joint.index] : tables.leftHand[joint.index];
}

// The joint's new orientation: its global angles raised by the turn.
Quat TurnedOrientation(const Quat& current, const PoseJoint& joint, const Vec3& turn,
                       AngleMemory* memory) {
  if (memory == nullptr || !FollowersOf(joint).accumulates) {
    return OrientationFromAngles(RaisedAngles(OrientationAngles(current), turn));
  }
  double* entry = MemoryEntry(memory->tables, joint);
  // A reseed replaces the entry with the pose's present angles. Otherwise the entry leads and the
  // pose is not consulted: with 30 remembered, a turn of 5 stores 35 whatever the frame holds.
  if (memory->reseed) StoreVec3(OrientationAngles(current), entry);
  const Vec3 angles = RaisedAngles(LoadVec3(entry), turn);
  StoreVec3(angles, entry);
  return OrientationFromAngles(angles);
}

}  // namespace

bool ChangesPose(std::uint32_t mode) {
  return IsMode(mode, PoseEditMode::TurnAlone) || IsMode(mode, PoseEditMode::TurnWithFollowers);
}

bool MovedRootsStayFinite(const MotionData& take, std::ptrdiff_t first, std::ptrdiff_t count,
                          const Vec3& move) {
  for (std::ptrdiff_t f = first; f < first + count; ++f) {
    // Joint 0 is the root. The sum is only tested, not stored, and an empty range passes.
    const Vec3 moved = LoadVec3(take.body[f].jointPos[0]) + move;
    if (!std::isfinite(moved.x) || !std::isfinite(moved.y) || !std::isfinite(moved.z)) return false;
  }
  return true;
}

namespace {

// What an edit of one frame may change: the frame's parts and the angle memory.
class FrameBackup {
 public:
  // Must be built before the edit starts. Hands are copied only where the take has a track; of the
  // memory, the tables are kept but not the reseed flag.
  FrameBackup(const MotionData& take, std::ptrdiff_t frame, const AngleMemory* memory)
      : frame_(frame), body_(take.body[frame]) {
    if (take.rightHand != nullptr) right_ = take.rightHand[frame];
    if (take.leftHand != nullptr) left_ = take.leftHand[frame];
    if (memory != nullptr) tables_ = memory->tables;
  }

  void Restore(MotionData& take, AngleMemory* memory) const {
    take.body[frame_] = body_;
    if (take.rightHand != nullptr) take.rightHand[frame_] = right_;
    if (take.leftHand != nullptr) take.leftHand[frame_] = left_;
    if (memory != nullptr) memory->tables = tables_;
  }

 private:
  std::ptrdiff_t frame_;
  BodyFrame body_;
  HandFrame right_{};
  HandFrame left_{};
  EulerAccumulators tables_{};
};

void EditFrameValues(MotionData& take, const SkeletonGeometry& geometry, std::ptrdiff_t frame,
                     const PoseEdit& edit, AngleMemory* memory) {
  if (ChangesPose(edit.mode)) {
    double* root = take.body[frame].jointPos[0];
    StoreVec3(LoadVec3(root) + edit.move, root);
    // A copy: normalising it leaves the stored orientations alone until WriteOrientations.
    FramePose pose = ReadNormalisedPose(take, frame);
    const PoseJoint joint = ResolvePoseJoint(edit.joint);
    // A finger of an absent hand has nothing to turn, yet the root move above still stands.
    if (NamesOrientation(pose, joint)) {
      const bool withFollowers = IsMode(edit.mode, PoseEditMode::TurnWithFollowers);
      // Turning a joint alone passes no memory, so the tables are neither read nor changed.
      const Quat turned = TurnedOrientation(OrientationOf(pose, joint), joint, edit.turn,
                                            withFollowers ? memory : nullptr);
      SetJointOrientation(pose, joint, turned, withFollowers);
      WriteOrientations(take, frame, pose, joint, withFollowers);
    }
  }
  // Runs in every mode, after the root and the orientations are final, because the positions are
  // computed from both.
  RefreshFramePositions(take, geometry, frame);
}

}  // namespace

void EditFrame(MotionData& take, const SkeletonGeometry& geometry, std::ptrdiff_t frame,
               const PoseEdit& edit, AngleMemory* memory) {
  // Leaves before the root move, so an out-of-range joint number changes nothing at all.
  if (edit.joint >= kPoseJointCount) return;
  // A frame that already held a non-finite value is edited without rollback or exception.
  const bool wasFinite = FrameValuesAreFinite(take, frame);
  const FrameBackup backup(take, frame, memory);
  EditFrameValues(take, geometry, frame, edit, memory);
  if (wasFinite && !FrameValuesAreFinite(take, frame)) {
    backup.Restore(take, memory);
    throw NonFiniteResult();
  }
}

void ApplyKeyPoseSpan(MotionData& take, const SkeletonGeometry& geometry, const PoseEdit& edit,
                      std::ptrdiff_t first, std::ptrdiff_t count) {
  const std::ptrdiff_t begin = std::max<std::ptrdiff_t>(first, 0);
  // Clips the span to the take: first -2 with count 5 ends at 3, so frames 0, 1 and 2 are edited.
  // A negative count edits none.
  const std::ptrdiff_t end = std::min(first + std::max<std::ptrdiff_t>(count, 0), FrameCount(take));
  // An exception at one frame ends the loop and leaves the frames before it edited.
  for (std::ptrdiff_t f = begin; f < end; ++f) EditFrame(take, geometry, f, edit);
}

void RefreshFramePositions(MotionData& take, const SkeletonGeometry& geometry,
                           std::ptrdiff_t frame) {
  BodyFrame& body = take.body[frame];
  // The root passed in is also the first entry of the joint positions passed for output, so the
  // two arguments overlap.
  BodyForwardKinematics(geometry, body.jointPos[0], body.segmentQuat, body.jointPos,
                        body.contactPoints);
  // Has to follow the kinematics, as it copies the joint positions just computed.
  CopyWristPositions(take, frame);
}

void CopyWristPositions(MotionData& take, std::ptrdiff_t frame) {
  const BodyFrame& body = take.body[frame];
  for (int s = 0; s < kHandSideCount; ++s) {
    HandFrame* track = HandTrack(take, s);
    if (track != nullptr) {
      std::copy_n(body.jointPos[Index(kHandSides[s].wrist)], 3, track[frame].wristPos);
    }
  }
}

}  // namespace KSVodoRoviv::poseedit
