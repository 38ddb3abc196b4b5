#include "motiondata/loop_join.h"

#include <algorithm>
#include <array>
#include <optional>

#include "math/forward_kinematics.h"
#include "math/quat.h"
#include "math/skeleton_geometry.h"
#include "math/vec3.h"
#include "motiondata/take_backup.h"
#include "platform/console.h"

namespace KSVodoRoviv {

namespace {

constexpr double kAfterPreparation = 0.4;
constexpr double kAfterRotations = 0.8;

template <std::size_t N>
using Rotations = std::array<Quat, N>;

// Local rotations conj(parent) (x) joint of the stored absolute quaternions;
// joint 0 keeps its absolute one. Parents come before their children.
template <std::size_t N>
Rotations<N> LocalRotations(const double (&absolute)[N][4],
                            const std::array<std::int32_t, N>& parents) {
  Rotations<N> local;
  local[0] = LoadQuat(absolute[0]);
  for (std::size_t j = 1; j < N; ++j) {
    local[j] = Multiply(Conjugate(LoadQuat(absolute[parents[j]])), LoadQuat(absolute[j]));
  }
  return local;
}

template <std::size_t N>
void StoreComposed(const Rotations<N>& local, const std::array<std::int32_t, N>& parents,
                   double (&absolute)[N][4]) {
  Rotations<N> global;
  global[0] = local[0];
  for (std::size_t j = 1; j < N; ++j) global[j] = Multiply(global[parents[j]], local[j]);
  for (std::size_t j = 0; j < N; ++j) StoreQuat(global[j], absolute[j]);
}

// The first frame's local rotations of one part, each turned into the
// hemisphere of the last frame's, which the ramp blends towards.
template <std::size_t N>
struct LoopTarget {
  Rotations<N> rotations;

  LoopTarget(const double (&first)[N][4], const double (&last)[N][4],
             const std::array<std::int32_t, N>& parents) {
    rotations = LocalRotations(first, parents);
    const Rotations<N> end = LocalRotations(last, parents);
    for (std::size_t j = 0; j < N; ++j) {
      if (Dot(rotations[j], end[j]) < 0.0) rotations[j] = rotations[j] * -1.0;
    }
  }

  void Blend(double (&absolute)[N][4], const std::array<std::int32_t, N>& parents, double w) const {
    Rotations<N> local = LocalRotations(absolute, parents);
    for (std::size_t j = 0; j < N; ++j) local[j] = SlerpClamped(local[j], rotations[j], w);
    StoreComposed(local, parents, absolute);
  }
};

using BodyTarget = LoopTarget<kBodyJointCount>;
using HandTarget = LoopTarget<kHandJointCount>;

// Weight of frame f in a ramp of count frames ending at the last frame n - 1.
double RampWeight(std::int64_t f, std::int64_t n, std::int64_t count) {
  return 1.0 - static_cast<double>(n - 1 - f) / static_cast<double>(count);
}

void PrintParts(const MotionData& md) {
  if (md.body != nullptr) platform::PrintLine("body have data");
  if (md.rightHand != nullptr) platform::PrintLine("Rhand have data");
  if (md.leftHand != nullptr) platform::PrintLine("Lhand have data");
  if (md.face != nullptr) platform::PrintLine("face have data");
}

}  // namespace

void ConnectLastAndFirstFrame(MotionDataState& state, MotionData* md, int rotationFrames,
                              int translationFrames) {
  ProgressScope progress(state, ProgressSlot::LoopJoin);
  const SkeletonGeometry geometry(md->bodyRefPos);
  PrintParts(*md);
  // A take of huge values may give one that is not finite; the take then stays as it was.
  ChangeOrRestore(*md, TakeWrites::Motion, [&] {
    const std::int64_t n = md->frameCount;
    if (n < 1) return;
    const std::int64_t last = n - 1;
    BodyFrame* body = md->body;
    HandFrame* right = md->rightHand;
    HandFrame* left = md->leftHand;
    std::optional<BodyTarget> bodyTarget;
    std::optional<HandTarget> rightTarget;
    std::optional<HandTarget> leftTarget;
    Vec3 rootShift;
    if (body != nullptr) {
      bodyTarget.emplace(body[0].segmentQuat, body[last].segmentQuat, state.bodyParents);
      rootShift = LoadVec3(body[0].jointPos[0]) - LoadVec3(body[last].jointPos[0]);
    }
    if (right != nullptr)
      rightTarget.emplace(right[0].jointQuat, right[last].jointQuat, state.handParents);
    if (left != nullptr)
      leftTarget.emplace(left[0].jointQuat, left[last].jointQuat, state.handParents);
    progress.Set(kAfterPreparation);

    const std::int64_t rotationRamp = std::min<std::int64_t>(rotationFrames, last);
    for (std::int64_t f = last; f > n - rotationRamp; --f) {
      const double w = RampWeight(f, n, rotationRamp);
      if (bodyTarget) bodyTarget->Blend(body[f].segmentQuat, state.bodyParents, w);
      if (rightTarget) rightTarget->Blend(right[f].jointQuat, state.handParents, w);
      if (leftTarget) leftTarget->Blend(left[f].jointQuat, state.handParents, w);
    }
    progress.Set(kAfterRotations);

    const std::int64_t translationRamp = std::min<std::int64_t>(translationFrames, last);
    for (std::int64_t f = last; body != nullptr && f > n - translationRamp; --f) {
      const double w = RampWeight(f, n, translationRamp);
      StoreVec3(LoadVec3(body[f].jointPos[0]) + w * rootShift, body[f].jointPos[0]);
      BodyJointPositions(geometry, body[f].jointPos[0], body[f].segmentQuat, body[f].jointPos);
      if (right != nullptr)
        StoreVec3(LoadVec3(body[f].jointPos[Index(Joint::RightHand)]), right[f].wristPos);
      if (left != nullptr)
        StoreVec3(LoadVec3(body[f].jointPos[Index(Joint::LeftHand)]), left[f].wristPos);
    }
  });
}

}  // namespace KSVodoRoviv
