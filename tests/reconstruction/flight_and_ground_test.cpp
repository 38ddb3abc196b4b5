#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/forward_kinematics.h"
#include "math/rotation.h"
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
