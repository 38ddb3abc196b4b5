/*
 * Computes, for each bone, the rotation between its direction in the take's reference skeleton and
 * in the target skeleton, and multiplies the conjugate onto the stored rotations. RetargetMotion
 * drives the flow: joint positions become bone vectors, these become corrections, and the
 * corrections go to the parts switched on. They depend only on the two skeletons, so one set
 * serves all frames. The reference positions are overwritten last because the corrections are
 * derived from them.
 */
#include "reconstruction/retargeting.h"

#include <cmath>
#include <cstring>

#include "math/rotation.h"
#include "math/skeleton_tables.h"

namespace KSVodoRoviv::reconstruction {
namespace {

// A segment and the bone whose correction it takes; bone j ends at joint j.
struct Correction {
  Joint segment;
  Joint bone;
};

// A segment's rotation swings the bone that ends at the next joint, so the upper arm takes the
// lower arm's entry. The hand has no further joint here and reuses the bone that ends at it.
constexpr Correction kArmCorrections[] = {
    {Joint::RightUpperArm, Joint::RightLowerArm}, {Joint::RightLowerArm, Joint::RightHand},
    {Joint::RightHand, Joint::RightHand},         {Joint::LeftUpperArm, Joint::LeftLowerArm},
    {Joint::LeftLowerArm, Joint::LeftHand},       {Joint::LeftHand, Joint::LeftHand},
};

constexpr Correction kLegCorrections[] = {
    {Joint::RightUpperLeg, Joint::RightLowerLeg},
    {Joint::RightLowerLeg, Joint::RightFoot},
    {Joint::LeftUpperLeg, Joint::LeftLowerLeg},
    {Joint::LeftLowerLeg, Joint::LeftFoot},
};

// The bone whose correction each hand joint takes: the palm and the first joint of every
// finger turn with the middle finger's first bone, the others with their own next bone.
constexpr int kHandCorrectionBone[kHandJointCount] = {9,  9,  2, 2,  9,  6,  7, 7,  9,  10,
                                                      11, 11, 9, 14, 15, 15, 9, 18, 19, 19};

// The hand joint whose bone turns the whole hand when only the arms are retargeted.
constexpr int kPalmBone = Index(HandJoint::MiddleFinger1);

// A joint without a parent counts as its own, which gives a zero vector and hence an identity
// correction.
Vec3 BoneOf(const double (*positions)[3], const int* parents, int j) {
  const int parent = parents[j] < 0 ? j : parents[j];
  return LoadVec3(positions[j]) - LoadVec3(positions[parent]);
}

template <int N>
void CorrectionsOf(const double (*target)[3], const double (*motion)[3], const int* parents,
                   Quat (&out)[N]) {
  for (int j = 0; j < N; ++j) {
    out[j] = BoneAlignRotation(BoneOf(target, parents, j), BoneOf(motion, parents, j));
  }
}

void Correct(double* q, const Quat& c) { StoreQuat(Multiply(LoadQuat(q), Conjugate(c)), q); }

// With only the arms switched on, one correction goes to all joints, so the fingers keep their
// pose relative to each other.
void RetargetHand(HandFrame* frames, int n, const Quat (&c)[kHandJointCount], RetargetParts parts) {
  if (frames == nullptr || (!parts.hands && !parts.arms)) return;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < kHandJointCount; ++j) {
      Correct(frames[i].jointQuat[j], c[parts.hands ? kHandCorrectionBone[j] : kPalmBone]);
    }
  }
}

}  // namespace

BoneFrame BoneDirectionFrame(const Vec3& bone) {
  const double n = Length(bone);
  Vec3 angles;
  // Roll stays 0, since a direction fixes only pitch and yaw. A bone (0, 0, -1) gives pitch
  // asin(1) = 90 degrees and yaw 0, which turns x onto -z.
  if (n > 0.0) angles = {0.0, std::asin(-bone.z / n), std::atan2(bone.y, bone.x)};
  BoneFrame f;
  f.frame = EulerToQuat(angles, EulerOrder::ZYX);
  const Mat3 r = QuaternionMatrix(f.frame);
  f.x = {r.m[0][0], r.m[1][0], r.m[2][0]};
  f.y = {r.m[0][1], r.m[1][1], r.m[2][1]};
  f.z = {r.m[0][2], r.m[1][2], r.m[2][2]};
  return f;
}

Quat BoneAlignRotation(const Vec3& targetBone, const Vec3& motionBone) {
  const double m = Length(motionBone);
  // Written as negated comparisons so that a NaN length also ends in the identity.
  if (!(m > 0.0) || !(Length(targetBone) > 0.0)) return kIdentityQuat;
  const BoneFrame target = BoneDirectionFrame(targetBone);
  const double pitch = std::asin(-motionBone.z / m);
  const double yaw = std::atan2(motionBone.y, motionBone.x);
  const Mat3 motion = QuaternionMatrix(EulerToQuat({0.0, pitch, yaw}, EulerOrder::ZYX));
  const Vec3 motionY{motion.m[0][1], motion.m[1][1], motion.m[2][1]};
  // Angle of the motion frame's y axis within the target's y-z plane. Rolling by its negative
  // brings the two y axes together without moving the bone direction, because roll is applied
  // first, about x.
  const double twist = std::atan2(Dot(motionY, target.z), Dot(motionY, target.y));
  const Quat twisted = EulerToQuat({-twist, pitch, yaw}, EulerOrder::ZYX);
  return Multiply(target.frame, Conjugate(twisted));
}

void RetargetMotion(MotionData& md, const double targetBody[KINOVAR_BODY_JOINTS][3],
                    const double targetRight[KINOVAR_HAND_JOINTS][3],
                    const double targetLeft[KINOVAR_HAND_JOINTS][3], RetargetParts parts) {
  Quat body[kBodyJointCount];
  Quat right[kHandJointCount];
  Quat left[kHandJointCount];
  CorrectionsOf(targetBody, md.bodyRefPos, kBodyParents.data(), body);
  CorrectionsOf(targetRight, md.rightHandRefPos, kHandParents.data(), right);
  CorrectionsOf(targetLeft, md.leftHandRefPos, kHandParents.data(), left);
  const int n = md.frameCount;
  if (md.body != nullptr) {
    for (int i = 0; i < n; ++i) {
      BodyFrame& f = md.body[i];
      if (parts.arms) {
        for (const Correction& c : kArmCorrections) {
          Correct(f.segmentQuat[Index(c.segment)], body[Index(c.bone)]);
        }
      }
      if (parts.legs) {
        for (const Correction& c : kLegCorrections) {
          Correct(f.segmentQuat[Index(c.segment)], body[Index(c.bone)]);
        }
      }
    }
  }
  RetargetHand(md.rightHand, n, right, parts);
  RetargetHand(md.leftHand, n, left, parts);
  // A repeated call with the same targets finds equal skeletons and identity corrections, so parts
  // left off now cannot be corrected that way later.
  std::memcpy(md.bodyRefPos, targetBody, sizeof md.bodyRefPos);
  std::memcpy(md.rightHandRefPos, targetRight, sizeof md.rightHandRefPos);
  std::memcpy(md.leftHandRefPos, targetLeft, sizeof md.leftHandRefPos);
}

}  // namespace KSVodoRoviv::reconstruction
