/*
 * Turns a root position and one quaternion per body segment into joint and contact point
 * positions, walking the skeleton outwards from the root. PlaceJoints does the shared work and
 * hands back its segment matrices, so that BodyForwardKinematics can reuse those of the ankles for
 * the contact points. UpdateKinematics applies this to a range of stored frames, reading each pose
 * from the frame that receives the result.
 */
#include "math/forward_kinematics.h"

#include <algorithm>

#include "math/quat.h"
#include "math/rotation.h"
#include "math/vec3.h"

namespace KSVodoRoviv {

namespace {

// Segments whose rotation carries at least one bone (all but the toes, the
// head and the wrists).
constexpr std::array<bool, kBodyJointCount> SegmentsWithBones() {
  std::array<bool, kBodyJointCount> carries{};
  for (int j = 1; j < kBodyJointCount; ++j) carries[kBodyParents[j]] = true;
  return carries;
}

inline constexpr std::array<bool, kBodyJointCount> kCarriesBones = SegmentsWithBones();

struct FootCarrier {
  Joint ankle;
  ContactRange points;
};

inline constexpr FootCarrier kFootCarriers[] = {
    {Joint::RightFoot, kRightFootContacts},
    {Joint::LeftFoot, kLeftFootContacts},
};

// Joint positions; returns the segment matrices for the contact points.
void PlaceJoints(const SkeletonGeometry& geom, const double root[3],
                 const double quats[kBodyJointCount][4], double pos[kBodyJointCount][3],
                 Mat3 (&segment)[kBodyJointCount]) {
  const Vec3 rootPosition = LoadVec3(root);  // root may be pos[0]
  for (int j = 0; j < kBodyJointCount; ++j) {
    // Segments that carry no bone get no matrix here; the loop below reads only the matrices of
    // parents.
    if (kCarriesBones[j]) segment[j] = QuaternionMatrix(LoadQuat(quats[j]));
  }
  StoreVec3(rootPosition, pos[0]);
  // A parent must come before its children in the joint order, because pos[parent] is read here as
  // already placed. Joint 0 has no bone, so the bone of joint j sits at j - 1.
  for (int j = 1; j < kBodyJointCount; ++j) {
    const int parent = kBodyParents[j];
    const Vec3 bone = segment[parent] * LoadVec3(geom.boneVectors[j - 1]);
    StoreVec3(LoadVec3(pos[parent]) + bone, pos[j]);
  }
}

}  // namespace

void BodyJointPositions(const SkeletonGeometry& geom, const double root[3],
                        const double quats[kBodyJointCount][4], double pos[kBodyJointCount][3]) {
  Mat3 segment[kBodyJointCount];
  PlaceJoints(geom, root, quats, pos, segment);
}

void BodyForwardKinematics(const SkeletonGeometry& geom, const double root[3],
                           const double quats[kBodyJointCount][4], double pos[kBodyJointCount][3],
                           double contacts[kContactPointCount][3]) {
  Mat3 segment[kBodyJointCount];
  PlaceJoints(geom, root, quats, pos, segment);
  // The contact points ride rigidly on the ankle segments.
  for (const FootCarrier& foot : kFootCarriers) {
    const int ankle = Index(foot.ankle);
    const Vec3 anklePosition = LoadVec3(pos[ankle]);
    for (int i = foot.points.first; i < foot.points.first + foot.points.count; ++i) {
      // Offset and output slot are both chosen by k, so the points of one foot need not be
      // neighbours in contacts.
      const int k = geom.contactIndex[i];
      StoreVec3(anklePosition + segment[ankle] * LoadVec3(geom.contactOffsets[k]), contacts[k]);
    }
  }
}

void UpdateKinematics(MotionData* md, int first, int last) {
  if (md == nullptr) return;
  // In 64 bits, so that a corrupt frame count cannot overflow the clamp.
  const long long begin = std::max(first, 0);
  const long long end = std::min<long long>(last, static_cast<long long>(md->frameCount) - 1);
  // With 100 frames, first = -5 and last = 200 become 0 and 99; a take of 0 frames gives end = -1
  // and stops here.
  if (begin > end) return;
  if (md->body == nullptr) return;
  const SkeletonGeometry geometry(md->bodyRefPos);
  for (long long i = begin; i <= end; ++i) {
    BodyFrame& frame = md->body[i];
    // The stored root is both input and output and keeps its value, so a frame can be refreshed
    // repeatedly.
    BodyForwardKinematics(geometry, frame.jointPos[0], frame.segmentQuat, frame.jointPos,
                          frame.contactPoints);
    if (md->rightHand != nullptr) {
      std::copy_n(frame.jointPos[Index(Joint::RightHand)], 3, md->rightHand[i].wristPos);
    }
    if (md->leftHand != nullptr) {
      std::copy_n(frame.jointPos[Index(Joint::LeftHand)], 3, md->leftHand[i].wristPos);
    }
  }
}

}  // namespace KSVodoRoviv
