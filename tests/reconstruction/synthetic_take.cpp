/*
 * Builds takes in memory from a fixed reference pose and offers whole-take comparisons for tests.
 * The constructor copies the reference positions, allocates the frames, gives them identity
 * orientations and a moving root, and then lets Refresh derive the joints and contact points. The
 * setters only store values, so a test that changes a root or an orientation calls Refresh when
 * the other joints have to follow.
 */
#include "reconstruction/synthetic_take.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "math/forward_kinematics.h"
#include "math/skeleton_geometry.h"

namespace KSVodoRoviv::testing {

// Row 0 is the root, 1 to 4 the right leg, 5 to 8 the left leg, 9 to 14 the trunk and head, 15 to
// 18 the right arm and 19 to 22 the left arm.
const double kReferencePose[KINOVAR_BODY_JOINTS][3] = {
    {0.0, 0.0, 0.95},    {0.0, -0.09, 0.95}, {0.0, -0.09, 0.52}, {0.0, -0.09, 0.09},
    {0.14, -0.09, 0.02}, {0.0, 0.09, 0.95},  {0.0, 0.09, 0.52},  {0.0, 0.09, 0.09},
    {0.14, 0.09, 0.02},  {0.0, 0.0, 1.05},   {0.0, 0.0, 1.15},   {0.0, 0.0, 1.25},
    {0.0, 0.0, 1.35},    {0.0, 0.0, 1.50},   {0.0, 0.0, 1.62},   {0.0, -0.05, 1.45},
    {0.0, -0.18, 1.45},  {0.0, -0.45, 1.45}, {0.0, -0.70, 1.45}, {0.0, 0.05, 1.45},
    {0.0, 0.18, 1.45},   {0.0, 0.45, 1.45},  {0.0, 0.70, 1.45},
};

namespace {

// A hand in its own slot order: the wrist, then four joints a finger (three for the thumb),
// the fingers spread across x and reaching along `reach` (-1 right, +1 left) in y.
void BuildHand(double out[KINOVAR_HAND_JOINTS][3], double reach) {
  // Must stay equal to rows 18 and 22 of kReferencePose, or the hands come off the arms.
  const double wrist[3] = {0.0, 0.70 * reach, 1.45};
  for (int c = 0; c < 3; ++c) out[0][c] = wrist[c];
  const int firstJoint[5] = {1, 4, 8, 12, 16};
  const int joints[5] = {3, 4, 4, 4, 4};
  for (int finger = 0; finger < 5; ++finger) {
    for (int j = 0; j < joints[finger]; ++j) {
      double* p = out[firstJoint[finger] + j];
      p[0] = 0.04 - 0.02 * finger;
      // The fourth joint of a right finger lies at y = -0.70 - (0.03 + 0.075) = -0.805.
      p[1] = wrist[1] + reach * (0.03 + 0.025 * j);
      // The thumb drops 2 cm a joint, to z = 1.43, 1.41 and 1.39, while the fingers stay level
      // with the wrist.
      p[2] = wrist[2] - (finger == 0 ? 0.02 * (j + 1) : 0.0);
    }
  }
}

struct Hands {
  double right[KINOVAR_HAND_JOINTS][3];
  double left[KINOVAR_HAND_JOINTS][3];
  Hands() {
    BuildHand(right, -1.0);
    BuildHand(left, 1.0);
  }
};
const Hands kHands;

}  // namespace

SyntheticTake::SyntheticTake(int n, double frequency, TakeParts parts) {
  MotionData& md = take_.get();
  std::memcpy(md.bodyRefPos, kReferencePose, sizeof md.bodyRefPos);
  std::memcpy(md.rightHandRefPos, kHands.right, sizeof md.rightHandRefPos);
  std::memcpy(md.leftHandRefPos, kHands.left, sizeof md.leftHandRefPos);
  md.frequency = frequency;
  md.frameCount = n;
  md.body = AllocateFrames<BodyFrame>(n);
  if (parts.hands) {
    md.rightHand = AllocateFrames<HandFrame>(n);
    md.leftHand = AllocateFrames<HandFrame>(n);
  }
  if (parts.face) md.face = AllocateFrames<FaceFrame>(n);
  if (md.body == nullptr) throw std::bad_alloc();
  for (int i = 0; i < n; ++i) {
    BodyFrame& f = md.body[i];
    // Only the scalar part is written; an identity needs the other three to be zero already, as
    // AllocateFrames has to leave them.
    for (auto& q : f.segmentQuat) q[0] = 1.0;
    SetRoot(i, 0.5 + 0.01 * i, 0.2, kReferencePose[0][2]);
    // Milliseconds, rounded to the nearest: at 120 Hz frames 1 and 2 get 8 and 17. The frequency
    // must not be zero.
    f.timestamp = static_cast<uint32_t>(std::lround(i * 1000.0 / frequency));
    if (parts.hands) {
      for (HandFrame* hand : {&md.rightHand[i], &md.leftHand[i]}) {
        for (auto& q : hand->jointQuat) q[0] = 1.0;
      }
    }
  }
  Refresh();
}

void SyntheticTake::SetCodes(const std::vector<uint32_t>& codes) {
  // A shorter list leaves the later frames as they are; it must not be longer than the take, as
  // frame() checks no bounds.
  for (size_t i = 0; i < codes.size(); ++i) frame(static_cast<int>(i)).supportCode = codes[i];
}

void SyntheticTake::SetSubCodes(const std::vector<uint32_t>& subCodes) {
  for (size_t i = 0; i < subCodes.size(); ++i) {
    frame(static_cast<int>(i)).supportSubCode = subCodes[i];
  }
}

void SyntheticTake::SetRoot(int i, double x, double y, double z) {
  double* root = frame(i).jointPos[0];
  root[0] = x;
  root[1] = y;
  root[2] = z;
}

void SyntheticTake::Refresh() {
  const SkeletonGeometry geometry(md().bodyRefPos);
  for (int i = 0; i < size(); ++i) {
    BodyFrame& f = frame(i);
    // The root passed in is row 0 of the same array that receives the joint positions.
    BodyForwardKinematics(geometry, f.jointPos[0], f.segmentQuat, f.jointPos, f.contactPoints);
  }
}

namespace {

bool Finite(const double* values, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    if (!std::isfinite(values[k])) return false;
  }
  return true;
}

template <size_t R, size_t C>
bool Finite(const double (&a)[R][C]) {
  return Finite(&a[0][0], R * C);
}

template <size_t N>
bool Finite(const double (&a)[N]) {
  return Finite(&a[0], N);
}

}  // namespace

bool AllFinite(const MotionData& md) {
  for (int i = 0; i < md.frameCount; ++i) {
    if (md.body != nullptr) {
      const BodyFrame& f = md.body[i];
      if (!Finite(f.segmentQuat) || !Finite(f.jointPos) || !Finite(f.contactPoints) ||
          !Finite(f.rootVelocity) || !std::isfinite(f.rightFootContact) ||
          !std::isfinite(f.leftFootContact)) {
        return false;
      }
    }
    // Parts a take does not have are null and are skipped, so a take without frames or parts
    // counts as finite.
    for (const HandFrame* hands : {md.rightHand, md.leftHand}) {
      if (hands != nullptr && (!Finite(hands[i].jointQuat) || !Finite(hands[i].wristPos))) {
        return false;
      }
    }
    if (md.face != nullptr && (!Finite(md.face[i].extraQuat) || !Finite(md.face[i].weights))) {
      return false;
    }
  }
  return true;
}

bool SameBodyFrames(const MotionData& a, const MotionData& b) {
  // Settles length and presence first, so that memcmp gets two valid blocks of equal size.
  if (a.frameCount != b.frameCount || (a.body == nullptr) != (b.body == nullptr)) return false;
  if (a.body == nullptr) return true;
  // Stricter than comparing values: 0.0 and -0.0 differ here, and padding bytes, if there are any,
  // count too.
  return std::memcmp(a.body, b.body, sizeof(BodyFrame) * static_cast<size_t>(a.frameCount)) == 0;
}

}  // namespace KSVodoRoviv::testing
