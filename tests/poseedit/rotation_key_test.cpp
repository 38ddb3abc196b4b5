#include "poseedit/rotation_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "math/rotation.h"
#include "math/skeleton_geometry.h"
#include "poseedit/edit_takes.h"
#include "poseedit/frame_pose.h"

namespace KSVodoRoviv::poseedit {
namespace {

using testing::DegreesBetween;
using testing::EditTake;
using testing::ExpectPositionsFollowPose;
using testing::LocalOf;
using testing::Q;
using testing::SameFrame;
using testing::Snapshot;
using testing::TurnedByAngles;

constexpr int kArm = 16;  // RightUpperArm
constexpr double kTurn[3] = {0.0, 30.0, 10.0};
const Vec3 kTurnVec{kTurn[0], kTurn[1], kTurn[2]};

Quat Arm(const MotionData& md, int f) { return Q(md.body[f].segmentQuat[kArm]); }

double Norm(const Quat& q) { return std::sqrt(NormSquared(q)); }

// The turned key orientation, on the stored key's side.
Quat TurnedKey(const MotionData& md, int key) {
  const Quat qK = Normalized(Arm(md, key));
  const Quat qT = TurnedByAngles(qK, kTurn);
  return Dot(qK, qT) < 0.0 ? qT * -1.0 : qT;
}

struct Fixture {
  EditTake take{40};
  SkeletonGeometry geometry{take.md().bodyRefPos};
};

TEST(ApplyRotationKey, KeyAtTheStartGivesUnitQuaternions) {
  Fixture t;
  REQUIRE_TAKE(t.take);
  const Snapshot before(t.take.md());
  ApplyRotationKey(t.take.md(), t.geometry, 0, 10, kArm, 10, kTurnVec, 8);
  EXPECT_LT(DegreesBetween(Arm(t.take.md(), 10), TurnedKey(before.md(), 10)), 1e-9);
  for (int f = 10; f < 18; ++f) EXPECT_NEAR(Norm(Arm(t.take.md(), f)), 1.0, 1e-15) << f;
  EXPECT_LT(DegreesBetween(Arm(t.take.md(), 17), Arm(before.md(), 17)), 1e-9);  // the end stays
  for (int f = 0; f < 40; ++f) {
    if (f < 10 || f >= 18) {
      EXPECT_TRUE(SameFrame(t.take.md(), before.md(), f)) << f;
    } else {
      ExpectPositionsFollowPose(t.take.md(), f);  // re-anchored rigidly, wrists included
    }
  }
}

TEST(ApplyRotationKey, KeyInsideScalesTheStepsAndWritesUnitQuaternions) {
  Fixture t;
  REQUIRE_TAKE(t.take);
  const Snapshot before(t.take.md());
  const int first = 10, key = 14, last = 18;
  ApplyRotationKey(t.take.md(), t.geometry, 0, first, kArm, key, kTurnVec, last - first + 1);

  // The steps of the arm's track scaled per component, before and after the key.
  const Quat qF = Arm(before.md(), first), qK = Arm(before.md(), key), qL = Arm(before.md(), last);
  const Quat qT = TurnedKey(before.md(), key);
  const double f0[4] = {qF.w, qF.x, qF.y, qF.z}, k0[4] = {qK.w, qK.x, qK.y, qK.z},
               l0[4] = {qL.w, qL.x, qL.y, qL.z}, t0[4] = {qT.w, qT.x, qT.y, qT.z};
  double raw[4] = {f0[0], f0[1], f0[2], f0[3]};
  bool someRawNotUnit = false;
  for (int f = first; f <= last; ++f) {
    const double* now = before.md().body[f].segmentQuat[kArm];
    const double* previous = before.md().body[f - 1].segmentQuat[kArm];
    for (int c = 0; c < 4 && f > first; ++c) {
      const double factor =
          f <= key ? (t0[c] - f0[c]) / (k0[c] - f0[c]) : (l0[c] - t0[c]) / (l0[c] - k0[c]);
      raw[c] += factor * (now[c] - previous[c]);
    }
    // Each frame is given the blended value at unit length; the blend goes on from the raw one.
    const double norm =
        std::sqrt(raw[0] * raw[0] + raw[1] * raw[1] + raw[2] * raw[2] + raw[3] * raw[3]);
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(t.take.body(f).segmentQuat[kArm][c], raw[c] / norm, 1e-12) << f << " " << c;
    }
    EXPECT_NEAR(Norm(Arm(t.take.md(), f)), 1.0, 1e-15) << f;
    someRawNotUnit = someRawNotUnit || std::abs(norm - 1.0) > 1e-9;
  }
  EXPECT_TRUE(someRawNotUnit);
  EXPECT_LT(DegreesBetween(Arm(t.take.md(), key), qT), 1e-9);
  EXPECT_LT(DegreesBetween(Arm(t.take.md(), last), qL), 1e-9);
}

TEST(ApplyRotationKey, BlendTakesTheShorterWay) {
  Fixture t;
  REQUIRE_TAKE(t.take);
  Snapshot flipped(t.take.md());
  for (int f = 0; f < 40; ++f) {
    for (double& c : flipped.md().body[f].segmentQuat[kArm]) c = -c;  // the same turns
  }
  ApplyRotationKey(t.take.md(), t.geometry, 0, 10, kArm, 14, kTurnVec, 9);
  ApplyRotationKey(flipped.md(), t.geometry, 0, 10, kArm, 14, kTurnVec, 9);
  for (int f = 10; f <= 18; ++f) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(flipped.md().body[f].segmentQuat[kArm][c], -t.take.body(f).segmentQuat[kArm][c]);
    }
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(flipped.md().body[f].jointPos[18][c], t.take.body(f).jointPos[18][c], 1e-12);
    }
  }
}

TEST(ApplyRotationKey, ModeDecidesWhatIsWritten) {
  for (const std::uint32_t mode : {0u, 1u, 2u}) {
    Fixture t;
    REQUIRE_TAKE(t.take);
    const Snapshot before(t.take.md());
    ApplyRotationKey(t.take.md(), t.geometry, mode, 10, kArm, 14, kTurnVec, 9);
    for (int f = 10; f <= 18; ++f) {
      const FramePose was = ReadNormalisedPose(before.md(), f);
      const FramePose now = ReadNormalisedPose(t.take.md(), f);
      // The span's ends keep their own orientations.
      EXPECT_EQ(DegreesBetween(was.body[kArm], now.body[kArm]) > 1e-3,
                mode != 2 && f > 10 && f < 18)
          << f;
      if (mode == 1) {
        EXPECT_LT(DegreesBetween(LocalOf(was.body[16], was.body[17]),
                                 LocalOf(now.body[16], now.body[17])),
                  1e-9);
        EXPECT_LT(DegreesBetween(now.hands[0][0], now.body[18]), 1e-12);
      } else {
        for (int c = 0; c < 4; ++c) {
          EXPECT_EQ(t.take.body(f).segmentQuat[17][c], before.md().body[f].segmentQuat[17][c]);
        }
      }
      // Every frame stands on the floor or at most 1 cm below where it was.
      double lowest = t.take.body(f).jointPos[0][2];
      for (const auto& p : t.take.body(f).contactPoints) lowest = std::min(lowest, p[2]);
      for (const auto& p : t.take.body(f).jointPos) lowest = std::min(lowest, p[2]);
      EXPECT_LE(lowest, 1e-12) << mode << " " << f;
    }
  }
}

// In mode 1 each frame is recomposed from the take at unit length, and every
// frame keeps its bones.
TEST(ApplyRotationKey, ModeOneLeavesEveryFrameAtUnitLength) {
  const int first = 10, key = 14, last = 18;
  Fixture blended;
  REQUIRE_TAKE(blended.take);
  ApplyRotationKey(blended.take.md(), blended.geometry, 0, first, kArm, key, kTurnVec, 9);
  Fixture t;
  const Snapshot before(t.take.md());
  ApplyRotationKey(t.take.md(), t.geometry, 1, first, kArm, key, kTurnVec, 9);
  const auto bone = [](const BodyFrame& b) {
    const double* p = b.jointPos[kArm];
    const double* c = b.jointPos[kArm + 1];
    return std::hypot(c[0] - p[0], c[1] - p[1], c[2] - p[2]);
  };
  for (int f = first; f <= last; ++f) {
    for (int j = 0; j < kBodyJointCount; ++j) {
      EXPECT_NEAR(Norm(Q(t.take.body(f).segmentQuat[j])), 1.0, 1e-12) << f << " " << j;
    }
    for (int h = 0; h < kHandJointCount; ++h) {
      EXPECT_NEAR(Norm(Q(t.take.right(f).jointQuat[h])), 1.0, 1e-12) << f << " " << h;
    }
    EXPECT_NEAR(bone(t.take.body(f)), bone(before.md().body[f]), 1e-9) << f;
  }
  // The last frame holds the blended value as mode 0 gives it.
  for (int c = 0; c < 4; ++c) {
    EXPECT_NEAR(t.take.body(last).segmentQuat[kArm][c],
                blended.take.body(last).segmentQuat[kArm][c], 1e-15);
  }
}

// Frames whose lowest point lies at the given height are settled by themselves:
// each is anchored to the previous frame before that one was settled.
TEST(ApplyRotationKey, SettlesEachFrameOnTheFloor) {
  Fixture t;
  REQUIRE_TAKE(t.take);
  const double heights[] = {0.05, -0.004, -0.5, 0.0, 0.2};
  const double lifts[] = {-0.05, 0.004, 0.01, 0.0, -0.2};
  for (int i = 0; i < 5; ++i) {
    BodyFrame& b = t.take.body(20 + i);
    double lowest = b.jointPos[0][2];
    for (const auto& p : b.contactPoints) lowest = std::min(lowest, p[2]);
    for (const auto& p : b.jointPos) lowest = std::min(lowest, p[2]);
    b.jointPos[0][2] += heights[i] - lowest;
  }
  t.take.Refresh();
  const Snapshot before(t.take.md());
  ApplyRotationKey(t.take.md(), t.geometry, 2, 20, kArm, 20, kTurnVec, 5);
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < kBodyJointCount; ++j) {
      EXPECT_NEAR(t.take.body(20 + i).jointPos[j][2],
                  before.md().body[20 + i].jointPos[j][2] + lifts[i], 1e-12)
          << i;
      EXPECT_NEAR(t.take.body(20 + i).jointPos[j][0], before.md().body[20 + i].jointPos[j][0],
                  1e-12);
    }
  }
}

TEST(ApplyRotationKey, AnchorsOnThePointThatMovedLeast) {
  Fixture t;
  REQUIRE_TAKE(t.take);
  const Snapshot before(t.take.md());
  ApplyRotationKey(t.take.md(), t.geometry, 1, 0, 0, 0, {0.0, 0.0, 40.0}, 6);
  // The take's first frame keeps what forward kinematics gives its new pose.
  ExpectPositionsFollowPose(t.take.md(), 0);
  for (int f = 1; f < 6; ++f) {
    // The point that moved least from f - 1 to f unedited: it moves the same way edited.
    const BodyFrame &u0 = before.md().body[f - 1], &u1 = before.md().body[f];
    const auto step = [](const double* a, const double* b) {
      return std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
    };
    int joint = 0, contact = 0;
    for (int j = 1; j < kBodyJointCount; ++j) {
      if (step(u0.jointPos[j], u1.jointPos[j]) < step(u0.jointPos[joint], u1.jointPos[joint]))
        joint = j;
    }
    for (int k = 1; k < kContactPointCount; ++k) {
      if (step(u0.contactPoints[k], u1.contactPoints[k]) <
          step(u0.contactPoints[contact], u1.contactPoints[contact])) {
        contact = k;
      }
    }
    const bool onJoint = step(u0.contactPoints[contact], u1.contactPoints[contact]) >
                         step(u0.jointPos[joint], u1.jointPos[joint]);
    const double* e0 =
        onJoint ? t.take.body(f - 1).jointPos[joint] : t.take.body(f - 1).contactPoints[contact];
    const double* e1 =
        onJoint ? t.take.body(f).jointPos[joint] : t.take.body(f).contactPoints[contact];
    const double* a0 = onJoint ? u0.jointPos[joint] : u0.contactPoints[contact];
    const double* a1 = onJoint ? u1.jointPos[joint] : u1.contactPoints[contact];
    for (int c = 0; c < 2; ++c)
      EXPECT_NEAR(e1[c] - e0[c], a1[c] - a0[c], 1e-9) << f;  // z is settled
    ExpectPositionsFollowPose(t.take.md(), f);
  }
}

TEST(ApplyRotationKey, StaysFiniteAndKeepsAbsentOrientations) {
  // The key's x is 0 and the first frame's next to it: a factor too large to
  // divide by, or one whose steps carry the blend beyond any sensible size.
  for (const double tiny : {5e-324, 3e-309}) {
    Fixture t;
    REQUIRE_TAKE(t.take);
    StoreQuat(AxisRotationY(0.3), t.take.body(14).segmentQuat[kArm]);
    StoreQuat({std::cos(0.2), tiny, std::sin(0.2), 0.0}, t.take.body(10).segmentQuat[kArm]);
    StoreQuat(kZeroQuat, t.take.body(12).segmentQuat[kArm]);
    ApplyRotationKey(t.take.md(), t.geometry, 1, 10, kArm, 14, kTurnVec, 9);
    EXPECT_TRUE(testing::AllFinite(t.take.md())) << tiny;
    EXPECT_TRUE(IsZero(Arm(t.take.md(), 12)));
  }
}

}  // namespace
}  // namespace KSVodoRoviv::poseedit
