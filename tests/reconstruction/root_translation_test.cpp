#include "reconstruction/root_translation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "math/quat.h"
#include "math/rotation.h"
#include "reconstruction/synthetic_take.h"

namespace KSVodoRoviv::reconstruction {
namespace {

using testing::SyntheticTake;

TEST(FillAirborneVelocity, BallisticPathBetweenTakeOffAndLanding) {
  SyntheticTake take(7, 100.0);
  take.SetCodes({3, 3, 9, 9, 9, 3, 3});
  FillAirborneVelocity(take.md(), 0, 6);
  const double expected[7] = {0.0, 0.0, 0.09, 0.0, -0.09, 0.0, 0.0};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(take.frame(i).rootVelocity[2], expected[i], 1e-12) << i;
}

TEST(FillAirborneVelocity, LeavesFlightsThatDoNotLandInsideTheRange) {
  SyntheticTake take(7, 100.0);
  take.SetCodes({3, 3, 9, 9, 9, 3, 3});
  FillAirborneVelocity(take.md(), 0, 5);  // the landing at the last frame is not examined
  for (int i = 0; i < 7; ++i) EXPECT_EQ(take.frame(i).rootVelocity[2], 0.0) << i;

  take.md().frequency = 0.0;  // no usable frame rate: nothing to divide by
  FillAirborneVelocity(take.md(), 0, 6);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(take.frame(i).rootVelocity[2], 0.0) << i;
}

// A take whose stored root slides forward 1 cm a frame while one foot bears the body.
void SlideOnFoot(SyntheticTake& take, uint32_t code = 3) {
  take.SetCodes(std::vector<uint32_t>(take.size(), code));
  for (int i = 0; i < take.size(); ++i) take.SetRoot(i, 0.5 + 0.01 * i, 0.2, 0.97);
  take.Refresh();
}

TEST(RebuildRootTranslation, SupportFootStaysWhereItStood) {
  // The support code, and the first toe point of that foot.
  for (const auto& [code, toePoint] : {std::pair{3u, 0}, std::pair{4u, 9}}) {
    SyntheticTake take(8);
    SlideOnFoot(take, code);
    const double x0 = take.frame(0).contactPoints[toePoint][0];
    RebuildRootTranslation(take.md(), 0, 7, kGroundSupportFoot);
    for (int i = 1; i < 8; ++i) {
      const BodyFrame& f = take.frame(i);
      EXPECT_NEAR(f.jointPos[0][0], 0.5, 1e-12) << code << ' ' << i;
      EXPECT_NEAR(f.contactPoints[toePoint][0], x0, 1e-12) << code << ' ' << i;
      EXPECT_NEAR(f.contactPoints[toePoint][2], 0.0, 1e-12) << code << ' ' << i;  // grounded
    }
    // Frame 0 is only lifted out of the ground, never lowered onto it.
    EXPECT_NEAR(take.frame(0).jointPos[0][2], 0.97, 1e-12) << code;
  }
}

// A standing take floating 3 cm up, its right leg swung forward so that the right foot is the
// higher one. Which points each grounding puts at height 0, by mode, code and frame.
TEST(RebuildRootTranslation, GroundingByModeAndCode) {
  enum Ground { Floats, RightFootAtZero, LowestAtZero };
  struct Case {
    uint8_t grounding;
    uint32_t code;
    Ground frame0, later;
  };
  const Case cases[] = {
      {kGroundSupportFoot, 3, Floats, RightFootAtZero},
      {kGroundSupportFoot, 4, Floats, LowestAtZero},  // the left foot is the lower one
      {kGroundSupportFoot, 2, Floats, Floats},
      {kGroundSupportFoot, 0, Floats, Floats},
      {kGroundLowestPoint, 2, LowestAtZero, LowestAtZero},
      {kGroundLowestPoint, 3, LowestAtZero, LowestAtZero},
      {kGroundLowestPoint, 4, LowestAtZero, LowestAtZero},
      {kGroundLowestPoint, 0, Floats, Floats},
      {kGroundLowestPoint, 1, Floats, Floats},
  };
  for (const Case& c : cases) {
    SyntheticTake take(3);
    for (int i = 0; i < 3; ++i) {
      take.SetRoot(i, 0.5, 0.2, 0.98);
      StoreQuat(AxisRotationY(0.5), take.frame(i).segmentQuat[1]);
    }
    take.Refresh();
    take.SetCodes(std::vector<uint32_t>(3, c.code));
    const auto lowest = [&](int i, int from, int count) {
      double z = take.frame(i).contactPoints[from][2];
      for (int p = from; p < from + count; ++p) z = std::min(z, take.frame(i).contactPoints[p][2]);
      return z;
    };
    const double right = lowest(0, 0, 9);
    const double all = lowest(0, 0, 18);
    ASSERT_GT(right, all + 0.02);
    RebuildRootTranslation(take.md(), 0, 2, c.grounding);
    for (int i = 0; i < 3; ++i) {
      const Ground expected = i == 0 ? c.frame0 : c.later;
      const double drop = expected == Floats ? 0.0 : expected == RightFootAtZero ? right : all;
      EXPECT_NEAR(lowest(i, 0, 9), right - drop, 1e-12)
          << "mode " << int(c.grounding) << ", code " << c.code << ", frame " << i;
      EXPECT_NEAR(lowest(i, 0, 18), all - drop, 1e-12)
          << "mode " << int(c.grounding) << ", code " << c.code << ", frame " << i;
    }
  }
}

TEST(RebuildRootTranslation, UnlabelledFramesHoldTheRoot) {
  SyntheticTake take(6);
  for (int i = 0; i < 6; ++i) take.SetRoot(i, 0.5 + 0.03 * i, 0.2 + 0.01 * i, 1.0);
  take.Refresh();
  for (const uint8_t grounding : {kGroundSupportFoot, kGroundLowestPoint}) {
    RebuildRootTranslation(take.md(), 0, 5, grounding);
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(take.frame(i).jointPos[0][0], 0.5, 1e-12);
      EXPECT_NEAR(take.frame(i).jointPos[0][1], 0.2, 1e-12);
      EXPECT_NEAR(take.frame(i).jointPos[0][2], 1.0, 1e-12);  // floating is left alone
    }
  }
}

TEST(RebuildRootTranslation, FlightAdvancesByTheStoredVelocity) {
  SyntheticTake take(5, 100.0);
  take.SetCodes({0, 9, 9, 9, 0});
  for (int i = 1; i <= 3; ++i) {
    take.frame(i).rootVelocity[0] = 1.0;
    take.frame(i).rootVelocity[2] = 2.0;
  }
  RebuildRootTranslation(take.md(), 0, 4, kGroundSupportFoot);
  const double expectedX[5] = {0.5, 0.51, 0.52, 0.53, 0.53};
  const double expectedZ[5] = {0.95, 0.97, 0.99, 1.01, 1.01};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(take.frame(i).jointPos[0][0], expectedX[i], 1e-12) << i;
    EXPECT_NEAR(take.frame(i).jointPos[0][2], expectedZ[i], 1e-12) << i;
  }
}

TEST(RebuildRootTranslation, FramesAfterTheRangeFollowItsLastShift) {
  SyntheticTake take(10);
  SlideOnFoot(take);
  take.SetRoot(8, 0.0, 0.0, 0.97);  // a break ends the carry-over
  take.Refresh();
  RebuildRootTranslation(take.md(), 0, 5, kGroundSupportFoot);
  // Frame 5 was moved back by 5 cm and down by 2 cm; frames 6 and 7 only horizontally.
  for (const int i : {6, 7}) {
    EXPECT_NEAR(take.frame(i).jointPos[0][0], 0.5 + 0.01 * i - 0.05, 1e-12) << i;
    EXPECT_NEAR(take.frame(i).jointPos[0][2], 0.97, 1e-12) << i;
  }
  EXPECT_EQ(take.frame(8).jointPos[0][0], 0.0);
  EXPECT_NEAR(take.frame(9).jointPos[0][0], 0.59, 1e-12);
}

TEST(RebuildRootTranslation, BreakFrameStartsANewChain) {
  SyntheticTake take(6);
  SlideOnFoot(take);
  take.SetRoot(3, 0.0, 0.0, 0.97);
  take.Refresh();
  RebuildRootTranslation(take.md(), 0, 5, kGroundSupportFoot);
  EXPECT_NEAR(take.frame(3).jointPos[0][0], 0.0, 1e-12);  // not moved against frame 2
  EXPECT_NEAR(take.frame(5).jointPos[0][0], 0.0, 1e-12);  // later frames chain from it
}

}  // namespace
}  // namespace KSVodoRoviv::reconstruction
