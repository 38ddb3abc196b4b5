/*
 * Checks how five per-frame flags become a support code, a sub-code and an airborne value, and how
 * a stored code pair is turned back into flags. A test seeds a SyntheticTake with old codes,
 * labels a run of its frames through Label, and compares what At reads back by means of
 * EXPECT_CODES. The old codes matter as much as the flags, since some expected results are carried
 * over from the frame before the run or from the labelled frame itself. Other tests place runs
 * partly or wholly outside the take, or label a frame, decode it and label it again.
 */
#include "reconstruction/support_codes.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

#include "reconstruction/synthetic_take.h"

namespace KSVodoRoviv::reconstruction {
namespace {

using testing::SyntheticTake;

// Flags of a run of frames, one (held, left, right, third, fourth) tuple a frame.
struct FlagRun {
  std::vector<uint8_t> held, left, right, third, fourth;

  explicit FlagRun(const std::vector<std::array<uint8_t, 5>>& frames) {
    for (const auto& f : frames) {
      held.push_back(f[0]);
      left.push_back(f[1]);
      right.push_back(f[2]);
      third.push_back(f[3]);
      fourth.push_back(f[4]);
    }
  }
  ZuptFlagArrays arrays() const {
    // The pointers are borrowed from the vectors, so the run must outlive the call that reads
    // them. A temporary passed to Label does, as it lives to the end of that statement.
    return {held.data(), left.data(), right.data(), third.data(), fourth.data()};
  }
  int count() const { return static_cast<int>(held.size()); }
};

void Label(SyntheticTake& take, int start, const FlagRun& run) {
  ApplyZuptFlags(take.md(), start, run.arrays(), run.count());
}

struct Codes {
  uint32_t code, subCode;
  uint8_t airborne;
};

Codes At(SyntheticTake& take, int i) {
  const BodyFrame& f = take.frame(i);
  return {f.supportCode, f.supportSubCode, f.airborne};
}

// c and s get a u suffix pasted on, so they must be plain literals, and i is evaluated more than
// once, so it must have no side effects. The do-while shape lets the macro stand as the unbraced
// body of a for loop.
#define EXPECT_CODES(take, i, c, s, a)             \
  do {                                             \
    const Codes got = At(take, i);                 \
    EXPECT_EQ(got.code, c##u) << "frame " << i;    \
    EXPECT_EQ(got.subCode, s##u) << "frame " << i; \
    EXPECT_EQ(got.airborne, a) << "frame " << i;   \
  } while (0)

TEST(ApplyZuptFlags, SingleFramesFollowTheTable) {
  SyntheticTake take(4);
  take.SetCodes({3, 3, 3, 3});
  Label(take, 1, FlagRun({{0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0, 0}}));
  EXPECT_CODES(take, 1, 4, 4, 0);
  EXPECT_CODES(take, 2, 3, 3, 0);
  EXPECT_CODES(take, 3, 8, 9, 1);
}

TEST(ApplyZuptFlags, FlightRunStartsWithTakeOff) {
  SyntheticTake take(7);
  take.SetCodes({3, 3, 0, 0, 0, 0, 0});
  // Frame 1 holds the support code 3, so the first flagless frame reads as take-off, 8, and the
  // four after it as 9.
  Label(take, 2, FlagRun(std::vector<std::array<uint8_t, 5>>(5, {0, 0, 0, 0, 0})));
  EXPECT_CODES(take, 2, 8, 9, 1);
  for (int i = 3; i < 7; ++i) EXPECT_CODES(take, i, 9, 9, 1);
}

TEST(ApplyZuptFlags, BothFeetKeepTheReferenceCode) {
  SyntheticTake take(4);
  take.SetCodes({4, 3, 0, 0});
  Label(take, 1, FlagRun({{0, 0, 1, 0, 0}, {0, 1, 1, 0, 0}}));
  EXPECT_CODES(take, 1, 3, 3, 0);
  EXPECT_CODES(take, 2, 4, 2, 0);  // the reference code 4 was fixed before frame 1 changed

  SyntheticTake afterFlight(3);
  afterFlight.SetCodes({9, 9, 7});
  // The frame before the run holds the flight code 9, which is not carried into a supported frame.
  Label(afterFlight, 2, FlagRun({{0, 1, 1, 0, 0}}));
  EXPECT_CODES(afterFlight, 2, 7, 2, 0);  // keeps its own old code
}

TEST(ApplyZuptFlags, HeldFramesTestFeetFirst) {
  SyntheticTake take(3);
  // A foot flag outranks the third and fourth: held with left gives sub-code 4 although both of
  // those are set.
  Label(take, 1, FlagRun({{1, 1, 0, 1, 1}, {1, 0, 0, 0, 0}}));
  EXPECT_CODES(take, 1, 1, 4, 0);
  EXPECT_CODES(take, 2, 1, 1, 0);
}

TEST(ApplyZuptFlags, FlagOutsideZeroOrOneKeepsCodesButAirborneFollowsThem) {
  SyntheticTake take(3);
  take.SetCodes({3, 3, 3});
  take.SetSubCodes({3, 6, 3});
  // Set beforehand, so the expected 0 shows that airborne is worked out anew from the kept code 3.
  take.frame(1).airborne = 1;
  Label(take, 1, FlagRun({{0, 2, 0, 0, 0}}));
  EXPECT_CODES(take, 1, 3, 6, 0);
}

TEST(ApplyZuptFlags, PairRuleWithoutFeet) {
  SyntheticTake take(4);
  take.SetCodes({7, 6, 0, 0});
  Label(take, 0, FlagRun({{0, 0, 0, 1, 1}, {0, 0, 0, 1, 1}, {0, 0, 0, 1, 1}}));
  EXPECT_CODES(take, 0, 7, 5, 0);  // frame 0 keeps 7
  EXPECT_CODES(take, 1, 6, 5, 0);  // start 0: the reference is frame 1's old code, 6
  EXPECT_CODES(take, 2, 6, 5, 0);
}

TEST(ApplyZuptFlags, FramesOutsideTheTakeAreSkipped) {
  SyntheticTake take(3);
  take.SetCodes({3, 3, 3});
  // Two frames before the take, one inside, two after it.
  Label(take, -2, FlagRun({{0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}}));
  // Only the third tuple lands on a frame, since -2 + 2 = 0.
  EXPECT_CODES(take, 0, 4, 4, 0);
  EXPECT_CODES(take, 1, 3, 0, 0);
  Label(take, 2, FlagRun({{0, 1, 1, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 0, 0, 0}}));
  EXPECT_CODES(take, 2, 3, 2, 0);

  // Runs that reach past the ends of int label nothing.
  const FlagRun three({{0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}});
  // From max - 1 the third frame's index would pass the largest int, so the run has to be cut
  // without letting that sum wrap.
  for (const int start : {std::numeric_limits<int>::max() - 1, std::numeric_limits<int>::min()}) {
    Label(take, start, three);
    EXPECT_CODES(take, 0, 4, 4, 0);
    EXPECT_CODES(take, 1, 3, 0, 0);
    EXPECT_CODES(take, 2, 3, 2, 0);
  }

  // A one-frame take: the missing frame 1 reads as unlabelled.
  SyntheticTake single(1);
  single.SetCodes({4});
  Label(single, 0, FlagRun({{0, 1, 1, 0, 0}}));
  EXPECT_CODES(single, 0, 0, 2, 0);
}

TEST(DecodeZuptFlags, CodesMapBackToTheirFlags) {
  struct Case {
    uint32_t code, subCode;
    std::array<uint8_t, 5> flags;
  };
  const Case cases[] = {
      {1, 2, {1, 1, 1, 0, 0}},  {1, 9, {1, 0, 0, 0, 0}}, {4, 6, {0, 1, 0, 0, 1}},
      {4, 4, {0, 1, 0, 0, 0}},  {3, 2, {0, 1, 1, 0, 0}}, {3, 7, {0, 0, 1, 1, 0}},
      {7, 4, {0, 1, 0, 1, 0}},  {6, 3, {0, 0, 1, 0, 1}}, {5, 2, {0, 1, 1, 1, 1}},
      {8, 2, {0, 0, 0, 0, 0}},  {9, 9, {0, 0, 0, 0, 0}}, {0, 0, {1, 0, 0, 0, 0}},
      {12, 3, {1, 0, 0, 0, 0}},
  };
  SyntheticTake take(2);
  for (const Case& c : cases) {
    take.frame(1).supportCode = c.code;
    take.frame(1).supportSubCode = c.subCode;
    // No expected tuple contains 7, so an entry the decoder fails to write shows up in the
    // comparison.
    std::array<uint8_t, 5> flags = {7, 7, 7, 7, 7};
    DecodeZuptFlags(take.md(), 1, flags.data());
    EXPECT_EQ(flags, c.flags) << "code " << c.code << " sub-code " << c.subCode;
  }
}

TEST(DecodeZuptFlags, LeavesFlagsAloneWithoutARowOrOutsideTheTake) {
  SyntheticTake take(2);
  take.frame(0).supportCode = 5;
  take.frame(0).supportSubCode = 3;
  const std::array<uint8_t, 5> untouched = {7, 7, 7, 7, 7};
  // Frame 0 is inside the take, but its pair 5 and 3 has no flags to decode to; -1 and 2 lie just
  // beyond the two ends.
  for (const int frame : {0, -1, 2}) {
    std::array<uint8_t, 5> flags = untouched;
    DecodeZuptFlags(take.md(), frame, flags.data());
    EXPECT_EQ(flags, untouched) << "frame " << frame;
  }
}

// Every labelling of a supported mid-take frame decodes to flags that label it again the same
// way, except where the keep, pair and take-off rules decided.
TEST(DecodeZuptFlags, RoundTripsTheLabelling) {
  for (int bits = 0; bits < 32; ++bits) {
    // The highest of the five bits is held and the lowest is fourth, so 18, binary 10010, sets
    // held and third.
    const std::array<uint8_t, 5> flags = {uint8_t(bits >> 4 & 1), uint8_t(bits >> 3 & 1),
                                          uint8_t(bits >> 2 & 1), uint8_t(bits >> 1 & 1),
                                          uint8_t(bits & 1)};
    SyntheticTake take(3);
    take.SetCodes({3, 3, 3});
    Label(take, 1, FlagRun({flags}));
    const Codes first = At(take, 1);
    std::array<uint8_t, 5> decoded{};
    DecodeZuptFlags(take.md(), 1, decoded.data());
    // Frame 1 now starts from the code of the first labelling instead of 3. The labels are
    // compared, not the flags, so decoded may differ from the input if it leads to the same pair.
    Label(take, 1, FlagRun({decoded}));
    const Codes second = At(take, 1);
    EXPECT_EQ(second.code, first.code) << "flags " << bits;
    EXPECT_EQ(second.subCode, first.subCode) << "flags " << bits;
  }
}

TEST(SetFrameSupport, WritesOnlyFramesInsideTheTake) {
  SyntheticTake take(3);
  SetFrameSupport(take.md(), 1, 42, 17, 5);
  EXPECT_CODES(take, 1, 42, 17, 5);
  for (const int frame : {-1, 3}) SetFrameSupport(take.md(), frame, 9, 9, 1);
  EXPECT_CODES(take, 0, 0, 0, 0);
  EXPECT_CODES(take, 2, 0, 0, 0);
}

}  // namespace
}  // namespace KSVodoRoviv::reconstruction
