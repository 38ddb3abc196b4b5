#include "poseedit/single_frame_pose.h"

#include <new>

#include "math/skeleton_geometry.h"
#include "motiondata/records.h"
#include "poseedit/frame_pose.h"
#include "poseedit/pose_joints.h"
#include "poseedit/take_handover.h"

namespace KSVodoRoviv::poseedit {

namespace {

bool EditsAFrame(const MotionData& take, std::uint32_t frame, const PoseEdit& edit) {
  return frame < FrameCount(take) && edit.joint < kPoseJointCount;
}

// Whether the edit goes ahead. An edit that names no frame or joint of the take only brings
// its orientations to unit length, and a move that would carry the root beyond the range of
// doubles is refused before anything changes.
bool PrepareEdit(MotionData& take, std::uint32_t frame, const PoseEdit& edit) {
  if (take.body == nullptr) return false;
  if (!EditsAFrame(take, frame, edit)) {
    NormaliseOrientations(take);
    return false;
  }
  if (ChangesPose(edit.mode) && !MovedRootsStayFinite(take, frame, 1, edit.move)) {
    throw RootBeyondRange();
  }
  return true;
}

}  // namespace

void EditSingleFramePose(MotionData& take, EulerAccumulators& angles, std::uint32_t frame,
                         const PoseEdit& edit, bool reseed) {
  if (!PrepareEdit(take, frame, edit)) return;
  // The rest of the take keeps its stored values: only this frame is touched.
  const SkeletonGeometry geometry(take.bodyRefPos);
  AngleMemory memory{angles, reseed};
  EditFrame(take, geometry, frame, edit, &memory);
}

void EditSingleFrameKeyPose(MotionData& source, MotionData& destination, std::uint32_t frame,
                            const PoseEdit& edit) {
  if (!PrepareEdit(source, frame, edit)) return;
  const SkeletonGeometry geometry(source.bodyRefPos);
  if (&source == &destination) {
    // The record receives its own copy with the edit: the same values in place.
    EditFrame(source, geometry, frame, edit);
    return;
  }
  WorkingTake result;
  if (!CopyMotionData(&result.get(), &source)) throw std::bad_alloc();
  NormaliseOrientations(source);
  EditFrame(result.get(), geometry, frame, edit);
  HandOver(result.get(), destination, source);
}

}  // namespace KSVodoRoviv::poseedit
