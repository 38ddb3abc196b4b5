#include "poseedit/multi_frame_key_pose.h"

#include <new>

#include "motiondata/records.h"
#include "motiondata/take_backup.h"
#include "poseedit/frame_pose.h"
#include "poseedit/pose_joints.h"
#include "poseedit/rotation_key.h"
#include "poseedit/take_handover.h"
#include "poseedit/translation_key.h"
#include "reconstruction/pipelines.h"

namespace KSVodoRoviv::poseedit {

namespace {

bool IsZero(const Vec3& v) { return v.x == 0.0 && v.y == 0.0 && v.z == 0.0; }

bool Present(const std::int32_t frames[kKeyPoseEntryCount], int entry) {
  return frames[entry] >= 0;
}

// Every present entry inside the take, none before an earlier one.
bool InOrderInsideTake(const std::int32_t frames[kKeyPoseEntryCount], std::ptrdiff_t frameCount) {
  std::ptrdiff_t earlier = 0;
  for (int e = 0; e < kKeyPoseEntryCount; ++e) {
    if (!Present(frames, e)) continue;
    if (frames[e] < earlier || frames[e] >= frameCount) return false;
    earlier = frames[e];
  }
  return true;
}

// A hold of the root over the whole take with nothing moved: the take's root
// path is rebuilt from its support phases.
bool HoldsRootOverWholeTake(const std::int32_t frames[kKeyPoseEntryCount],
                            std::ptrdiff_t frameCount, const PoseEdit& edit) {
  return !Present(frames, kBlendInStart) && !Present(frames, kBlendOutEnd) &&
         frames[kHoldStart] == 0 && frames[kHoldEnd] == frameCount - 1 &&
         edit.joint == static_cast<std::uint32_t>(Index(Joint::Hips)) &&
         IsMode(edit.mode, PoseEditMode::TurnWithFollowers) && IsZero(edit.move);
}

// The roots a hold moves stay within the doubles; the translation keys keep
// their own paths within them.
bool HeldRootsStayFinite(const MotionData& take, const PoseEdit& edit, const KeyPosePlan& plan) {
  return !plan.hold || !ChangesPose(edit.mode) ||
         MovedRootsStayFinite(take, plan.hold->first, plan.hold->count, edit.move);
}

// Moves the roots of the frames after `last` by the offset; their positions follow.
void CarryRootOffset(MotionData& take, const SkeletonGeometry& geometry, std::ptrdiff_t last,
                     const Vec3& offset, bool withHeight) {
  const Vec3 step{offset.x, offset.y, withHeight ? offset.z : 0.0};
  if (IsZero(step)) return;
  const std::ptrdiff_t carried = FrameCount(take) - last - 1;
  if (!MovedRootsStayFinite(take, last + 1, carried, step)) throw RootBeyondRange();
  for (std::ptrdiff_t f = last + 1; f < FrameCount(take); ++f) {
    double* root = take.body[f].jointPos[0];
    StoreVec3(LoadVec3(root) + step, root);
    RefreshFramePositions(take, geometry, f);
  }
}

void ApplyKeyPose(MotionData& take, const PoseEdit& edit, const KeyPosePlan& plan,
                  const std::int32_t frames[kKeyPoseEntryCount], bool carryRoot) {
  const SkeletonGeometry geometry(take.bodyRefPos);
  const Vec3 rootBefore = LoadVec3(take.body[plan.lastEdited].jointPos[0]);
  if (plan.merged) ApplyKeyEdit(take, geometry, edit, *plan.merged);
  if (plan.blendIn) ApplyKeyEdit(take, geometry, edit, *plan.blendIn);
  if (plan.hold) {
    // A hold that opens the key pose starts from the source at unit length;
    // after a blend-in it goes on from the blended frames.
    if (!plan.blendIn) NormaliseOrientations(take);
    ApplyKeyPoseSpan(take, geometry, edit, plan.hold->first, plan.hold->count);
  }
  if (plan.blendOut) ApplyKeyEdit(take, geometry, edit, *plan.blendOut);
  if (HoldsRootOverWholeTake(frames, FrameCount(take), edit)) reconstruction::DriveMotion(take);
  if (carryRoot) {
    const Vec3 offset = LoadVec3(take.body[plan.lastEdited].jointPos[0]) - rootBefore;
    // A blended turn leaves the height to the floor settling.
    CarryRootOffset(take, geometry, plan.lastEdited, offset,
                    !plan.AppliesKeyPart() || !IsZero(edit.move));
  }
}

}  // namespace

std::optional<KeyPosePlan> PlanKeyPose(const std::int32_t frames[kKeyPoseEntryCount],
                                       std::ptrdiff_t frameCount) {
  if (!Present(frames, kKeyFrame) || !InOrderInsideTake(frames, frameCount)) return std::nullopt;
  const std::ptrdiff_t k0 = frames[kBlendInStart], k2 = frames[kKeyFrame],
                       k4 = frames[kBlendOutEnd];
  const std::ptrdiff_t inEnd = Present(frames, kHoldStart) ? frames[kHoldStart] : k2;
  const std::ptrdiff_t outStart = Present(frames, kHoldEnd) ? frames[kHoldEnd] : k2;
  const bool blendIn = Present(frames, kBlendInStart) && k0 < inEnd;
  const bool blendOut = Present(frames, kBlendOutEnd) && outStart < k4;

  KeyPosePlan plan;
  plan.lastEdited = Present(frames, kBlendOutEnd) ? k4 : outStart;
  if (blendIn && blendOut && inEnd == outStart) {
    plan.merged = KeyPart{k0, k2, k4 - k0 + 1};
    return plan;
  }
  // A blend's key frame carries the full edit, so the hold starts after the
  // blend-in and ends before the blend-out.
  if (blendIn) plan.blendIn = KeyPart{k0, inEnd, inEnd - k0 + 1};
  const bool oneBlend = blendIn != blendOut;
  if (!(oneBlend && inEnd == outStart)) {
    const std::ptrdiff_t first = blendIn ? inEnd + 1 : inEnd;
    const std::ptrdiff_t last = blendOut ? outStart - 1 : outStart;
    plan.hold = HoldPart{first, last - first + 1};
  }
  if (blendOut) plan.blendOut = KeyPart{outStart, outStart, k4 - outStart + 1};
  return plan;
}

void ApplyKeyEdit(MotionData& take, const SkeletonGeometry& geometry, const PoseEdit& edit,
                  const KeyPart& part) {
  if (!IsZero(edit.move)) {
    ApplyTranslationKey(take, geometry, part.first, part.key, edit.move, part.count);
  } else if (!IsZero(edit.turn)) {
    ApplyRotationKey(take, geometry, edit.mode, part.first, edit.joint, part.key, edit.turn,
                     part.count);
  }
}

void EditMultiFrameKeyPose(MotionData& source, MotionData& destination, const PoseEdit& edit,
                           const std::int32_t frames[kKeyPoseEntryCount], bool carryRoot) {
  const bool inPlace = &source == &destination;
  const std::optional<KeyPosePlan> plan =
      source.body != nullptr ? PlanKeyPose(frames, FrameCount(source)) : std::nullopt;
  if (plan && !HeldRootsStayFinite(source, edit, *plan)) throw RootBeyondRange();
  WorkingTake copy;
  MotionData& work = inPlace ? source : copy.get();
  // Everything that needs memory is had before either record changes.
  if (!inPlace && !CopyMotionData(&work, &source)) throw std::bad_alloc();
  if (plan) {
    // In place, a span refused part way (a value that would not be finite) is put back whole.
    const auto apply = [&] { ApplyKeyPose(work, edit, *plan, frames, carryRoot); };
    if (inPlace) {
      ChangeOrRestore(work, TakeWrites::Motion, apply);
    } else {
      apply();
    }
  }
  if (!inPlace) {
    // The parts work on the copy alone: the source changes only once they are done.
    // Spans write the copy beyond the edit of single frames; it is checked whole.
    RequireFiniteResult(source, work);
    NormaliseOrientations(source);
    HandOver(work, destination, source);
  }
}

}  // namespace KSVodoRoviv::poseedit
