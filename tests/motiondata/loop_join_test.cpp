/*
 * Checks ConnectLastAndFirstFrame, which bends the end of a take so that its last frame meets
 * frame 0. Most tests build the same take twice, join one and keep the other as the picture of how
 * it was. A count of n changes the last n - 1 frames, with weights that rise to 1 on the last one.
 * Body poses and roots are blended and the wrists follow the body, while contact points and face
 * values stay as they were.
 */
#include "motiondata/loop_join.h"

#include <gtest/gtest.h>

#include <cstring>

#include "math/quat.h"
#include "math/skeleton_tables.h"
#include "motiondata/motion_data_state.h"
#include "take_fixtures.h"

namespace KSVodoRoviv {
namespace {

using testing_takes::Take;

// Runs the join and returns what it printed. GoogleTest allows one stdout capture at a time, so
// this must not be called inside another.
std::string Join(MotionDataState& state, Take& take, int rotationFrames, int translationFrames) {
  ::testing::internal::CaptureStdout();
  ConnectLastAndFirstFrame(state, &take.md, rotationFrames, translationFrames);
  return ::testing::internal::GetCapturedStdout();
}

// The rotation of segment j relative to its parent; for unit quaternions the conjugate undoes the
// parent's turn. The loop that uses it starts at 1, past the root.
Quat Local(const BodyFrame& frame, int j) {
  return Multiply(Conjugate(LoadQuat(frame.segmentQuat[kBodyParents[j]])),
                  LoadQuat(frame.segmentQuat[j]));
}

bool Unchanged(const BodyFrame& a, const BodyFrame& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(ConnectLastAndFirstFrame, LastFrameTakesTheFirstFramesPoseAndRoot) {
  MotionDataState state;
  Take take(100, testing_takes::kAllParts);
  const Take before(100, testing_takes::kAllParts);
  EXPECT_EQ(Join(state, take, 2, 2),
            "body have data\nRhand have data\nLhand have data\nface have data\n");
  // A count of 2 reaches the last frame alone.
  for (int f = 0; f < 99; ++f) ASSERT_TRUE(Unchanged(take.md.body[f], before.md.body[f])) << f;
  const BodyFrame& last = take.md.body[99];
  for (int j = 1; j < 23; ++j) {
    // q and -q are the same rotation, hence the absolute value.
    EXPECT_NEAR(std::fabs(Dot(Local(last, j), Local(take.md.body[0], j))), 1.0, 1e-9) << j;
  }
  EXPECT_NEAR(last.jointPos[0][0], take.md.body[0].jointPos[0][0], 1e-12);
  EXPECT_NE(last.jointPos[18][0], before.md.body[99].jointPos[18][0]);
  // The right wrist must equal joint 18 and the left one joint 22 after the join, or the hands
  // would come loose from the arms.
  EXPECT_EQ(take.md.rightHand[99].wristPos[0], last.jointPos[18][0]);
  EXPECT_EQ(take.md.leftHand[99].wristPos[2], last.jointPos[22][2]);
  EXPECT_EQ(
      std::memcmp(last.contactPoints, before.md.body[99].contactPoints, sizeof last.contactPoints),
      0);
  // The face is named in the printed report, but its frame is not altered.
  EXPECT_EQ(std::memcmp(&take.md.face[99], &before.md.face[99], sizeof(FaceFrame)), 0);
  EXPECT_EQ(state.PeekProgress(ProgressSlot::LoopJoin), 1.0);
}

TEST(ConnectLastAndFirstFrame, RampsInOverTheLastFrames) {
  MotionDataState state;
  Take take(100, {.body = true});
  const Take before(100, {.body = true});
  Join(state, take, 10, 10);
  // With a count of 10 the changed frames are 91 to 99. The weight formula below would give frame
  // 90 a share of 0.1, but it is left alone.
  EXPECT_TRUE(Unchanged(take.md.body[90], before.md.body[90]));
  // Each root moves by its weight's share of the last frame's offset from frame 0.
  const double offset = before.md.body[0].jointPos[0][0] - before.md.body[99].jointPos[0][0];
  for (int f = 91; f < 100; ++f) {
    // Frame 91 gets 1 - 8 / 10 = 0.2, and frame 99 gets 1.
    const double w = 1.0 - (99 - f) / 10.0;
    EXPECT_NEAR(take.md.body[f].jointPos[0][0], before.md.body[f].jointPos[0][0] + w * offset,
                1e-12);
  }
  // Counts above the take act as frameCount - 1: frames 2 onwards change.
  Take longer(50, {.body = true});
  Join(state, longer, 500, 500);
  const Take longerBefore(50, {.body = true});
  EXPECT_TRUE(Unchanged(longer.md.body[1], longerBefore.md.body[1]));
  // 500 acts as 49, so frame 2 has the weight 1 - 47 / 49 = 2 / 49. Its root starts at 0.02 and
  // the offset is -0.49, which brings it to 0.
  EXPECT_NEAR(longer.md.body[2].jointPos[0][0], 0.02 - 2.0 / 49 * 0.49, 1e-12);
  EXPECT_NE(longer.md.body[2].jointPos[0][0], longerBefore.md.body[2].jointPos[0][0]);
}

TEST(ConnectLastAndFirstFrame, CountsBelowTwoAndShortTakesChangeNothing) {
  MotionDataState state;
  // Two frames bring the count of 5 down to 1, which is below two like the others. The last pair
  // is a take without frames.
  for (const auto& [frames, count] : {std::pair{100, 1}, {100, 0}, {100, -4}, {2, 5}, {0, 5}}) {
    Take take(frames, {.body = true, .rightHand = true});
    const Take before(frames, {.body = true, .rightHand = true});
    EXPECT_EQ(Join(state, take, count, count), "body have data\nRhand have data\n");
    for (int f = 0; f < frames; ++f) {
      ASSERT_TRUE(Unchanged(take.md.body[f], before.md.body[f])) << frames << " " << count;
    }
    // Progress reaches 1 even with nothing to blend, so polling for the end does not hang.
    EXPECT_EQ(state.PeekProgress(ProgressSlot::LoopJoin), 1.0);
  }
}

TEST(ConnectLastAndFirstFrame, HandsWithoutBodyTurnButDoNotMove) {
  MotionDataState state;
  Take take(10, {.body = false, .rightHand = true});
  const Take before(10, {.body = false, .rightHand = true});
  Join(state, take, 3, 3);
  const HandFrame& last = take.md.rightHand[9];
  EXPECT_NEAR(
      std::fabs(Dot(LoadQuat(last.jointQuat[0]), LoadQuat(take.md.rightHand[0].jointQuat[0]))), 1.0,
      1e-12);
  // Without a body there is no arm to carry the wrist, so it keeps its place while the hand's
  // rotation is joined.
  EXPECT_EQ(last.wristPos[0], before.md.rightHand[9].wristPos[0]);
  EXPECT_EQ(std::memcmp(&take.md.rightHand[7], &before.md.rightHand[7], sizeof(HandFrame)), 0);
}

// A local rotation whose first and last values lie in opposite hemispheres is
// blended towards the negated first one: the same rotation.
TEST(ConnectLastAndFirstFrame, OppositeHemispheresEndOnTheNegatedFirstRotation) {
  MotionDataState state;
  Take take(5, {.body = true});
  // Negating all four components keeps the rotation but makes its dot product with frame 0
  // negative.
  for (int c = 0; c < 4; ++c) take.md.body[4].segmentQuat[0][c] *= -1.0;
  const Quat first = LoadQuat(take.md.body[0].segmentQuat[0]);
  Join(state, take, 3, 0);
  const Quat last = LoadQuat(take.md.body[4].segmentQuat[0]);
  // The sign matters here, so there is no absolute value: the blend must end on -first. Ending on
  // +first would mean it had crossed between hemispheres.
  EXPECT_NEAR(Dot(last, first), -1.0, 1e-12);
}

}  // namespace
}  // namespace KSVodoRoviv
