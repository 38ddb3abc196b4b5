#include "reconstruction/support_refinement.h"

#include <gtest/gtest.h>

#include <vector>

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
