#include "poseedit/span_realignment.h"

#include <algorithm>

#include "math/forward_kinematics.h"
#include "math/vec3.h"
#include "poseedit/frame_edit.h"

namespace KSVodoRoviv::poseedit {

namespace {

// A frame below the floor is raised by this much at most (metres).
constexpr double kLargestRaise = 0.01;

constexpr int kPointCount = kBodyJointCount + kContactPointCount;

// Joints first, then contact points.
double* Point(FramePoints& p, int i) {
  return i < kBodyJointCount ? p.joints[i] : p.contacts[i - kBodyJointCount];
}
const double* Point(const FramePoints& p, int i) {
  return i < kBodyJointCount ? p.joints[i] : p.contacts[i - kBodyJointCount];
}

FramePoints StoredPoints(const BodyFrame& frame) {
  FramePoints p;
  std::copy_n(&frame.jointPos[0][0], 3 * kBodyJointCount, &p.joints[0][0]);
  std::copy_n(&frame.contactPoints[0][0], 3 * kContactPointCount, &p.contacts[0][0]);
  return p;
}

// The first point with the smallest step among the joints and among the contact
// points; a contact point wins unless every contact point moved further than the joint.
int LeastMovedPoint(const FramePoints& before, const FramePoints& after) {
  double steps[kPointCount];
  for (int i = 0; i < kPointCount; ++i) {
    steps[i] = Length(LoadVec3(Point(after, i)) - LoadVec3(Point(before, i)));
  }
  const int joint = static_cast<int>(std::min_element(steps, steps + kBodyJointCount) - steps);
  const int contact =
      static_cast<int>(std::min_element(steps + kBodyJointCount, steps + kPointCount) - steps);
  return steps[contact] > steps[joint] ? joint : contact;
}

void Shift(FramePoints& p, const Vec3& by) {
  for (int i = 0; i < kPointCount; ++i) StoreVec3(LoadVec3(Point(p, i)) + by, Point(p, i));
}

void SettleOnFloor(FramePoints& p) {
  double lowest = Point(p, 0)[2];
  for (int i = 1; i < kPointCount; ++i) lowest = std::min(lowest, Point(p, i)[2]);
  const double lift = std::max(-kLargestRaise, lowest);
  for (int i = 0; i < kPointCount; ++i) Point(p, i)[2] -= lift;
}

}  // namespace

FramePoints PointsOf(const SkeletonGeometry& geometry, const double root[3],
                     const double segments[kBodyJointCount][4]) {
  FramePoints p;
  BodyForwardKinematics(geometry, root, segments, p.joints, p.contacts);
  return p;
}

SpanRealignment::SpanRealignment(const SkeletonGeometry& geometry, const MotionData& take,
                                 std::ptrdiff_t first)
    : geometry_(geometry) {
  if (first > 0) previousUnedited_ = previousEdited_ = StoredPoints(take.body[first - 1]);
}

void SpanRealignment::Place(MotionData& take, std::ptrdiff_t frame, const FramePoints& unedited) {
  BodyFrame& body = take.body[frame];
  FramePoints edited = PointsOf(geometry_, body.jointPos[0], body.segmentQuat);
  if (frame == 0) {
    previousEdited_ = edited;
  } else {
    const int anchor = LeastMovedPoint(previousUnedited_, unedited);
    const Vec3 uneditedStep =
        LoadVec3(Point(unedited, anchor)) - LoadVec3(Point(previousUnedited_, anchor));
    Shift(edited, LoadVec3(Point(previousEdited_, anchor)) + uneditedStep -
                      LoadVec3(Point(edited, anchor)));
    // The next frame is anchored to this one before it is settled, so that
    // settling does not add up from frame to frame.
    previousEdited_ = edited;
    SettleOnFloor(edited);
  }
  previousUnedited_ = unedited;
  std::copy_n(&edited.joints[0][0], 3 * kBodyJointCount, &body.jointPos[0][0]);
  std::copy_n(&edited.contacts[0][0], 3 * kContactPointCount, &body.contactPoints[0][0]);
  CopyWristPositions(take, frame);
}

}  // namespace KSVodoRoviv::poseedit
