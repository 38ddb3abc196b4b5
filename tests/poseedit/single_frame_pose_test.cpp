/*
 * Tests pose edits that change one frame of a take, either in place or from a source record into a
 * destination record. The tests keep a Snapshot of the state before the call and compare frames,
 * array pointers and orientation lengths against it afterwards. Mode 0 turns from the pose itself,
 * while mode 1 goes through an EulerAccumulators that the caller keeps between calls, so the order
 * of calls on one accumulator matters. The final bool makes mode 1 start its angles from the
 * frame's pose instead of from the stored entry. Several tests first scale the orientations away
 * from length 1, which shows which of them a call has written.
 */
#include "poseedit/single_frame_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "math/body_model_state.h"
#include "math/rotation.h"
#include "poseedit/edit_takes.h"

namespace KSVodoRoviv::poseedit {
namespace {

using testing::DegreesBetween;
using testing::EditTake;
using testing::ExpectPositionsFollowPose;
using testing::Q;
using testing::SameFrame;
using testing::SameFrames;
using testing::Snapshot;
using testing::TurnedByAngles;

// In mode 1 a turn of this joint also carries segments 17 and 18 and the right hand; in mode 0 the
// other segments keep their orientations.
constexpr std::uint32_t kRightUpperArm = 16;

// The expected orientation for a set of accumulated angles in degrees. The order must be the same
// ZYX that is used to read a seed out of a pose, or seed plus turn would not compare with the
// result.
Quat Composed(const double angles[3]) {
  double q[4];
  BodyModelState::EulerDegreesToQuaternion(angles, q, "ZYX");
  return Q(q);
}

// Compares component by component, so q and -q count as different although they are the same
// rotation. The sign has to match too.
void ExpectNear(const Quat& a, const Quat& b, double tolerance = 1e-12) {
  EXPECT_NEAR(a.w, b.w, tolerance);
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

double Norm(const double* q) { return std::sqrt(NormSquared(Q(q))); }

// The tolerance is a few rounding steps wide, so orientations pass only if they are at unit length
// to nearly full double precision.
bool AllOrientationsUnit(const MotionData& md) {
  for (int f = 0; f < md.frameCount; ++f) {
    for (const auto& q : md.body[f].segmentQuat) {
      if (std::abs(Norm(q) - 1.0) > 1e-15) return false;
    }
    for (const HandFrame* hand : {md.rightHand, md.leftHand}) {
      // A null hand array ends the loop before anything is indexed, so a take without hands is
      // judged by its body alone.
      for (int h = 0; hand && h < kHandJointCount; ++h) {
        if (std::abs(Norm(hand[f].jointQuat[h]) - 1.0) > 1e-15) return false;
      }
    }
  }
  return true;
}

TEST(EditSingleFramePose, ModeZeroTurnsTheJointAloneInPlace) {
  EditTake take(40);
  REQUIRE_TAKE(take);
  const Snapshot before(take.md());
  const BodyFrame* arrays = take.md().body;
  const double turn[3] = {10.0, -20.0, 30.0};
  EulerAccumulators angles{};
  EditSingleFramePose(take.md(), angles, 12,
                      {0, kRightUpperArm, {0.1, -0.02, 0.05}, {10.0, -20.0, 30.0}}, true);

  // The edit must write into the arrays the record already holds; pointers taken before the call
  // stay usable.
  EXPECT_EQ(take.md().body, arrays);
  for (int f = 0; f < take.md().frameCount; ++f) {
    if (f != 12) {
      EXPECT_TRUE(SameFrame(take.md(), before.md(), f)) << f;
    }
  }
  const BodyFrame& was = before.md().body[12];
  const BodyFrame& now = take.body(12);
  // The turned joint goes through quaternion products and gets a tolerance, while the untouched
  // joints below must match bit for bit in value.
  ExpectNear(Q(now.segmentQuat[kRightUpperArm]),
             TurnedByAngles(Q(was.segmentQuat[kRightUpperArm]), turn));
  for (int j = 0; j < kBodyJointCount; ++j) {
    if (j == static_cast<int>(kRightUpperArm)) continue;
    for (int c = 0; c < 4; ++c) EXPECT_EQ(now.segmentQuat[j][c], was.segmentQuat[j][c]) << j;
  }
  for (int h = 0; h < kHandJointCount; ++h) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(take.right(12).jointQuat[h][c], before.md().rightHand[12].jointQuat[h][c]);
    }
  }
  // The root is compared exactly: the move has to be added once, straight to the stored position,
  // with no detour that rounds differently.
  EXPECT_EQ(now.jointPos[0][0], was.jointPos[0][0] + 0.1);
  EXPECT_EQ(now.jointPos[0][1], was.jointPos[0][1] - 0.02);
  EXPECT_EQ(now.jointPos[0][2], was.jointPos[0][2] + 0.05);
  ExpectPositionsFollowPose(take.md(), 12);
  // The forearm and hand keep their orientations but hang from the turned arm.
  const double* elbow = now.jointPos[Index(Joint::RightLowerArm)];
  const double* elbowBefore = was.jointPos[Index(Joint::RightLowerArm)];
  // Subtracting the root move of 0.1 in x and 0.05 in z leaves what the arm's turn did to the
  // elbow. A mere shift of the whole body would leave about zero here.
  EXPECT_GT(std::abs(elbow[2] - elbowBefore[2] - 0.05) + std::abs(elbow[0] - elbowBefore[0] - 0.1),
            1e-3);
  EXPECT_EQ(angles.body[kRightUpperArm][1], 0.0);  // mode 0 keeps no angles
}

TEST(EditSingleFramePose, ModeOneAddsUpTheTurnsOfSuccessiveCalls) {
  EditTake take(40);
  REQUIRE_TAKE(take);
  EulerAccumulators angles{};
  const double ten[3] = {0.0, 10.0, 0.0};

  // Nothing seeded: the joint is composed from the turn alone, whatever its pose.
  EditSingleFramePose(take.md(), angles, 5, {1, kRightUpperArm, {}, {0.0, 10.0, 0.0}}, false);
  ExpectNear(Q(take.body(5).segmentQuat[kRightUpperArm]), Composed(ten));

  // The seed has to be read before the edit, which overwrites this orientation.
  double seed[3], q[4];
  StoreQuat(Normalized(Q(take.body(20).segmentQuat[kRightUpperArm])), q);
  BodyModelState::QuaternionToEulerDegrees(q, seed, "ZYX");
  EditSingleFramePose(take.md(), angles, 20, {1, kRightUpperArm, {}, {0.0, 10.0, 0.0}}, true);
  EditSingleFramePose(take.md(), angles, 20, {1, kRightUpperArm, {}, {0.0, 5.0, 0.0}}, false);
  // The entry already holds 10 from frame 5. Seeding replaces it, so the middle angle ends at seed
  // + 10 + 5; without the seed it would be 10 + 10 + 5 = 25.
  const double expected[3] = {seed[0], seed[1] + 15.0, seed[2]};
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(angles.body[kRightUpperArm][c], expected[c], 1e-9);
  ExpectNear(Q(take.body(20).segmentQuat[kRightUpperArm]), Composed(expected), 1e-12);

  // The entry belongs to the joint, not to the frame: another frame goes on from it.
  EditSingleFramePose(take.md(), angles, 30, {1, kRightUpperArm, {}, {0.0, 0.0, 0.0}}, false);
  // A zero turn is not a no-op in mode 1 without seeding: it writes the stored angles into frame
  // 30, replacing the pose that was there.
  ExpectNear(Q(take.body(30).segmentQuat[kRightUpperArm]), Composed(expected), 1e-12);

  // Finger joints keep theirs by hand index.
  EditSingleFramePose(take.md(), angles, 5, {1, 23, {}, {0.0, 0.0, 7.0}}, false);
  EditSingleFramePose(take.md(), angles, 5, {1, 45, {}, {3.0, 0.0, 0.0}}, false);
  // The right hand's entry is the joint number less 22, so 23 gives 1; the left hand's is the
  // number less 41, so 45 gives 4.
  EXPECT_EQ(angles.rightHand[1][2], 7.0);
  EXPECT_EQ(angles.leftHand[4][0], 3.0);

  // Joints without followers of their own, and mode 0, take the pose's angles.
  const EulerAccumulators kept = angles;
  const Quat wrist = Q(take.body(8).segmentQuat[Index(Joint::RightHand)]);
  EditSingleFramePose(take.md(), angles, 8, {1, 18, {}, {0.0, 4.0, 0.0}}, false);
  const double four[3] = {0.0, 4.0, 0.0};
  // Although the call does not seed, joint 18 turns from its current pose and not from zero
  // angles.
  ExpectNear(Q(take.body(8).segmentQuat[Index(Joint::RightHand)]), TurnedByAngles(wrist, four));
  EditSingleFramePose(take.md(), angles, 8, {0, kRightUpperArm, {}, {0.0, 4.0, 0.0}}, true);
  // Comparing the whole struct catches a write to any entry, not just to those of joints 16 and
  // 18.
  EXPECT_EQ(std::memcmp(&kept, &angles, sizeof angles), 0);
}

TEST(EditSingleFramePose, ZeroTurnKeepsTheOrientationAtAnyPitch) {
  EditTake take(40);
  REQUIRE_TAKE(take);
  for (const double pitch : {37.0, 90.0, -90.0}) {
    // At a pitch of 90 or -90 degrees the Z and X turns share one axis, so many angle triples
    // describe the same rotation. The checks therefore measure the angle between rotations and not
    // the Euler angles.
    const Quat q = Multiply(
        Multiply(AxisRotationZ(DegreesToRadians(30.0)), AxisRotationY(DegreesToRadians(pitch))),
        AxisRotationX(DegreesToRadians(40.0)));
    StoreQuat(q, take.body(10).segmentQuat[kRightUpperArm]);
    const Quat forearm = Q(take.body(10).segmentQuat[Index(Joint::RightLowerArm)]);
    EulerAccumulators angles{};
    EditSingleFramePose(take.md(), angles, 10, {0, kRightUpperArm, {}, {}}, false);
    EXPECT_LT(DegreesBetween(q, Q(take.body(10).segmentQuat[kRightUpperArm])), 1e-6) << pitch;
    // Seeding is essential here: from an empty accumulator a zero turn would compose the identity
    // and lose the pose. The forearm is checked as well because mode 1 carries it along.
    EditSingleFramePose(take.md(), angles, 10, {1, kRightUpperArm, {}, {}}, true);
    EXPECT_LT(DegreesBetween(q, Q(take.body(10).segmentQuat[kRightUpperArm])), 1e-6) << pitch;
    EXPECT_LT(DegreesBetween(forearm, Q(take.body(10).segmentQuat[Index(Joint::RightLowerArm)])),
              1e-6)
        << pitch;
  }
}

TEST(EditSingleFramePose, NoFrameToEditLeavesTheTakeAtUnitLengthOnly) {
  EditTake take(30);
  REQUIRE_TAKE(take);
  const int count = take.md().frameCount;
  // The first two cases have a frame out of range, one just past the last and one that turns into
  // -1 when narrowed to int. The other two pair a valid frame with a joint out of range.
  const struct {
    std::uint32_t frame, joint;
  } cases[] = {{static_cast<std::uint32_t>(count), 16}, {0xFFFFFFFFu, 0}, {3, 61}, {3, 1000}};
  for (const auto& c : cases) {
    // The call in the previous round brought the lengths back to 1, so scaling again gives 2 each
    // time and halving the snapshot gives the expected unit orientation.
    take.Scale(2.0);
    const Snapshot before(take.md());
    const BodyFrame* arrays = take.md().body;
    EulerAccumulators angles{};
    EditSingleFramePose(take.md(), angles, c.frame, {1, c.joint, {0.5, 0.0, 0.0}, {0.0, 30.0, 0.0}},
                        true);
    EXPECT_EQ(take.md().body, arrays);
    EXPECT_TRUE(AllOrientationsUnit(take.md())) << c.frame << " " << c.joint;
    for (int f = 0; f < count; ++f) {
      for (int j = 0; j < kBodyJointCount; ++j) {
        ExpectNear(Q(take.body(f).segmentQuat[j]), Q(before.md().body[f].segmentQuat[j]) / 2.0,
                   1e-15);
        // Positions must match exactly, which shows that the root move of 0.5 is dropped together
        // with the turn.
        for (int k = 0; k < 3; ++k)
          EXPECT_EQ(take.body(f).jointPos[j][k], before.md().body[f].jointPos[j][k]);
      }
    }
  }
}

// When a frame is edited, the rest of the take is not normalised, in contrast to a call that finds
// no frame to edit.
TEST(EditSingleFramePose, OrientationsItDoesNotWriteKeepTheirLength) {
  EditTake take(30);
  REQUIRE_TAKE(take);
  take.Scale(2.0);
  const Snapshot before(take.md());
  EulerAccumulators angles{};
  EditSingleFramePose(take.md(), angles, 8, {1, kRightUpperArm, {}, {0.0, 10.0, 0.0}}, true);
  for (int f = 0; f < 30; ++f) {
    if (f != 8) {
      EXPECT_TRUE(SameFrame(take.md(), before.md(), f)) << f;
    }
  }
  for (int j = 0; j < kBodyJointCount; ++j) {
    // Joint 16 and its followers 17 and 18 are rewritten at unit length; the other segments keep
    // the length 2 from the scaling.
    const bool written = j >= 16 && j <= 18;
    EXPECT_NEAR(Norm(take.body(8).segmentQuat[j]), written ? 1.0 : 2.0, 1e-12) << j;
  }
  for (int h = 0; h < kHandJointCount; ++h) {
    // The right hand hangs from the turned arm and is rewritten with it, while the left hand is
    // not touched.
    EXPECT_NEAR(Norm(take.right(8).jointQuat[h]), 1.0, 1e-12);
    EXPECT_NEAR(Norm(take.left(8).jointQuat[h]), 2.0, 1e-12);
  }
  ExpectPositionsFollowPose(take.md(), 8);
}

TEST(EditSingleFramePose, OtherModesOnlyRefreshTheFramePositions) {
  EditTake take(30);
  REQUIRE_TAKE(take);
  BodyFrame& frame = take.body(6);
  for (auto& p : frame.jointPos) p[2] += 1.0;  // stale positions, root included
  for (auto& p : frame.contactPoints) p[0] -= 1.0;
  take.right(6).wristPos[1] = 5.0;
  // Taken after the positions are spoiled, so the root is compared with its value at the call and
  // the 0.3 move must not show.
  const Snapshot before(take.md());
  EulerAccumulators angles{};
  EditSingleFramePose(take.md(), angles, 6, {2, kRightUpperArm, {0.3, 0.0, 0.0}, {0.0, 30.0, 0.0}},
                      true);
  for (int j = 0; j < kBodyJointCount; ++j) {
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(frame.segmentQuat[j][c], before.md().body[6].segmentQuat[j][c]);
  }
  EXPECT_EQ(frame.jointPos[0][0], before.md().body[6].jointPos[0][0]);  // the root does not move
  ExpectPositionsFollowPose(take.md(), 6);
}

TEST(EditSingleFramePose, TakeWithoutHands) {
  EditTake take(30, false);
  REQUIRE_TAKE(take);
  EulerAccumulators angles{};
  EditSingleFramePose(take.md(), angles, 4, {1, 0, {}, {0.0, 0.0, 20.0}}, true);
  // Frame 5 is not edited and stands in for the old pose. The limit of 10 degrees for a 20 degree
  // turn leaves room for motion between the two frames.
  EXPECT_GT(DegreesBetween(Q(take.body(4).segmentQuat[22]), Q(take.body(5).segmentQuat[22])), 10.0);

  // A finger of an absent hand turns nothing, but the root still moves.
  const Snapshot before(take.md());
  EditSingleFramePose(take.md(), angles, 7, {1, 30, {0.0, 0.2, 0.0}, {0.0, 0.0, 20.0}}, true);
  // Joint 30 would use entry 30 - 22 = 8, which must stay at zero even though the call asks for
  // seeding.
  EXPECT_EQ(angles.rightHand[8][2], 0.0);
  EXPECT_EQ(take.body(7).jointPos[0][1], before.md().body[7].jointPos[0][1] + 0.2);
  for (int j = 0; j < kBodyJointCount; ++j) {
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(take.body(7).segmentQuat[j][c], before.md().body[7].segmentQuat[j][c]);
  }
  ExpectPositionsFollowPose(take.md(), 7);
}

TEST(EditSingleFramePose, ZeroOrientationReadsAsTheIdentity) {
  EditTake take(20);
  REQUIRE_TAKE(take);
  // A zero quaternion has no length to divide by. Read as the identity, it leaves the turn alone
  // as the result and lets no NaN into the take.
  StoreQuat(kZeroQuat, take.body(3).segmentQuat[kRightUpperArm]);
  EulerAccumulators angles{};
  EditSingleFramePose(take.md(), angles, 3, {0, kRightUpperArm, {}, {0.0, 0.0, 30.0}}, false);
  const double turn[3] = {0.0, 0.0, 30.0};
  ExpectNear(Q(take.body(3).segmentQuat[kRightUpperArm]), Composed(turn));
  EXPECT_TRUE(testing::AllFinite(take.md()));
}

TEST(EditSingleFramePose, RootMovesAddUpInPlace) {
  EditTake take(20);
  REQUIRE_TAKE(take);
  const double x = take.body(2).jointPos[0][0];
  EulerAccumulators angles{};
  for (int i = 0; i < 2; ++i)
    EditSingleFramePose(take.md(), angles, 2, {0, 0, {0.1, 0.0, 0.0}, {}}, false);
  // The second call starts from the root the first one left, so x goes to x + 0.1 and then x +
  // 0.2. The tolerance covers the two rounded additions.
  EXPECT_NEAR(take.body(2).jointPos[0][0], x + 0.2, 1e-12);
}

TEST(EditSingleFrameKeyPose, DestinationIsTheSourceAsItWasWithTheEdit) {
  EditTake take(30);
  REQUIRE_TAKE(take);
  take.Scale(2.0);
  const Snapshot entry(take.md());
  const PoseEdit edit{1, kRightUpperArm, {0.1, 0.0, 0.0}, {5.0, 10.0, -15.0}};
  Snapshot expected(entry.md());
  // This runs on a copy, so the expected result is ready before the source itself is normalised by
  // the calls below.
  EditSingleFrameKeyPose(expected.md(), expected.md(), 9, edit);  // one record: in place

  EditTake other(10);
  MotionData destination = other.md();
  other.md() = MotionData{};  // the destination's arrays are the library's to free
  const BodyFrame* sourceArrays = take.md().body;
  EditSingleFrameKeyPose(take.md(), destination, 9, edit);
  EXPECT_TRUE(SameFrames(destination, expected.md()));
  // From the same source again: the root move does not add up.
  EditSingleFrameKeyPose(take.md(), destination, 9, edit);
  EXPECT_EQ(destination.body[9].jointPos[0][0], expected.md().body[9].jointPos[0][0]);
  EXPECT_NE(destination.body, sourceArrays);
  // The destination came in with 10 frames and leaves with the source's 30, so its old arrays
  // could not have been reused.
  EXPECT_EQ(destination.frameCount, 30);
  EXPECT_EQ(take.md().body, sourceArrays);
  // The source does not come back unchanged: its orientations, scaled to length 2, are now at unit
  // length.
  EXPECT_TRUE(AllOrientationsUnit(take.md()));
  EXPECT_NEAR(destination.body[9].jointPos[0][0], entry.md().body[9].jointPos[0][0] + 0.1, 1e-12);
  FreeMotionData(&destination);
}

TEST(EditSingleFrameKeyPose, WritesNoDestinationWhenNoFrameIsEdited) {
  EditTake take(30);
  REQUIRE_TAKE(take);
  take.Scale(3.0);
  Snapshot destination(take.md());
  const Snapshot unchanged(destination.md());
  const BodyFrame* arrays = destination.md().body;
  for (const std::uint32_t frame : {30u, 31u}) {
    EditSingleFrameKeyPose(take.md(), destination.md(), frame, {1, 0, {1.0, 0.0, 0.0}, {}});
  }
  EditSingleFrameKeyPose(take.md(), destination.md(), 3, {1, 61, {1.0, 0.0, 0.0}, {}});
  EXPECT_EQ(destination.md().body, arrays);
  // The destination still has orientations of length 3, whereas the source is normalised even
  // though no frame was edited.
  EXPECT_TRUE(SameFrames(destination.md(), unchanged.md()));
  EXPECT_TRUE(AllOrientationsUnit(take.md()));
}

// A destination copied by value from the source holds the source's arrays:
// they stay the source's.
TEST(EditSingleFrameKeyPose, DestinationSharingTheSourceArrays) {
  EditTake take(30);
  REQUIRE_TAKE(take);
  const PoseEdit edit{0, 3, {}, {0.0, 20.0, 0.0}};
  Snapshot expected(take.md());
  EditSingleFrameKeyPose(expected.md(), expected.md(), 4, edit);
  // Copying the struct copies the pointers only, so at this point both records refer to the same
  // arrays.
  MotionData alias = take.md();
  EditSingleFrameKeyPose(take.md(), alias, 4, edit);
  // The alias needs arrays of its own, or freeing it below would also free those the take still
  // holds.
  EXPECT_NE(alias.body, take.md().body);
  EXPECT_NE(alias.face, take.md().face);
  EXPECT_TRUE(SameFrames(alias, expected.md()));
  EXPECT_TRUE(SameFrame(take.md(), take.md(), 29));  // still readable
  FreeMotionData(&alias);
}

TEST(EditSingleFrameKeyPose, SourceWithoutBodyWritesNothing) {
  EditTake take(10);
  REQUIRE_TAKE(take);
  MotionData source = take.md();
  // Only the copied record loses its pointer; the take keeps its body array.
  source.body = nullptr;
  Snapshot destination(take.md());
  const BodyFrame* arrays = destination.md().body;
  EditSingleFrameKeyPose(source, destination.md(), 2, {0, 0, {1.0, 0.0, 0.0}, {}});
  EXPECT_EQ(destination.md().body, arrays);
}

}  // namespace
}  // namespace KSVodoRoviv::poseedit
