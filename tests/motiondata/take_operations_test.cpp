#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "math/quat.h"
#include "motiondata/frame_interpolation.h"
#include "motiondata/motion_data_state.h"
#include "motiondata/take_cut.h"
#include "motiondata/take_resample.h"
#include "motiondata/time_grid.h"
#include "take_fixtures.h"

namespace KSVodoRoviv {
namespace {

using testing_takes::kAllParts;
using testing_takes::Take;

std::string Captured(auto&& run) {
  ::testing::internal::CaptureStdout();
  run();
  return ::testing::internal::GetCapturedStdout();
}

// Old frame k is recognised by its root x of 0.01 k.
double FrameOf(const BodyFrame& frame) { return frame.jointPos[0][0] / 0.01; }

TEST(CutMotionData, ClampsTheRangeWithOneLinePerChange) {
  const struct {
    int start, end;
    const char* output;
    int first, kept;
  } cases[] = {
      {2, 5, "", 2, 4},
      {-3, -1, "Error(CutMD): start_num<0, start_num=0\nError(CutMD): end_num<0, end_num=9\n", 0,
       10},
      {12, 3,
       "Error(CutMD): start_num>=md.size, start_num=9, md.size=10\n"
       "Error(CutMD): start_num>=end_num, start_num=3, end_num=3\n",
       3, 1},
      {4, 20, "Error(CutMD): end_num>=md.size, end_num=9, md.size=10\n", 4, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    MotionDataState state;
    Take take(10, {.body = true, .leftHand = true});
    const BodyFrame* old = take.md.body;
    EXPECT_EQ(Captured([&] { CutMotionData(state, &take.md, c.start, c.end); }), c.output);
    ASSERT_EQ(take.md.frameCount, c.kept);
    EXPECT_NE(take.md.body, old);
    EXPECT_EQ(take.md.rightHand, nullptr);
    Take reference(10, {.body = true, .leftHand = true});
    for (int i = 0; i < c.kept; ++i) {
      EXPECT_EQ(std::memcmp(&take.md.body[i], &reference.md.body[c.first + i], sizeof(BodyFrame)),
                0);
      EXPECT_EQ(take.md.leftHand[i].timestamp, reference.md.leftHand[c.first + i].timestamp);
    }
    EXPECT_EQ(state.PeekProgress(ProgressSlot::Cut), 1.0);
  }
}

// A host waiting for the cut's slot to reach 1.0 is not left hanging when
// the new frames cannot be had; the take keeps its frames.
TEST(CutMotionData, ACutWithoutMemoryStillEndsItsProgress) {
  MotionDataState state;
  Take take(2, {.body = true});
  MotionData md = take.md;
  md.frameCount = std::numeric_limits<std::int32_t>::max();  // terabytes of frames
  EXPECT_THROW(CutMotionData(state, &md, 0, md.frameCount - 1), std::bad_alloc);
  EXPECT_EQ(state.PeekProgress(ProgressSlot::Cut), 1.0);
  EXPECT_EQ(md.body, take.md.body);
}

TEST(CutMotionData, EmptyTakeStaysAsItIs) {
  MotionDataState state;
  Take take(0, {.body = true});
  const BodyFrame* array = take.md.body;
  Captured([&] { CutMotionData(state, &take.md, 0, 5); });
  EXPECT_EQ(take.md.frameCount, 0);
  EXPECT_EQ(take.md.body, array);
}

TEST(ResampleMotionData, SameRateKeepsFramesAndClearsStampsAndExtras) {
  MotionDataState state;
  Take take(6, kAllParts, 60.0);
  take.md.body[2].segmentQuat[5][0] = 2.0;  // not unit length: comes back normalised
  // A zero quaternion marks an absent orientation and stays zero.
  for (int f = 0; f < 6; ++f) std::memset(take.md.body[f].segmentQuat[9], 0, 4 * sizeof(double));
  ResampleMotionData(state, &take.md, 60.0, "SetFrequency");
  Take old(6, kAllParts, 60.0);
  ASSERT_EQ(take.md.frameCount, 6);
  for (int j = 0; j < 6; ++j) {
    const BodyFrame& b = take.md.body[j];
    EXPECT_NEAR(b.jointPos[0][0], old.md.body[j].jointPos[0][0], 1e-12);
    EXPECT_EQ(b.supportCode, old.md.body[j].supportCode);
    EXPECT_EQ(b.timestamp, 0u);
    EXPECT_EQ(b.extraFlags[1], 0);
    EXPECT_EQ(b.extraQuats[0][0], 0.0);
    EXPECT_EQ(take.md.rightHand[j].handFlag, 0);
    EXPECT_EQ(take.md.face[j].extraValues[3], 0.0);
    EXPECT_EQ(take.md.face[j].timestamp, 0u);
    EXPECT_NEAR(take.md.face[j].extraQuat[0], 1.0, 1e-12);
  }
  EXPECT_NEAR(NormSquared(LoadQuat(take.md.body[2].segmentQuat[5])), 1.0, 1e-12);
  for (int f = 0; f < 6; ++f) EXPECT_TRUE(IsZero(LoadQuat(take.md.body[f].segmentQuat[9])));
  EXPECT_EQ(state.PeekProgress(ProgressSlot::FrequencyChange), 1.0);
}

TEST(ResampleMotionData, FrameCountsAndPositions) {
  const struct {
    double from, to;
    int frames, expected;
  } cases[] = {{60, 30, 101, 51}, {24, 25, 25, 26}, {25, 24, 226, 216}, {30, 60, 1, 1}};
  for (const auto& c : cases) {
    MotionDataState state;
    Take take(c.frames, {.body = true}, c.from);
    ResampleMotionData(state, &take.md, c.to, "SetFrequency");
    ASSERT_EQ(take.md.frameCount, c.expected) << c.from << " -> " << c.to;
    EXPECT_EQ(take.md.frequency, c.to);
    // The last frame sits at its position, or on the last old frame when
    // accumulation takes it a hair beyond.
    const double last = std::min((c.expected - 1) * c.from / c.to, c.frames - 1.0);
    EXPECT_NEAR(FrameOf(take.md.body[c.expected - 1]), last, 1e-6);
  }
  MotionDataState state;
  Take take(101, {.body = true}, 60.0);
  ResampleMotionData(state, &take.md, 30.0, "SetFrequency");
  for (int j = 0; j < 51; ++j) EXPECT_NEAR(FrameOf(take.md.body[j]), 2 * j, 1e-9);
}

TEST(ResampleMotionData, HalfwayFramesTakeTheLaterCodes) {
  MotionDataState state;
  Take take(3, {.body = true}, 30.0);
  ResampleMotionData(state, &take.md, 60.0, "SetFrequency");
  ASSERT_EQ(take.md.frameCount, 5);
  EXPECT_NEAR(FrameOf(take.md.body[1]), 0.5, 1e-9);
  EXPECT_EQ(take.md.body[1].supportCode, 4u);  // old frame 1
  EXPECT_EQ(take.md.body[3].supportCode, 3u);  // old frame 2
  EXPECT_EQ(take.md.body[3].airborne, 0);
}

TEST(ResampleMotionData, TargetsAndTakesWithoutAUsableRate) {
  MotionDataState state;
  Take take(5, {.body = true}, 2.0);
  ResampleMotionData(state, &take.md, -5.0, "SetFrequency");
  EXPECT_EQ(take.md.frequency, 1.0);
  EXPECT_EQ(take.md.frameCount, 3);

  for (double bad : {0.0, -1.0, std::nan("")}) {
    Take stuck(5, {.body = true}, bad);
    const BodyFrame* array = stuck.md.body;
    EXPECT_EQ(Captured([&] { ResampleMotionData(state, &stuck.md, 30.0, "SetFrequency"); }),
              "Error(SetFrequency): the take's frequency is not a positive number\n");
    EXPECT_EQ(stuck.md.body, array);
  }
  Take huge(5, {.body = true}, 1.0);
  EXPECT_EQ(Captured([&] { ResampleMotionData(state, &huge.md, 1e12, "SetFrequency"); }),
            "Error(SetFrequency): the new frame count does not fit in 32 bits\n");
  EXPECT_EQ(huge.md.frameCount, 5);
}

TEST(ReshapeMotionSet, ResamplesThenLengthensToTheLongest) {
  MotionDataState state;
  MotionData set[2] = {};
  Take fast(600, {.body = true, .face = true}, 60.0);
  Take slow(250, {.body = true}, 30.0);
  std::swap(set[0], fast.md);
  std::swap(set[1], slow.md);
  ReshapeMotionSet(state, set, 2, 30.0, "ReshapeMDMulti");
  ASSERT_EQ(set[0].frameCount, 300);
  ASSERT_EQ(set[1].frameCount, 300);
  EXPECT_EQ(set[0].frequency, 30.0);
  EXPECT_EQ(set[0].body[10].timestamp, 0u);
  // The shorter take repeats its last frame, stamps included, and gains a face.
  EXPECT_EQ(std::memcmp(&set[1].body[299], &set[1].body[249], sizeof(BodyFrame)), 0);
  EXPECT_EQ(set[1].body[299].timestamp, 1000u + 16u * 249u);
  ASSERT_NE(set[1].face, nullptr);
  EXPECT_EQ(set[1].face[5].weights[3], 0.0);
  FreeMotionData(&set[0]);
  FreeMotionData(&set[1]);
}

TEST(ReshapeMotionSet, RefusesAllWhenOneTakeCannotBeResampled) {
  MotionDataState state;
  MotionData set[2] = {};
  Take good(10, {.body = true}, 60.0);
  Take bad(10, {.body = true}, 0.0);
  std::swap(set[0], good.md);
  std::swap(set[1], bad.md);
  const BodyFrame* first = set[0].body;
  EXPECT_EQ(Captured([&] { ReshapeMotionSet(state, set, 2, 30.0, "ReshapeMDMulti"); }),
            "Error(ReshapeMDMulti): take 1: the take's frequency is not a positive number\n");
  EXPECT_EQ(set[0].body, first);
  EXPECT_EQ(set[0].frameCount, 10);
  FreeMotionData(&set[0]);
  FreeMotionData(&set[1]);
}

// A body-only take at 50 Hz or 100 Hz with the given stamps.
Take Timed(double frequency, std::vector<std::uint32_t> stamps) {
  Take take(static_cast<int>(stamps.size()), {.body = true}, frequency);
  for (std::size_t k = 0; k < stamps.size(); ++k) take.md.body[k].timestamp = stamps[k];
  return take;
}

TEST(ResampleToFrameRate, BlendsEachGridTimeFromTheFramesAroundIt) {
  const struct {
    double frequency;
    std::vector<std::uint32_t> stamps;
    std::vector<double> frames;  // old frame positions of the grid frames
    std::vector<std::uint32_t> gridStamps;
  } cases[] = {
      {50, {1000, 1040, 1060}, {0, 0.5, 1, 2}, {1000, 1020, 1040, 1060}},
      {100, {1000, 1010, 1100}, {0, 1, 1 + 1 / 9.0, 1 + 2 / 9.0}, {1000, 1010, 1020, 1030}},
      {100, {1000, 1015, 1017, 1030}, {0, 10 / 15.0, 2 + 3 / 13.0, 3}, {1000, 1010, 1020, 1030}},
      // A step that is no whole number of milliseconds, and two frames in one
      // millisecond: the grid time that lands on them is made from the pair
      // that reaches it, and no weight is taken between the equal stamps.
      {120,
       {1000, 1025, 1025, 1050},
       {0, 1 / 3.0, 2 / 3.0, 1, 2 + 1 / 3.0, 2 + 2 / 3.0, 3},
       {1000, 1008, 1016, 1025, 1033, 1041, 1049}},
  };
  for (const auto& c : cases) {
    Take take = Timed(c.frequency, c.stamps);
    ResampleToFrameRate(take.md, "LoadMD");
    for (std::size_t j = 0; j < c.frames.size(); ++j) {
      SCOPED_TRACE("grid frame " + std::to_string(j));
      EXPECT_NEAR(FrameOf(take.md.body[j]), c.frames[j], 1e-9);
      EXPECT_EQ(take.md.body[j].timestamp, c.gridStamps[j]);
    }
  }
  // The half-way frame takes the earlier frame's codes.
  Take take = Timed(50, {1000, 1040, 1060});
  ResampleToFrameRate(take.md, "LoadMD");
  EXPECT_EQ(take.md.frameCount, 4);
  EXPECT_EQ(take.md.body[1].supportCode, 3u);
  Take gap = Timed(100, {1000, 1010, 1100});
  ResampleToFrameRate(gap.md, "LoadMD");
  EXPECT_EQ(gap.md.frameCount, 11);
  EXPECT_NEAR(FrameOf(gap.md.body[10]), 2, 1e-9);
}

TEST(ResampleToFrameRate, TakesThatStayAsTheyAre) {
  Take untimed = Timed(50, {0, 40, 60});
  Take backwards = Timed(50, {1000, 990, 900});
  for (Take* take : {&untimed, &backwards}) {
    const BodyFrame* array = take->md.body;
    Captured([&] { ResampleToFrameRate(take->md, "LoadMD"); });
    EXPECT_EQ(take->md.body, array);
    EXPECT_EQ(take->md.frameCount, 3);
  }
  Take one = Timed(50, {1000, 1000});
  ResampleToFrameRate(one.md, "LoadMD");
  EXPECT_EQ(one.md.frameCount, 1);  // no time between first and last: one frame, the last
  EXPECT_NEAR(FrameOf(one.md.body[0]), 1, 1e-9);
}

TEST(ResampleAllToFrameRate, SharesRecordZerosStepAndStopsAtAnUntimedRecord) {
  MotionData set[3] = {};
  Take a = Timed(60, {1000, 1050, 1100});
  Take b = Timed(30, {2000, 2100});
  Take c = Timed(30, {0, 100});
  std::swap(set[0], a.md);
  std::swap(set[1], b.md);
  std::swap(set[2], c.md);
  ResampleAllToFrameRate(set, "LoadMDMult");
  EXPECT_EQ(set[0].frameCount, 7);
  EXPECT_EQ(set[1].frameCount, 7);
  EXPECT_EQ(set[1].frequency, 60.0);
  EXPECT_EQ(set[1].body[1].timestamp, 2016u);
  EXPECT_EQ(set[2].frameCount, 2);
  EXPECT_EQ(set[2].frequency, 30.0);
  for (MotionData& md : set) FreeMotionData(&md);
}

TEST(InterpolateFrames, OneFrameForEveryNumberBetweenTheKeys) {
  const struct {
    std::uint32_t a, b;
    int frames;
  } cases[] = {{7, 7, 2},     {7, 8, 2},     {7, 9, 3},   {250, 5, 12},
               {5, 250, 246}, {0, 255, 256}, {255, 0, 2}, {0, 300, 301}};
  Take keys(2, kAllParts);
  for (const auto& c : cases) {
    MotionData dst{};
    InterpolateFrames(keys.md, &dst, c.a, c.b, "InterpolationFrameData");
    EXPECT_EQ(dst.frameCount, c.frames) << c.a << " -> " << c.b;
    ASSERT_NE(dst.face, nullptr);
    EXPECT_EQ(std::memcmp(&dst.body[0], &keys.md.body[0], sizeof(BodyFrame)), 0);
    EXPECT_EQ(std::memcmp(&dst.face[c.frames - 1], &keys.md.face[1], sizeof(FaceFrame)), 0);
    FreeMotionData(&dst);
  }
}

TEST(InterpolateFrames, InteriorFramesBlendTheKeys) {
  Take keys(2, {.body = true, .face = true});
  // Opposite signs are the same rotation.
  for (int c = 0; c < 4; ++c)
    keys.md.body[1].segmentQuat[2][c] = -keys.md.body[0].segmentQuat[2][c];
  MotionData dst{};
  InterpolateFrames(keys.md, &dst, 10, 13, "InterpolationFrameData");
  ASSERT_EQ(dst.frameCount, 4);
  EXPECT_EQ(dst.rightHand, nullptr);
  EXPECT_EQ(dst.frequency, 0.0);
  EXPECT_NEAR(FrameOf(dst.body[1]), 1 / 3.0, 1e-12);
  EXPECT_EQ(dst.body[1].supportCode, keys.md.body[0].supportCode);
  EXPECT_EQ(dst.body[2].supportCode, keys.md.body[1].supportCode);
  EXPECT_EQ(dst.body[1].timestamp, 0u);
  EXPECT_EQ(dst.body[1].extraFlags[1], 0);
  EXPECT_EQ(dst.face[2].extraValues[3], 0.0);
  EXPECT_NEAR(dst.face[2].extraQuat[0], 1.0, 1e-12);
  EXPECT_NEAR(std::fabs(Dot(LoadQuat(dst.body[1].segmentQuat[2]),
                            LoadQuat(keys.md.body[0].segmentQuat[2]))),
              1.0, 1e-12);
  FreeMotionData(&dst);
}

// A destination that held a take, even the keys' own record, ends with the
// interpolated parts only, each as long as its frame count.
TEST(InterpolateFrames, ReplacesWhatTheDestinationHeld) {
  Take keys(2, {.body = true});
  Take held(3, kAllParts);
  InterpolateFrames(keys.md, &held.md, 0, 9, "InterpolationFrameData");
  EXPECT_EQ(held.md.frameCount, 10);
  ASSERT_NE(held.md.body, nullptr);
  EXPECT_EQ(held.md.rightHand, nullptr);
  EXPECT_EQ(held.md.face, nullptr);
  EXPECT_EQ(held.md.body[9].jointPos[0][0], keys.md.body[1].jointPos[0][0]);

  MotionData& self = held.md;
  const double halfway = 0.5 * (FrameOf(self.body[0]) + FrameOf(self.body[1]));
  InterpolateFrames(self, &self, 0, 2, "InterpolationFrameData");
  ASSERT_EQ(self.frameCount, 3);
  EXPECT_NEAR(FrameOf(self.body[1]), halfway, 1e-9);
}

TEST(InterpolateFrames, RefusesWithoutTwoKeysOrTwoFrames) {
  Take one(1, {.body = true});
  Take keys(2, {.body = true});
  MotionData dst{};
  EXPECT_EQ(Captured([&] { InterpolateFrames(one.md, &dst, 0, 5, "InterpolationFrameData"); }),
            "Error(InterpolationFrameData): the source needs two key frames\n");
  EXPECT_EQ(Captured([&] { InterpolateFrames(keys.md, &dst, 600, 5, "InterpolationFrameData"); }),
            "Error(InterpolationFrameData): frame 600 lies 256 or more frames after frame 5\n");
  EXPECT_EQ(dst.frameCount, 0);
  EXPECT_EQ(dst.body, nullptr);
}

}  // namespace
}  // namespace KSVodoRoviv
