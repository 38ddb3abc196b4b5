#include "reconstruction/support_refinement.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "math/quat.h"
#include "math/rotation.h"
#include "reconstruction/synthetic_take.h"

namespace KSVodoRoviv::reconstruction {
namespace {

using testing::SyntheticTake;

// Codes a frame from runs of (code, frames).
std::vector<uint32_t> Runs(std::initializer_list<std::pair<uint32_t, int>> runs) {
  std::vector<uint32_t> codes;
  for (const auto& [code, frames] : runs) codes.insert(codes.end(), frames, code);
  return codes;
}

std::vector<uint32_t> CodesOf(SyntheticTake& take) {
  std::vector<uint32_t> codes;
  for (int i = 0; i < take.size(); ++i) codes.push_back(take.frame(i).supportCode);
  return codes;
}

void SetContacts(SyntheticTake& take, int from, int to, double right, double left) {
  for (int i = from; i <= to; ++i) {
    take.frame(i).rightFootContact = right;
    take.frame(i).leftFootContact = left;
  }
}

void SetAirborne(SyntheticTake& take, int from, int to, uint8_t flag) {
  for (int i = from; i <= to; ++i) take.frame(i).airborne = flag;
}

TEST(RefineSupportPhase, SteadySupportComesBackUnchanged) {
  SyntheticTake take(40);
  take.SetCodes(std::vector<uint32_t>(40, 3));
  take.SetSubCodes(std::vector<uint32_t>(40, 3));
  SetContacts(take, 0, 39, 1.0, 1.0);
  const std::vector<uint32_t> before = CodesOf(take);
  RefineSupportPhase(take.md(), 0, 39);
  EXPECT_EQ(CodesOf(take), before);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(take.frame(i).supportSubCode, 3u);
}

TEST(RefineSupportPhase, LoneCodesJoinTheirNeighbours) {
  SyntheticTake take(12);
  take.SetCodes(Runs({{4, 3}, {9, 1}, {4, 2}, {3, 1}, {4, 5}}));
  RefineSupportPhase(take.md(), 0, 11);
  EXPECT_EQ(CodesOf(take), std::vector<uint32_t>(12, 4));
}

TEST(RefineSupportPhase, FlightFramesFlaggedAirborneStayInFlight) {
  SyntheticTake take(12);
  take.SetCodes(Runs({{4, 4}, {9, 2}, {4, 6}}));
  SetAirborne(take, 4, 5, 1);
  RefineSupportPhase(take.md(), 0, 11);
  EXPECT_EQ(CodesOf(take), Runs({{4, 4}, {8, 1}, {9, 1}, {4, 6}}));
}

TEST(RefineSupportPhase, TakeOffInTheFirstThreeFramesReadsAsFlight) {
  SyntheticTake take(6);
  take.SetCodes({8, 9, 8, 9, 9, 3});
  SetAirborne(take, 0, 4, 1);
  RefineSupportPhase(take.md(), 0, 5);
  EXPECT_EQ(CodesOf(take), std::vector<uint32_t>({9, 9, 9, 9, 9, 3}));
}

TEST(RefineSupportPhase, UnflaggedFlightFramesJoinTheLanding) {
  for (const uint8_t flagged : {0, 1}) {
    SyntheticTake take(16);
    take.SetCodes(Runs({{3, 5}, {9, 3}, {4, 8}}));
    SetAirborne(take, 5, 7, flagged);
    RefineSupportPhase(take.md(), 0, 15);
    const auto expected =
        flagged ? Runs({{3, 5}, {8, 1}, {9, 2}, {4, 8}}) : Runs({{3, 5}, {4, 11}});
    EXPECT_EQ(CodesOf(take), expected) << "airborne " << int(flagged);
  }
}

// A jump from the right foot onto the left after a long enough flight to pass for one.
void MakeJump(SyntheticTake& take) {
  const int n = take.size();
  take.SetCodes(Runs({{3, 5}, {9, 5}, {4, n - 10}}));
  take.SetSubCodes(std::vector<uint32_t>(n, 4));
  SetAirborne(take, 5, 9, 1);
}

TEST(RefineSupportPhase, OneFootLandingTakesTheFootInContact) {
  SyntheticTake take(60);
  MakeJump(take);
  SetContacts(take, 0, 59, 1.0, 1.0);
  SetContacts(take, 10, 16, 1.0, 0.0);  // the right foot lands alone
  RefineSupportPhase(take.md(), 0, 59);
  EXPECT_EQ(CodesOf(take), Runs({{3, 5}, {8, 1}, {9, 4}, {3, 7}, {4, 43}}));
  for (int i = 0; i < 60; ++i) EXPECT_EQ(take.frame(i).supportSubCode, 4u) << i;
}

TEST(RefineSupportPhase, BothFeetLandingMarksDoubleSupport) {
  SyntheticTake take(60);
  MakeJump(take);
  SetContacts(take, 0, 59, 0.0, 1.0);
  SetContacts(take, 10, 29, 1.0, 1.0);
  take.frame(40).supportSubCode = 2;
  RefineSupportPhase(take.md(), 0, 59);
  EXPECT_EQ(CodesOf(take), Runs({{3, 5}, {8, 1}, {9, 4}, {4, 50}}));
  for (int i = 0; i < 60; ++i) {
    const bool doubleSupport = (i >= 10 && i <= 29) || i == 40;
    EXPECT_EQ(take.frame(i).supportSubCode, doubleSupport ? 2u : 4u) << i;
  }
}

TEST(RefineSupportPhase, SwitchCloseBeforeTakeOffFollowsThePushingFoot) {
  SyntheticTake take(20);
  take.SetCodes(Runs({{3, 8}, {4, 2}, {9, 5}, {4, 5}}));
  SetAirborne(take, 10, 14, 1);
  SetContacts(take, 0, 19, 1.0, 1.0);
  SetContacts(take, 5, 9, 1.0, 0.0);  // only the right foot is down before the take-off
  RefineSupportPhase(take.md(), 0, 19);
  EXPECT_EQ(CodesOf(take), Runs({{3, 10}, {8, 1}, {9, 4}, {4, 5}}));
}

// What the refinement reads of one foot: its code, its lower-leg and foot segments and its toe.
struct FootParts {
  uint32_t code;
  int shin;
  int foot;
  int toe;
};
constexpr FootParts kRightParts{3, 2, 3, 4};
constexpr FootParts kLeftParts{4, 6, 7, 8};
constexpr std::pair<FootParts, FootParts> kSwitches[] = {{kRightParts, kLeftParts},
                                                         {kLeftParts, kRightParts}};

void SetContact(SyntheticTake& take, const FootParts& foot, int from, int to, double value) {
  for (int i = from; i <= to; ++i) {
    (foot.code == kRightParts.code ? take.frame(i).rightFootContact
                                   : take.frame(i).leftFootContact) = value;
  }
}

void RollShin(SyntheticTake& take, int i, const FootParts& foot, double angle) {
  StoreQuat(AxisRotationX(angle), take.frame(i).segmentQuat[foot.shin]);
}

// Frame i, every joint shifted back along the walk.
void StepBack(SyntheticTake& take, int i, double by) {
  for (auto& joint : take.frame(i).jointPos) joint[0] -= by;
}

std::vector<uint32_t> SubCodesOf(SyntheticTake& take) {
  std::vector<uint32_t> subCodes;
  for (int i = 0; i < take.size(); ++i) subCodes.push_back(take.frame(i).supportSubCode);
  return subCodes;
}

// Landing on one foot, the body stepping back where the short run switches to the other foot:
// that frame is given back to the foot that landed.
TEST(RefineSupportPhase, StepAgainstAShortRunKeepsTheLandingFoot) {
  for (const auto& [landing, next] : kSwitches) {
    for (const bool stepsBack : {false, true}) {
      SyntheticTake take(60);
      const uint32_t a = landing.code, b = next.code;
      take.SetCodes(Runs({{a, 5}, {9, 5}, {a, 5}, {b, 10}, {9, 5}, {a, 30}}));
      SetAirborne(take, 5, 9, 1);
      SetAirborne(take, 25, 29, 1);
      SetContact(take, landing, 10, 14, 1.0);
      SetContact(take, next, 15, 24, 1.0);
      SetContact(take, landing, 30, 59, 1.0);
      if (stepsBack) StepBack(take, 15, 0.05);
      RefineSupportPhase(take.md(), 0, 59);
      const auto expected =
          stepsBack ? Runs({{a, 5}, {8, 1}, {9, 4}, {a, 6}, {b, 9}, {8, 1}, {9, 4}, {a, 30}})
                    : Runs({{a, 5}, {8, 1}, {9, 4}, {a, 5}, {b, 10}, {8, 1}, {9, 4}, {a, 30}});
      EXPECT_EQ(CodesOf(take), expected) << "landing on " << a << ", steps back " << stepsBack;
    }
  }
}

// A walk switching feet at frame 30 passes the stride test. With the new support shin leading,
// the swinging toe stepping back once marks double support from the switch up to that step,
// given to the old foot; the swinging foot coming down ahead late in the run marks double
// support from there to the run's end. A swinging foot that turns too far fails the test.
TEST(RefineSupportPhase, AcceptedSwitchMarksDoubleSupportAtBothEndsOfTheRun) {
  for (const auto& [old, next] : kSwitches) {
    for (const bool swingTurns : {false, true}) {
      SyntheticTake take(70);
      take.SetCodes(Runs({{old.code, 30}, {next.code, 25}, {old.code, 15}}));
      take.SetSubCodes(std::vector<uint32_t>(70, 7));
      SetContacts(take, 0, 69, 1.0, 1.0);
      SetContact(take, old, 40, 44, 0.0);  // the swinging foot is off the ground
      RollShin(take, 30, next, 0.1);
      take.frame(33).jointPos[old.toe][0] -= 0.03;
      RollShin(take, 45, old, 0.1);
      if (swingTurns) StoreQuat(AxisRotationZ(2.0), take.frame(54).segmentQuat[old.foot]);
      RefineSupportPhase(take.md(), 0, 69);
      const char* what = swingTurns ? "swinging foot turns" : "straight stride";
      const auto codes = swingTurns ? Runs({{old.code, 30}, {next.code, 25}, {old.code, 15}})
                                    : Runs({{old.code, 34}, {next.code, 21}, {old.code, 15}});
      const auto subCodes = swingTurns ? std::vector<uint32_t>(70, 7)
                                       : Runs({{7, 30}, {2, 4}, {7, 11}, {2, 10}, {7, 15}});
      EXPECT_EQ(CodesOf(take), codes) << what << ", switch to " << next.code;
      EXPECT_EQ(SubCodesOf(take), subCodes) << what << ", switch to " << next.code;
    }
  }
}

// With the old support shin ahead by more than 0.17 rad at the switch, the frames from the new
// support toe's first step back within the nine before the switch take the new foot's code.
TEST(RefineSupportPhase, OldShinAheadMovesTheSwitchEarlier) {
  for (const auto& [old, next] : kSwitches) {
    for (const double roll : {0.15, 0.2}) {
      SyntheticTake take(70);
      take.SetCodes(Runs({{old.code, 30}, {next.code, 40}}));
      take.SetSubCodes(std::vector<uint32_t>(70, 7));
      SetContacts(take, 0, 69, 1.0, 1.0);
      RollShin(take, 30, old, roll);
      take.frame(25).jointPos[next.toe][0] -= 0.03;
      RefineSupportPhase(take.md(), 0, 69);
      const int switchAt = roll > 0.17 ? 25 : 30;
      EXPECT_EQ(CodesOf(take), Runs({{old.code, switchAt}, {next.code, 70 - switchAt}}))
          << "switch to " << next.code << ", roll " << roll;
      EXPECT_EQ(SubCodesOf(take), std::vector<uint32_t>(70, 7));
    }
  }
}

TEST(RefineSupportPhase, WorksOnlyInsideItsRange) {
  SyntheticTake take(30);
  take.SetCodes(Runs({{4, 3}, {9, 1}, {4, 26}}));
  take.frame(15).supportCode = 9;
  RefineSupportPhase(take.md(), 10, 25);
  auto expected = Runs({{4, 3}, {9, 1}, {4, 26}});
  EXPECT_EQ(CodesOf(take), expected);   // the lone 9 at 3 lies outside; the one at 15 inside
  RefineSupportPhase(take.md(), 7, 7);  // fewer than two frames: nothing
  EXPECT_EQ(CodesOf(take), expected);
}

}  // namespace
}  // namespace KSVodoRoviv::reconstruction
