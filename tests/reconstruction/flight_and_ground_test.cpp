#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "math/forward_kinematics.h"
#include "math/rotation.h"
#include "motiondata/records.h"
#include "reconstruction/flight_phase.h"
#include "reconstruction/footfall_height.h"
#include "reconstruction/ground_drift.h"
#include "reconstruction/synthetic_take.h"

namespace KSVodoRoviv::reconstruction {
namespace {

using testing::SyntheticTake;

TEST(CorrectFlightPhase, FlightKeepsTheTakeOffVelocity) {
  SyntheticTake take(10, 100.0);
  take.SetCodes({3, 3, 3, 3, 3, 3, 8, 9, 9, 3});
  SyntheticTake before(10, 100.0);
  before.SetCodes({3, 3, 3, 3, 3, 3, 8, 9, 9, 3});
  CorrectFlightPhase(take.md(), 0, 9);
  for (int i = 0; i < 10; ++i) {
    const bool flight = i >= 6 && i <= 8;
    EXPECT_NEAR(take.frame(i).rootVelocity[0], flight ? 0.8 : 0.0, 1e-12) << i;
    EXPECT_NEAR(take.frame(i).rootVelocity[1], 0.0, 1e-12) << i;
    // Only the velocities change.
    take.frame(i).rootVelocity[0] = take.frame(i).rootVelocity[1] = 0.0;
  }
  EXPECT_TRUE(testing::SameBodyFrames(take.md(), before.md()));
}

TEST(CorrectFlightPhase, EarlyTakeOffAndBreaksStoreNoVelocity) {
  SyntheticTake take(6, 100.0);
  take.SetCodes({3, 8, 9, 9, 9, 3});
  take.SetRoot(3, 0.0, 0.0, 0.95);
  for (int i = 0; i < 6; ++i) take.frame(i).rootVelocity[0] = 5.0;
  CorrectFlightPhase(take.md(), 0, 5);
  const double expected[6] = {5.0, 0.0, 0.0, 0.0, 0.0, 5.0};  // V = COM(0) - COM(0)
  for (int i = 0; i < 6; ++i) EXPECT_EQ(take.frame(i).rootVelocity[0], expected[i]) << i;

  take.md().frequency = -1.0;  // nothing to divide by: nothing happens
  take.frame(2).rootVelocity[0] = 3.0;
  CorrectFlightPhase(take.md(), 0, 5);
  EXPECT_EQ(take.frame(2).rootVelocity[0], 3.0);
}

TEST(CorrectFlightPhase, FastFlightHoldsTheTakeOffToe) {
  SyntheticTake take(10, 100.0);
  take.SetCodes({3, 3, 3, 3, 3, 3, 8, 9, 9, 3});
  for (int i = 0; i < 10; ++i) take.SetRoot(i, 0.5 + 0.02 * i, 0.2, 0.95);  // 2 m/s
  // In frame 7 the right leg swings back fast enough to carry its toe backwards.
  StoreQuat(AxisRotationY(0.5), take.frame(7).segmentQuat[1]);
  take.Refresh();
  CorrectFlightPhase(take.md(), 0, 9);
  // Four frame steps of 2 cm before the take-off, divided by five frame times.
  const double v = 0.08 * 100.0 / 5.0;
  EXPECT_NEAR(take.frame(6).rootVelocity[0], v, 1e-9);
  // Frame 7's toe stays where frame 6 left it: the body moves back by what the toe slid.
  const SkeletonGeometry geometry(take.md().bodyRefPos);
  double root6[3] = {0.5 + 0.02 * 5 + v / 100.0, 0.2, 0.95};
  double root7[3] = {root6[0] + v / 100.0, 0.2, 0.95};
  double p6[23][3], p7[23][3];
  BodyJointPositions(geometry, root6, take.frame(6).segmentQuat, p6);
  BodyJointPositions(geometry, root7, take.frame(7).segmentQuat, p7);
  const double slide = p7[4][0] - p6[4][0];
  ASSERT_LT(slide, 0.0);
  EXPECT_NEAR(take.frame(7).rootVelocity[0], v - slide * 100.0, 1e-9);
}

TEST(CorrectFlightPhase, SlowFlightNeverHoldsTheToe) {
  SyntheticTake take(10, 100.0);
  take.SetCodes({3, 3, 3, 3, 3, 3, 8, 9, 9, 3});
  for (int i = 0; i < 10; ++i) take.SetRoot(i, 0.5 + 0.0087 * i, 0.2, 0.95);  // just under 0.7 m/s
  StoreQuat(AxisRotationY(0.5), take.frame(7).segmentQuat[1]);                // the toe swings back
  take.Refresh();
  CorrectFlightPhase(take.md(), 0, 9);
  for (const int i : {6, 7, 8}) EXPECT_NEAR(take.frame(i).rootVelocity[0], 0.696, 1e-9) << i;
}

TEST(CorrectGroundHeight, PullsPlantedFloatingFeetDownFromFrameOne) {
  SyntheticTake take(3);
  take.SetSubCodes({3, 3, 3});
  for (const int i : {0, 1}) take.SetRoot(i, 0.5, 0.2, 0.97);  // both feet 2 cm up
  take.SetRoot(2, 0.5, 0.2, 0.94);                             // both feet 1 cm down
  take.Refresh();
  const BodyFrame before1 = take.frame(1);
  CorrectGroundHeight(take.md(), 0, 2);
  EXPECT_NEAR(take.frame(0).jointPos[3][2], 0.11, 1e-12);  // frame 0 is never lowered
  EXPECT_NEAR(take.frame(1).jointPos[3][2], 0.09, 1e-12);
  EXPECT_NEAR(take.frame(1).jointPos[4][2], 0.02, 1e-12);
  EXPECT_EQ(take.frame(1).jointPos[0][2], before1.jointPos[0][2]);
  EXPECT_EQ(take.frame(1).jointPos[7][2], before1.jointPos[7][2]);
  EXPECT_NEAR(take.frame(2).jointPos[3][2], 0.08, 1e-12);  // below the ground: left alone
}

// Stored ankle and toe x of the right foot.
double RightFootX(SyntheticTake& take, int i) { return take.frame(i).jointPos[3][0]; }

TEST(BlendFootDrift, TouchdownJumpSpreadsOverTheFreeFrames) {
  SyntheticTake take(8);
  take.SetSubCodes({3, 4, 4, 4, 3, 3, 3, 3});  // the right foot is free in frames 1 to 3
  for (int i = 0; i < 8; ++i) take.frame(i).jointPos[3][0] = i >= 4 ? 0.4 : 0.0;
  for (int i = 0; i < 8; ++i) take.frame(i).jointPos[4][0] = take.frame(i).jointPos[3][0];
  BlendFootDrift(take.md(), 0, 7);
  // Touchdown at 4 after three free frames: frames 1, 2, 3 move by 1/4, 2/4, 3/4 of 0.4;
  // the lift-off at 1 had no jump.
  const double expected[8] = {0.0, 0.1, 0.2, 0.3, 0.4, 0.4, 0.4, 0.4};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(RightFootX(take, i), expected[i], 1e-12) << i;
}

TEST(BlendFootDrift, LiftOffJumpFadesIn) {
  SyntheticTake take(8);
  take.SetSubCodes({3, 3, 4, 4, 3, 3, 3, 3});  // lift-off at 2, touchdown at 4
  for (int i = 0; i < 8; ++i) take.frame(i).jointPos[3][0] = i >= 2 ? 0.4 : 0.0;
  BlendFootDrift(take.md(), 0, 7);
  const double expected[8] = {0.0, 0.0, 0.1, 0.2, 0.3, 0.4, 0.4, 0.4};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(RightFootX(take, i), expected[i], 1e-12) << i;
}

TEST(BlendFootDrift, JumpsAtTheEdgesOfTheTakeAndAcrossBreaks) {
  struct Case {
    const char* what;
    std::vector<uint32_t> subCodes;
    std::vector<double> ankleX;
    int first;
    int breakFrame;  // root at x = y = 0, or -1
    std::vector<double> expected;
  };
  const Case cases[] = {
      // Eight free frames before the touchdown at 9: only frames 4 to 8 share it.
      {"long swing",
       {3, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0.6, 0.6},
       0,
       -1,
       {0, 0, 0, 0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.6}},
      // A lift-off on the last frame closes its window at once: half the jump.
      {"last-frame lift-off", {3, 3, 3, 3, 4}, {0, 0, 0, 0, 0.4}, 0, -1, {0, 0, 0, 0, 0.2}},
      // The break frame is passed over, and the frame after it compares itself with it.
      {"break", {3, 4, 4, 3, 3, 3}, {0, 0, 0.2, 0.4, 0.4, 0.4}, 0, 2, {0, 0, 0.3, 0.4, 0.4, 0.4}},
      // Starting at 5, frame 5 is compared with frame 4: the lift-off there fades in.
      {"late start",
       {3, 3, 3, 3, 3, 4, 4, 4},
       {0, 0, 0, 0, 0, 0.3, 0.3, 0.3},
       5,
       -1,
       {0, 0, 0, 0, 0, 0.1, 0.2, 0.3}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.subCodes.size());
    SyntheticTake take(n);
    take.SetSubCodes(c.subCodes);
    if (c.breakFrame >= 0) take.SetRoot(c.breakFrame, 0.0, 0.0, 0.95);
    for (int i = 0; i < n; ++i) take.frame(i).jointPos[3][0] = c.ankleX[i];
    BlendFootDrift(take.md(), c.first, n - 1);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(RightFootX(take, i), c.expected[i], 1e-12) << c.what << ", frame " << i;
    }
  }
}

TEST(FixVerticalDrift, RampsUpTowardTheFrameThatRose) {
  SyntheticTake take(10);
  take.SetCodes({3, 3, 3, 3, 3, 3, 3, 3, 3, 4});
  take.SetRoot(9, 0.59, 0.2, 0.95 + 0.09);
  FixVerticalDrift(take.md());
  EXPECT_NEAR(take.frame(0).jointPos[0][2], 0.95, 1e-12);
  for (int i = 1; i <= 8; ++i)
    EXPECT_NEAR(take.frame(i).jointPos[0][2], 0.95 + 0.01 * i, 1e-12) << i;

  SyntheticTake sunk(2);
  sunk.SetCodes({4, 4});
  sunk.SetRoot(1, 0.51, 0.2, 0.92);
  FixVerticalDrift(sunk.md());
  EXPECT_NEAR(sunk.frame(1).jointPos[0][2], 0.95, 1e-12);
  EXPECT_NEAR(sunk.frame(1).contactPoints[12][2], 0.0, 1e-12);
}

TEST(FixVerticalDrift, AFallingChangeKeepsTheRunCounting) {
  SyntheticTake take(6);
  take.SetCodes({3, 3, 3, 4, 4, 3});
  const double heights[6] = {0.95, 0.95, 0.95, 0.93, 0.93, 0.99};
  for (int i = 0; i < 6; ++i) take.SetRoot(i, 0.5 + 0.01 * i, 0.2, heights[i]);
  FixVerticalDrift(take.md());
  // The rise at 5 ramps over the three frames counted since frame 0, across the fall at 3.
  const double expected[6] = {0.95, 0.95, 0.965, 0.96, 0.975, 0.99};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(take.frame(i).jointPos[0][2], expected[i], 1e-12) << i;
}

// A take that stands on the right foot for 30 frames, then on the left, the left foot 4 cm
// lower than the right.
void UnevenSwitch(SyntheticTake& take) {
  std::vector<uint32_t> codes(take.size(), 4);
  for (int i = 0; i < 30; ++i) codes[i] = 3;
  take.SetCodes(codes);
  for (int i = 0; i < take.size(); ++i) {
    for (int k = 9; k < 18; ++k) take.frame(i).contactPoints[k][2] -= 0.04;
    take.frame(i).jointPos[7][2] -= 0.04;
  }
}

TEST(CorrectFootfallHeight, TiltsTheFramesAroundALateSwitch) {
  for (const int n : {100, 40}) {
    SyntheticTake take(n);
    UnevenSwitch(take);
    CorrectFootfallHeight(take.md(), 0, n - 1);
    const int last = std::min(49, n - 2);
    for (int g = 0; g < n; ++g) {
      const bool tilted = g >= 11 && g <= last;
      for (int s = 0; s < 23; ++s) {
        const bool turns = tilted && (s == 0 || s == 1 || s == 2 || s == 5 || s == 6);
        EXPECT_EQ(take.frame(g).segmentQuat[s][0] != 1.0, turns) << "frame " << g << " seg " << s;
      }
    }
    // The full tilt at the switch, at most 0.2 rad.
    const double angle = 2.0 * std::acos(take.frame(30).segmentQuat[0][0]);
    EXPECT_NEAR(angle, std::min(0.2, std::asin(0.04 / std::hypot(0.18, 0.04))), 1e-9);
  }
}

TEST(CorrectFootfallHeight, LowersTheHigherFoot) {
  SyntheticTake take(60);
  UnevenSwitch(take);  // the left foot stands 4 cm below the right
  CorrectFootfallHeight(take.md(), 0, 59);
  const SkeletonGeometry geometry(take.md().bodyRefPos);
  double joints[23][3], contacts[18][3];
  const BodyFrame& f = take.frame(30);
  BodyForwardKinematics(geometry, f.jointPos[0], f.segmentQuat, joints, contacts);
  const auto lowest = [&](int from) {
    double z = contacts[from][2];
    for (int k = from; k < from + 9; ++k) z = std::min(z, contacts[k][2]);
    return z;
  };
  // Rebuilt, the right foot comes down against the left by the tilt across the ankles.
  EXPECT_NEAR(lowest(0) - lowest(9), -0.18 * std::sin(0.2), 1e-9);
}

TEST(CorrectFootfallHeight, ShortRunsAndLevelFeetChangeNothing) {
  SyntheticTake shortRuns(80);
  std::vector<uint32_t> codes(80);
  for (int i = 0; i < 80; ++i) codes[i] = (i / 20) % 2 == 0 ? 3 : 4;  // a switch every 20 frames
  shortRuns.SetCodes(codes);
  for (int i = 0; i < 80; ++i) {
    for (int k = 9; k < 18; ++k) shortRuns.frame(i).contactPoints[k][2] -= 0.04;
  }
  SyntheticTake level(60);
  std::vector<uint32_t> late(60, 4);
  for (int i = 0; i < 30; ++i) late[i] = 3;
  level.SetCodes(late);
  for (SyntheticTake* take : {&shortRuns, &level}) {
    WorkingTake before;
    ASSERT_TRUE(CopyMotionData(&before.get(), &take->md()));
    CorrectFootfallHeight(take->md(), 0, take->size() - 1);
    EXPECT_TRUE(testing::SameBodyFrames(take->md(), before.get()));
  }
}

TEST(SmoothSupportHeight, ARunOpenAtAClosingSwitchIsDropped) {
  SyntheticTake take(8);
  take.SetCodes({3, 3, 3, 3, 3, 3, 3, 4});
  for (int k = 0; k < 9; ++k) take.frame(6).contactPoints[k][2] = 0.03;  // only 6 stands higher
  SyntheticTake before(8);
  std::memcpy(before.md().body, take.md().body, sizeof(BodyFrame) * 8);
  // The run opened at 6 meets the switch at the last frame of the range: no correction.
  SmoothSupportHeight(take.md(), 0, 7);
  EXPECT_TRUE(testing::SameBodyFrames(take.md(), before.md()));
}

TEST(SmoothSupportHeight, StandingHeightFollowsALine) {
  SyntheticTake take(8);
  take.SetCodes({3, 3, 3, 3, 3, 3, 3, 4});
  for (int i = 0; i < 8; ++i) {
    const double stand = i == 3 ? 0.05 : 0.0;  // a bump in the standing foot's height
    for (int k = 0; k < 18; ++k) take.frame(i).contactPoints[k][2] = k < 9 ? stand : -0.02;
  }
  SmoothSupportHeight(take.md(), 0, 7);
  for (int i = 1; i < 7; ++i) EXPECT_NEAR(take.frame(i).contactPoints[0][2], 0.0, 1e-12) << i;
  EXPECT_NEAR(take.frame(3).jointPos[0][2], 0.95 - 0.05, 1e-12);
}

}  // namespace
}  // namespace KSVodoRoviv::reconstruction
