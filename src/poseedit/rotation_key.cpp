#include "poseedit/rotation_key.h"

#include <cmath>

#include "math/quat.h"
#include "motiondata/records.h"
#include "poseedit/frame_edit.h"
#include "poseedit/frame_pose.h"
#include "poseedit/pose_joints.h"
#include "poseedit/span_realignment.h"

namespace KSVodoRoviv::poseedit {

namespace {

// How one side of the key carries the joint's steps, component by component
// (w, x, y, z): each step is scaled by a factor, and a share is added at every
// frame of the side.
struct SideBlend {
  double factor[4] = {1.0, 1.0, 1.0, 1.0};
  double share[4] = {0.0, 0.0, 0.0, 0.0};
  // The share that reaches the goal with the steps kept as they are.
  double evenShare[4] = {0.0, 0.0, 0.0, 0.0};

  void KeepSteps(int c) {
    factor[c] = 1.0;
    share[c] = evenShare[c];
  }

  Quat Step(const Quat& step) const {
    return {factor[0] * step.w + share[0], factor[1] * step.x + share[1],
            factor[2] * step.y + share[2], factor[3] * step.z + share[3]};
  }
};

// The side from `from` (its end frame) to `to` (the key) bent onto `goal` at the
// key; `steps` is the number of frames from the end to the key, negative after
// the key. The steps are scaled where they change the component. Where they do
// not, or the factor leaves the doubles, no factor can reach the goal: the
// steps are kept and the difference is shared evenly among the side's frames,
// so that the key still receives the full edit.
SideBlend BlendTowards(const Quat& from, const Quat& to, const Quat& goal, std::ptrdiff_t steps) {
  double a[4], b[4], g[4];
  StoreQuat(from, a);
  StoreQuat(to, b);
  StoreQuat(goal, g);
  SideBlend side;
  for (int c = 0; c < 4; ++c) {
    if (steps != 0) side.evenShare[c] = (g[c] - b[c]) / static_cast<double>(steps);
    const double factor = b[c] != a[c] ? (g[c] - a[c]) / (b[c] - a[c]) : 0.0;
    if (b[c] != a[c] && std::isfinite(factor)) {
      side.factor[c] = factor;
    } else {
      side.KeepSteps(c);
    }
  }
  return side;
}

// Blended components stay far enough inside the doubles that their squares,
// which scale the bones in forward kinematics, do too.
constexpr double kLargestBlendedComponent = 1e150;

// The joint's track rebuilt from its own steps: from `start`, each step carried
// by the blend before the key up to it and by the blend after it beyond.
struct TrackBlend {
  Quat start;
  SideBlend before, after;
  std::ptrdiff_t first = 0;
  std::ptrdiff_t key = 0;
  Quat raw, previous;

  // The blended value at frame f, whose unedited orientation is q; frames come in order.
  Quat Next(std::ptrdiff_t f, const Quat& q) {
    raw = f == first ? start : raw + (f <= key ? before : after).Step(q - previous);
    previous = q;
    return raw;
  }
};

// A factor from a step too small to divide by could carry a component past any
// size; such a component keeps its own steps and reaches the key by even shares.
template <typename Unedited>
void KeepBlendInBounds(TrackBlend& blend, std::ptrdiff_t last, const Unedited& unedited) {
  TrackBlend probe = blend;
  for (std::ptrdiff_t f = blend.first; f <= last; ++f) {
    double r[4];
    StoreQuat(probe.Next(f, unedited(f)), r);
    for (int c = 0; c < 4; ++c) {
      if (!(std::abs(r[c]) <= kLargestBlendedComponent)) {
        blend.before.KeepSteps(c);
        blend.after.KeepSteps(c);
      }
    }
  }
}

Quat StoredUnit(MotionData& take, std::ptrdiff_t frame, const PoseJoint& joint) {
  return Normalized(LoadQuat(StoredOrientation(take, frame, joint)));
}

// Forward kinematics of the frame as it stands, at unit length.
FramePoints UneditedPoints(const SkeletonGeometry& geometry, const MotionData& take,
                           std::ptrdiff_t frame) {
  const BodyFrame& body = take.body[frame];
  double segments[kBodyJointCount][4];
  for (int j = 0; j < kBodyJointCount; ++j) {
    StoreQuat(Normalized(LoadQuat(body.segmentQuat[j])), segments[j]);
  }
  return PointsOf(geometry, body.jointPos[0], segments);
}

// The blended orientation goes into the frame at unit length, so that no bone
// stretches; the blend itself goes on from the value before division.
void GiveOrientation(MotionData& take, std::ptrdiff_t frame, const PoseJoint& joint, const Quat& q,
                     std::uint32_t mode) {
  if (IsMode(mode, PoseEditMode::TurnAlone)) {
    StoreQuat(Normalized(q), StoredOrientation(take, frame, joint));
  } else if (IsMode(mode, PoseEditMode::TurnWithFollowers)) {
    FramePose pose = ReadNormalisedPose(take, frame);
    SetJointOrientation(pose, joint, Normalized(q), true);
    WriteOrientations(take, frame, pose, joint, true);
  }
}

}  // namespace

void ApplyRotationKey(MotionData& take, const SkeletonGeometry& geometry, std::uint32_t mode,
                      std::ptrdiff_t first, std::uint32_t joint, std::ptrdiff_t key,
                      const Vec3& turn, std::ptrdiff_t count) {
  const std::ptrdiff_t last = first + count - 1;
  if (take.body == nullptr || count < 1 || first < 0 || last >= FrameCount(take) || key < first ||
      key > last) {
    return;
  }
  if (turn.x == 0.0 && turn.y == 0.0 && turn.z == 0.0) return;
  const PoseJoint target = ResolvePoseJoint(joint);
  const bool blends = StoredOrientation(take, first, target) != nullptr;
  if (blends && IsMode(mode, PoseEditMode::TurnWithFollowers)) {
    NormaliseOrientations(take);
  }

  const FramePoints keyUnedited = UneditedPoints(geometry, take, key);
  const Quat qK = blends ? StoredUnit(take, key, target) : Quat{};
  EditFrame(take, geometry, key, PoseEdit{mode, joint, {}, turn});

  // The joint's orientation before the edit, at unit length.
  const auto unedited = [&](std::ptrdiff_t f) {
    return f == key ? qK : StoredUnit(take, f, target);
  };
  TrackBlend blend{.first = first, .key = key};
  if (blends) {
    Quat qT = LoadQuat(StoredOrientation(take, key, target));
    // The blend takes the shorter way round.
    if (Dot(qK, qT) < 0.0) qT = qT * -1.0;
    // The blend starts from the first frame at the unit length of the steps it
    // scales, so that the key lands on the edit whatever length was stored.
    const Quat qF = unedited(first);
    const Quat qL = key == last ? qK : unedited(last);
    blend.start = key == first ? qT : qF;
    blend.before = BlendTowards(qF, qK, qT, key - first);
    blend.after = BlendTowards(qL, qK, qT, key - last);
    KeepBlendInBounds(blend, last, unedited);
  }

  SpanRealignment realignment(geometry, take, first);
  for (std::ptrdiff_t f = first; f <= last; ++f) {
    const FramePoints points = f == key ? keyUnedited : UneditedPoints(geometry, take, f);
    if (blends) {
      const Quat q = unedited(f);
      const Quat raw = blend.Next(f, q);
      if (f == key || !IsZero(q)) {
        GiveOrientation(take, f, target, raw, mode);
      }
      // Each frame in mode 1 is recomposed from the take at unit length, the
      // frames before it included.
      if (IsMode(mode, PoseEditMode::TurnWithFollowers) && f < last) {
        NormaliseFrameOrientations(take, f);
      }
    }
    realignment.Place(take, f, points);
  }
}

}  // namespace KSVodoRoviv::poseedit
