/*
 * Builds motion takes for the pose-edit tests and compares them. A take starts as a deep copy of a
 * capture that is read once, gets computed finger bends, and then has its positions recalculated
 * from roots and orientations. The checks compare frames byte by byte, look for non-finite values,
 * or run forward kinematics again to see that stored positions still fit the pose.
 */
#include "poseedit/edit_takes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "math/body_model_state.h"
#include "math/forward_kinematics.h"
#include "math/rotation.h"
#include "math/skeleton_geometry.h"
#include "poseedit/frame_pose.h"
#include "support/capture.h"

namespace KSVodoRoviv::poseedit::testing {

namespace {

// Also the longest take a test can ask for.
constexpr int kCachedFrames = 400;

// The capture is read once for all tests.
const MotionData* CachedCapture() {
  static MotionData capture{};
  // Runs on the first call only. A failed load is remembered as well, and each later call then
  // returns null.
  static const bool loaded = testdata::BuildBenchmarkTake(capture, kCachedFrames);
  return loaded ? &capture : nullptr;
}

// Fingers bent about their own axes, differently for every joint and frame.
void BendFingers(HandFrame& hand, const double wrist[4], std::ptrdiff_t f, double side) {
  std::copy_n(wrist, 4, hand.jointQuat[0]);
  // Each joint builds on its parent's new orientation, so a parent has to come before its children
  // in the joint order.
  for (int h = 1; h < kHandJointCount; ++h) {
    const double t = 0.07 * static_cast<double>(f) + h;
    // side mirrors the main bend between the hands: -1 for the right, 1 for the left.
    const Quat bend = EulerToQuat(
        {0.1 * std::sin(t), side * (0.3 + 0.2 * std::sin(0.5 * t)), 0.05 * h}, EulerOrder::ZYX);
    StoreQuat(Multiply(Q(hand.jointQuat[kHandParents[h]]), bend), hand.jointQuat[h]);
  }
}

void ScaleAll(double (*q)[4], int n, double s) {
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < 4; ++c) q[i][c] *= s;
  }
}

}  // namespace

EditTake::EditTake(int frames, bool hands) {
  const MotionData* capture = CachedCapture();
  // Leaves ok_ false, which REQUIRE_TAKE turns into a skipped test.
  if (capture == nullptr || frames > kCachedFrames) return;
  MotionData& md = take_.get();
  MotionData whole{};
  if (!CopyMotionData(&whole, capture)) return;
  md = whole;
  // Only the count is lowered; the copied arrays are not cut to it.
  md.frameCount = frames;
  if (!hands) {
    ReleaseFrames(md.rightHand);
    ReleaseFrames(md.leftHand);
    // Null marks a part as absent, which Refresh, Scale and the checks below test for.
    md.rightHand = md.leftHand = nullptr;
  }
  for (std::ptrdiff_t f = 0; f < frames && hands; ++f) {
    BendFingers(md.rightHand[f], md.body[f].segmentQuat[Index(Joint::RightHand)], f, -1.0);
    BendFingers(md.leftHand[f], md.body[f].segmentQuat[Index(Joint::LeftHand)], f, 1.0);
  }
  // Must come last, as it fills the wrist positions of the hands that are still there.
  Refresh();
  ok_ = true;
}

void EditTake::Refresh() {
  MotionData& md = take_.get();
  const SkeletonGeometry geometry(md.bodyRefPos);
  for (std::ptrdiff_t f = 0; f < md.frameCount; ++f) {
    BodyFrame& b = md.body[f];
    // The root jointPos[0] is input and part of the output array at once; all other positions
    // follow from it.
    BodyForwardKinematics(geometry, b.jointPos[0], b.segmentQuat, b.jointPos, b.contactPoints);
    if (md.rightHand) std::copy_n(b.jointPos[Index(Joint::RightHand)], 3, md.rightHand[f].wristPos);
    if (md.leftHand) std::copy_n(b.jointPos[Index(Joint::LeftHand)], 3, md.leftHand[f].wristPos);
  }
}

void EditTake::Scale(double s) {
  MotionData& md = take_.get();
  for (std::ptrdiff_t f = 0; f < md.frameCount; ++f) {
    ScaleAll(md.body[f].segmentQuat, kBodyJointCount, s);
    if (md.rightHand) ScaleAll(md.rightHand[f].jointQuat, kHandJointCount, s);
    if (md.leftHand) ScaleAll(md.leftHand[f].jointQuat, kHandJointCount, s);
  }
}

Snapshot::Snapshot(const MotionData& md, bool normalised) {
  if (!CopyMotionData(&take_.get(), &md)) throw std::bad_alloc();
  if (normalised) NormaliseOrientations(take_.get());
}

double DegreesBetween(const Quat& a, const Quat& b) {
  // From the difference turn's sine and cosine: exact near zero, where acos is not.
  const Quat d = Multiply(Conjugate(NormalizedOrIdentity(a)), NormalizedOrIdentity(b));
  // The vector part's length is the sine of half the angle. A quarter turn gives sine and cosine
  // of 45 degrees, hence 90. Taking abs(d.w) makes q and -q agree and keeps the result within 0 to
  // 180.
  const double s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return RadiansToDegrees(2.0 * std::atan2(s, std::abs(d.w)));
}

Quat LocalOf(const Quat& parent, const Quat& child) {
  // Both are normalised first, so a take changed by Scale gives the same local turn.
  return Multiply(Conjugate(Normalized(parent)), Normalized(child));
}

Quat TurnedByAngles(const Quat& q, const double turn[3]) {
  double in[4], angles[3], out[4];
  StoreQuat(q, in);
  BodyModelState::QuaternionToEulerDegrees(in, angles, "ZYX");
  // Adds angle to angle, which in general differs from multiplying by a turn. The entries of turn
  // must be in the order the conversion uses for angles.
  for (int i = 0; i < 3; ++i) angles[i] += turn[i];
  BodyModelState::EulerDegreesToQuaternion(angles, out, "ZYX");
  return Q(out);
}

namespace {

template <typename Frame>
bool SamePart(const Frame* a, const Frame* b, std::ptrdiff_t f) {
  if ((a == nullptr) != (b == nullptr)) return false;
  // Two absent parts are equal. Present ones are compared by bytes, so even 0.0 and -0.0 count as
  // different.
  return a == nullptr || std::memcmp(&a[f], &b[f], sizeof(Frame)) == 0;
}

bool Finite(const double* v, std::size_t n) {
  return std::all_of(v, v + n, [](double x) { return std::isfinite(x); });
}

}  // namespace

bool SameFrame(const MotionData& a, const MotionData& b, std::ptrdiff_t f) {
  return SamePart(a.body, b.body, f) && SamePart(a.rightHand, b.rightHand, f) &&
         SamePart(a.leftHand, b.leftHand, f) && SamePart(a.face, b.face, f);
}

bool SameFrames(const MotionData& a, const MotionData& b) {
  // Comes first so that f stays within both takes in the loop.
  if (a.frameCount != b.frameCount) return false;
  for (std::ptrdiff_t f = 0; f < a.frameCount; ++f) {
    if (!SameFrame(a, b, f)) return false;
  }
  return true;
}

bool AllFinite(const MotionData& md) {
  for (std::ptrdiff_t f = 0; f < md.frameCount; ++f) {
    const BodyFrame& b = md.body[f];
    if (!Finite(&b.segmentQuat[0][0], 4 * kBodyJointCount) ||
        !Finite(&b.jointPos[0][0], 3 * kBodyJointCount) ||
        !Finite(&b.contactPoints[0][0], 3 * kContactPointCount)) {
      return false;
    }
    for (const HandFrame* hand : {md.rightHand, md.leftHand}) {
      if (hand && (!Finite(&hand[f].jointQuat[0][0], 4 * kHandJointCount) ||
                   !Finite(hand[f].wristPos, 3))) {
        return false;
      }
    }
  }
  return true;
}

void ExpectPositionsFollowPose(const MotionData& md, std::ptrdiff_t f) {
  const SkeletonGeometry geometry(md.bodyRefPos);
  const BodyFrame& b = md.body[f];
  double joints[kBodyJointCount][3], contacts[kContactPointCount][3];
  // Writes to local arrays, so the stored positions remain as they were for the comparison.
  BodyForwardKinematics(geometry, b.jointPos[0], b.segmentQuat, joints, contacts);
  for (int j = 0; j < kBodyJointCount; ++j) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(b.jointPos[j][c], joints[j][c], 1e-12) << f << " " << j;
  }
  for (int k = 0; k < kContactPointCount; ++k) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(b.contactPoints[k][c], contacts[k][c], 1e-12) << f;
  }
  const struct {
    const HandFrame* track;
    Joint wrist;
  } hands[] = {{md.rightHand, Joint::RightHand}, {md.leftHand, Joint::LeftHand}};
  for (const auto& hand : hands) {
    if (hand.track == nullptr) continue;
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(hand.track[f].wristPos[c], b.jointPos[Index(hand.wrist)][c]);
  }
}

}  // namespace KSVodoRoviv::poseedit::testing
