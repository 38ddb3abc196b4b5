/*
 * Runs the orientation and position smoothers over short synthetic takes, then compares the
 * streaming line-fit filter with MatFilter. Each smoothing test writes a known motion into a take,
 * smooths a range given by its first and last frame, and reads the result back from the same take,
 * because the smoothers work in place. Tolerances sit below the largest jitter put in, so a
 * smoother that did nothing would fail. Frames too close to an end of the range or to a break lack
 * neighbours on one side and are expected to keep their input.
 */
#include "reconstruction/smoothing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "math/mat_filter.h"
#include "math/quat.h"
#include "math/rotation.h"
#include "reconstruction/line_fit_smoother.h"
#include "reconstruction/synthetic_take.h"

namespace KSVodoRoviv::reconstruction {
namespace {

using testing::SyntheticTake;

// The hips turning about z by `step` radians a frame, with a little jitter.
void Turn(SyntheticTake& take, double step) {
  for (int i = 0; i < take.size(); ++i) {
    // Cycles through -0.004, 0 and 0.004 radians, so the jitter sums to zero over any three
    // consecutive frames and adds no drift to the turn.
    const double jitter = (i % 3 - 1) * 0.004;
    StoreQuat(AxisRotationZ(step * i + jitter), take.frame(i).segmentQuat[0]);
  }
}

Quat Hips(SyntheticTake& take, int i) { return LoadQuat(take.frame(i).segmentQuat[0]); }

TEST(SmoothOrientations, RewritesTheCentreOfTheRange) {
  SyntheticTake take(10);
  Turn(take, 0.05);
  // Twice unit length: the smoother is linear, so only the frames it skips keep the length.
  for (int i = 0; i < 10; ++i) StoreQuat(Hips(take, i) * 2.0, take.frame(i).segmentQuat[0]);
  SyntheticTake original(10);
  Turn(original, 0.05);
  SmoothOrientations(take.md(), 0, 9, 2);
  // The doubled length tells the outcomes apart: a frame still at length 2 was never written, one
  // at length 1 was. The two ends differ, since frame 1 is normalised while frames 8 and 9 are not
  // touched at all.
  EXPECT_NEAR(Hips(take, 0).w, 2.0 * Hips(original, 0).w, 1e-15);  // untouched
  EXPECT_NEAR(Hips(take, 1).w, Hips(original, 1).w, 1e-15);        // only made unit length
  EXPECT_NEAR(Hips(take, 1).z, Hips(original, 1).z, 1e-15);
  for (const int i : {8, 9}) EXPECT_NEAR(Hips(take, i).w, 2.0 * Hips(original, i).w, 1e-15);
  for (int i = 2; i <= 7; ++i) {
    // Smoothed: the jitter is mostly gone, the turn is kept.
    const double angle = 2.0 * std::atan2(Hips(take, i).z, Hips(take, i).w);
    // The raw jitter is 0.004 at frames such as 2 and 3, so the 0.0025 bound rejects an unsmoothed
    // frame.
    EXPECT_NEAR(angle, 0.05 * i, 0.0025) << i;
    EXPECT_NEAR(NormSquared(Hips(take, i)), 1.0, 1e-12);
  }
}

TEST(SmoothOrientations, SignChangesNeitherJerkNorFlip) {
  SyntheticTake steady(30);
  SyntheticTake flipped(30);
  Turn(steady, 3.0 * kPi / 180.0);
  Turn(flipped, 3.0 * kPi / 180.0);
  // q and -q are the same rotation, but neighbours of opposite sign would cancel in a linear
  // filter. Negating every second frame is the hardest case for the sign alignment.
  for (int i = 0; i < 30; i += 2) {
    StoreQuat(Hips(flipped, i) * -1.0, flipped.frame(i).segmentQuat[0]);
  }
  SmoothOrientations(steady.md(), 0, 29, 2);
  SmoothOrientations(flipped.md(), 0, 29, 2);
  for (int i = 0; i < 30; ++i) {
    // Each output must keep the sign its own input had, so the even frames are expected negated.
    const double sign = i % 2 == 0 ? -1.0 : 1.0;
    const Quat a = Hips(steady, i) * sign;
    const Quat b = Hips(flipped, i);
    EXPECT_NEAR(a.w, b.w, 1e-12) << i;
    EXPECT_NEAR(a.z, b.z, 1e-12) << i;
  }
}

TEST(SmoothOrientations, ZeroQuaternionsStayZero) {
  SyntheticTake take(12, 100.0, {.hands = true, .face = true});
  Turn(take, 0.05);
  // A zero quaternion has no direction to normalise, and dividing by its length would spread NaN.
  // It must stay zero without spoiling the frames whose windows include it.
  StoreQuat(kZeroQuat, take.frame(5).segmentQuat[0]);
  SmoothOrientations(take.md(), 0, 11, 2);
  EXPECT_TRUE(IsZero(Hips(take, 5)));
  for (int i = 0; i < 12; ++i) {
    EXPECT_TRUE(IsZero(LoadQuat(take.md().face[i].extraQuat))) << i;
    EXPECT_NEAR(NormSquared(Hips(take, i)), i == 5 ? 0.0 : 1.0, 1e-12);
  }
  EXPECT_TRUE(testing::AllFinite(take.md()));
}

TEST(SmoothOrientations, HandsAreSmoothedWithoutABody) {
  SyntheticTake take(12, 100.0, {.hands = true});
  for (int i = 0; i < 12; ++i) {
    StoreQuat(AxisRotationX(0.02 * i + (i % 2) * 0.01), take.md().rightHand[i].jointQuat[4]);
  }
  const double before = take.md().rightHand[5].jointQuat[4][1];
  ReleaseFrames(take.md().body);
  // The pointer has to be cleared after the release, because null is how the smoothers see that
  // there is no body. From here on take.frame() must not be used.
  take.md().body = nullptr;
  SmoothOrientations(take.md(), 0, 11, 2);
  EXPECT_NE(take.md().rightHand[5].jointQuat[4][1], before);
  SmoothHipsPosition(take.md(), 0, 11);  // no body: nothing to do, nothing to crash on
}

void SetRootX(SyntheticTake& take, int i, double x) { take.frame(i).jointPos[0][0] = x; }

TEST(SmoothPositions, StraightLinesSurviveAndTheEndsKeepTheirValues) {
  SyntheticTake line(10);  // the root moves at constant velocity
  SmoothHipsPosition(line.md(), 0, 9);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(line.frame(i).jointPos[0][0], 0.5 + 0.01 * i, 1e-12);

  SyntheticTake noisy(10);
  for (int i = 0; i < 10; ++i) SetRootX(noisy, i, 0.5 + (i % 2) * 0.01);
  SmoothHipsPosition(noisy.md(), 0, 9);
  for (const int i : {0, 1, 8, 9}) {
    EXPECT_EQ(noisy.frame(i).jointPos[0][0], 0.5 + (i % 2) * 0.01) << i;  // raw or never written
  }
  // Raw samples lie 0.005 from the mean of 0.505, so the 0.004 limit fails for any frame left
  // unsmoothed.
  for (int i = 2; i <= 7; ++i) {
    EXPECT_LT(std::fabs(noisy.frame(i).jointPos[0][0] - 0.505), 0.004) << i;
  }
}

TEST(SmoothPositions, BreakFrameRestartsTheFilter) {
  SyntheticTake take(20);
  for (int i = 0; i < 20; ++i) SetRootX(take, i, 0.5 + (i % 2) * 0.01);
  take.SetRoot(10, 0.0, 0.0, 0.95);
  SmoothHipsPositionWindow(take.md(), 0, 19, 2);
  // With a half width of 2, the two frames before the break and frames 10 to 12 stay raw. Frame 10
  // keeping exactly 0 shows that nothing is averaged across the jump.
  for (const int i : {8, 9, 10, 11, 12}) {
    EXPECT_EQ(take.frame(i).jointPos[0][0], i == 10 ? 0.0 : 0.5 + (i % 2) * 0.01) << i;
  }
  // Frame 13 went in as 0.51, so a different value shows that smoothing has resumed.
  EXPECT_NE(take.frame(13).jointPos[0][0], 0.51);
}

TEST(SmoothPositions, FeetSmoothOnlyTheAnkles) {
  SyntheticTake take(10);
  for (int i = 0; i < 10; ++i) take.frame(i).jointPos[3][2] = 0.09 + (i % 2) * 0.01;
  const double toe = take.frame(5).jointPos[4][2];
  SmoothFootPositions(take.md(), 0, 9);
  EXPECT_LT(std::fabs(take.frame(5).jointPos[3][2] - 0.095), 0.004);
  EXPECT_EQ(take.frame(5).jointPos[4][2], toe);
}

}  // namespace
}  // namespace KSVodoRoviv::reconstruction

namespace KSVodoRoviv::reconstruction {
namespace {

// The smoothing steps' filter gives what MatFilter gives when used the same way, restarts
// included.
TEST(CentredLineFit, MatchesTheLineFitFilter) {
  for (const int half : {2, 3, 4}) {
    const int channels = 3;
    CentredLineFit fast(half, channels);
    MatFilter reference(2 * half + 1, channels);
    MatFunc sample(1, channels);
    double out[channels];
    for (int t = 0; t < 80; ++t) {
      // Both filters restart before sample 37 is pushed, so that sample is the first one in each
      // new window.
      if (t == 37) {  // a restart part way
        fast.Reset();
        reference.reset();
      }
      for (int c = 0; c < channels; ++c) {
        // The phase and the step pattern depend on the channel, so mixed-up channels would show as
        // a mismatch.
        sample.data[c] = std::sin(0.37 * t + c) + 0.1 * ((t * 7 + c * 3) % 5);
      }
      fast.Push(sample.data.data());
      reference.push(sample);
      // Output needs the centre sample and the half before it. With half = 2 the comparison starts
      // at t = 2, before the five-sample window is full, so partly filled windows are covered too.
      if (fast.pushed() <= half) continue;
      fast.Output(out);
      const MatFunc expected = reference.output(half);
      for (int c = 0; c < channels; ++c) EXPECT_NEAR(out[c], expected.data[c], 1e-12) << t;
    }
  }
}

}  // namespace
}  // namespace KSVodoRoviv::reconstruction
