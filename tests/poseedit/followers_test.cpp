// Which joints a turn in mode 1 carries, and that each carried joint keeps its
// rotation relative to its parent.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "math/rotation.h"
#include "poseedit/edit_takes.h"
#include "poseedit/frame_pose.h"
#include "poseedit/single_frame_pose.h"

namespace KSVodoRoviv::poseedit {
namespace {

using testing::DegreesBetween;
using testing::EditTake;
using testing::LocalOf;
using testing::Q;
using testing::Snapshot;

// A turn of 25 degrees lies far above the 0.1 degree threshold in ExpectChangedExactly, so a joint
// that follows stands out clearly from rounding.
constexpr int kFrame = 37;
constexpr double kTurn[3] = {0.0, 25.0, 0.0};

// Joint numbers run through body, right hand and left hand in turn. 0 to 22 are body joints; a
// right-hand index is the number less 22 (23 gives 1, 33 gives 11) and a left-hand index the
// number less 41 (42 gives 1, 60 gives 19). Index 0 of a hand is its wrist, which is turned
// through body joint 18 or 22.
struct FollowerCase {
  std::uint32_t joint;
  std::set<int> body;   // body joints whose orientation changes
  std::set<int> right;  // right-hand indices whose orientation changes
  std::set<int> left;
};

// Both ends are included: Range(0, 19) gives the 20 indices of a whole hand. A first above last
// gives an empty set.
std::set<int> Range(int first, int last) {
  std::set<int> s;
  for (int i = first; i <= last; ++i) s.insert(i);
  return s;
}

const std::vector<FollowerCase>& Cases() {
  static const std::vector<FollowerCase> cases = {
      {0, Range(0, 22), Range(0, 19), Range(0, 19)},
      {1, {1, 2, 3}, {}, {}},  // the toe keeps where it points
      {2, {2, 3}, {}, {}},
      {3, {3}, {}, {}},
      {4, {4}, {}, {}},
      {5, {5, 6, 7}, {}, {}},
      {8, {8}, {}, {}},
      {9, Range(9, 22), Range(0, 19), Range(0, 19)},
      {12, Range(12, 22), Range(0, 19), Range(0, 19)},
      {13, {13, 14}, {}, {}},
      {14, {14}, {}, {}},
      {15, Range(15, 18), Range(0, 19), {}},
      {18, {18}, Range(0, 19), {}},
      {19, Range(19, 22), {}, Range(0, 19)},
      {22, {22}, {}, Range(0, 19)},
      {23, {}, {1, 2, 3}, {}},  // right thumb, first joint
      {25, {}, {3}, {}},        // its tip
      {26, {}, {4, 5, 6, 7}, {}},
      {33, {}, {11}, {}},
      {42, {}, {}, {1, 2, 3}},
      {57, {}, {}, {16, 17, 18, 19}},
      {60, {}, {}, {19}},
  };
  return cases;
}

// Fails in both directions: a listed joint that stayed put is an error, and so is an unlisted one
// that changed at all.
void ExpectChangedExactly(const Quat* before, const Quat* after, int n,
                          const std::set<int>& changed, const char* part, std::uint32_t joint) {
  for (int i = 0; i < n; ++i) {
    const double degrees = DegreesBetween(before[i], after[i]);
    if (changed.count(i)) {
      EXPECT_GT(degrees, 0.1) << part << " " << i << " should follow joint " << joint;
    } else {
      // Components are compared instead of angles, so a quaternion that comes back with its sign
      // flipped fails here although it is the same rotation.
      const bool same = before[i].w == after[i].w && before[i].x == after[i].x &&
                        before[i].y == after[i].y && before[i].z == after[i].z;
      EXPECT_TRUE(same) << part << " " << i << " should stay for joint " << joint;
    }
  }
}

TEST(Followers, ModeOneCarriesTheJointsBelowTheTurnedOne) {
  EditTake take(60);
  REQUIRE_TAKE(take);
  for (const FollowerCase& c : Cases()) {
    // Read again for each case, so that the comparison starts from the source as it stands just
    // before this call.
    const FramePose before = ReadNormalisedPose(take.md(), kFrame);
    MotionData result{};
    EditSingleFrameKeyPose(take.md(), result, kFrame,
                           {1, c.joint, {}, {kTurn[0], kTurn[1], kTurn[2]}});
    const FramePose after = ReadNormalisedPose(result, kFrame);
    ExpectChangedExactly(before.body, after.body, kBodyJointCount, c.body, "body", c.joint);
    ExpectChangedExactly(before.hands[0], after.hands[0], kHandJointCount, c.right, "right",
                         c.joint);
    ExpectChangedExactly(before.hands[1], after.hands[1], kHandJointCount, c.left, "left", c.joint);
    FreeMotionData(&result);
  }
}

// Each carried joint keeps its rotation relative to its parent; a carried hand's
// wrist becomes the body's, its first finger joints keep theirs relative to the
// hand's own wrist orientation from before.
TEST(Followers, CarriedJointsKeepTheirLocalRotations) {
  EditTake take(60);
  REQUIRE_TAKE(take);
  const FramePose before = ReadNormalisedPose(take.md(), kFrame);
  MotionData result{};
  EditSingleFrameKeyPose(take.md(), result, kFrame, {1, 9, {}, {10.0, -35.0, 60.0}});
  const FramePose after = ReadNormalisedPose(result, kFrame);
  // Joint 9 itself turns against its parent, so the check begins at 10; the table of cases has
  // joints 10 to 22 all following 9.
  for (int j = 10; j < kBodyJointCount; ++j) {
    const int p = kBodyParents[j];
    EXPECT_LT(DegreesBetween(LocalOf(before.body[p], before.body[j]),
                             LocalOf(after.body[p], after.body[j])),
              1e-6)
        << j;
  }
  for (int s = 0; s < kHandSideCount; ++s) {
    const Quat& wrist = after.body[Index(kHandSides[s].wrist)];
    for (int c = 0; c < 4; ++c) {
      // Compared exactly and on the raw records: the hand track's first quaternion has to be the
      // same four numbers as the body's wrist.
      EXPECT_EQ(result.body[kFrame].segmentQuat[Index(kHandSides[s].wrist)][c],
                HandTrack(result, s)[kFrame].jointQuat[0][c]);
    }
    EXPECT_LT(DegreesBetween(after.hands[s][0], wrist), 1e-12);
    for (int h = 1; h < kHandJointCount; ++h) {
      const int p = kHandParents[h];
      EXPECT_LT(DegreesBetween(LocalOf(before.hands[s][p], before.hands[s][h]),
                               LocalOf(after.hands[s][p], after.hands[s][h])),
                1e-6)
          << s << " " << h;
    }
  }
  FreeMotionData(&result);
}

// At 90 degrees of pitch against its parent a follower's Euler angles about X
// and Z are no longer apart; its rotation must still be kept whole.
TEST(Followers, KeepTheirRotationAtNinetyDegreesOfPitch) {
  EditTake take(60);
  REQUIRE_TAKE(take);
  const int upper = Index(Joint::RightUpperArm), lower = Index(Joint::RightLowerArm);
  for (const double pitch : {90.0, -90.0}) {
    // At these pitches only the difference or the sum of the X and Z angles counts, here 10 or 70
    // degrees, so 40 and 30 cannot be read back from the rotation.
    const Quat pitched = Multiply(
        Multiply(AxisRotationZ(DegreesToRadians(30.0)), AxisRotationY(DegreesToRadians(pitch))),
        AxisRotationX(DegreesToRadians(40.0)));
    BodyFrame& frame = take.body(kFrame);
    // The lower arm's orientation is stored in the same space as its parent's, so the wanted local
    // rotation is multiplied onto the upper arm.
    StoreQuat(Multiply(Q(frame.segmentQuat[upper]), pitched), frame.segmentQuat[lower]);
    // Measured from the stored values, so it holds what the edit will actually find.
    const Quat kept = LocalOf(Q(frame.segmentQuat[upper]), Q(frame.segmentQuat[lower]));
    // New for each pitch, so no angle built up in the first pass reaches the second.
    EulerAccumulators angles{};
    EditSingleFramePose(take.md(), angles, kFrame,
                        {1, static_cast<std::uint32_t>(upper), {}, {5.0, 12.0, -20.0}}, true);
    const Quat now = LocalOf(Q(frame.segmentQuat[upper]), Q(frame.segmentQuat[lower]));
    EXPECT_LT(DegreesBetween(kept, now), 1e-6) << pitch;
  }
}

}  // namespace
}  // namespace KSVodoRoviv::poseedit
