/*
 * Runs the rebuild and retarget pipelines on short synthetic walks and checks what a caller can
 * observe: final progress, which frames change, finite results, and a take left as it was after a
 * failure. The first tests call the C++ functions, mostly with a MotionDataState; the later ones
 * call the exported functions and read their error lines from captured standard output. Animate
 * shapes most of the takes, and the result is held against a twin built by the same steps or a
 * copy made beforehand. Several comparisons are exact to the byte, so both sides must be prepared
 * in the same way.
 */
#include "reconstruction/pipelines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "kinovar/kinovar.h"
#include "math/forward_kinematics.h"
#include "math/rotation.h"
#include "motiondata/records.h"
#include "motiondata/take_backup.h"
#include "reconstruction/smoothing.h"
#include "reconstruction/synthetic_take.h"
#include "support/allocation_control.h"

namespace KSVodoRoviv::reconstruction {
namespace {

using testing::SyntheticTake;

// A walk-like take: the root moves and sways, the hips turn, the feet take turns.
void Animate(SyntheticTake& take) {
  for (int i = 0; i < take.size(); ++i) {
    BodyFrame& f = take.frame(i);
    take.SetRoot(i, 0.5 + 0.01 * i, 0.2 + 0.02 * std::sin(0.2 * i),
                 0.95 + 0.01 * std::sin(0.4 * i));
    StoreQuat(AxisRotationZ(0.1 * std::sin(0.1 * i)), f.segmentQuat[0]);
    // The shin angle stays 0.2 above the thigh angle at every phase of the swing, so the knee
    // never straightens. The left leg takes the negated swing and moves opposite to the right.
    StoreQuat(AxisRotationY(0.3 * std::sin(0.2 * i) - 0.1), f.segmentQuat[1]);
    StoreQuat(AxisRotationY(0.3 * std::sin(0.2 * i) + 0.1), f.segmentQuat[2]);
    StoreQuat(AxisRotationY(-0.3 * std::sin(0.2 * i) - 0.1), f.segmentQuat[5]);
    StoreQuat(AxisRotationY(-0.3 * std::sin(0.2 * i) + 0.1), f.segmentQuat[6]);
    // Frame 0 counts as left because sin(0) is not above zero. Frames 1 to 15 are right, 16 to 31
    // left, and so on.
    const bool right = std::sin(0.2 * i) > 0.0;
    // Codes 8 and 9 replace the foot code for one frame each: at 20 and 21 in a 30 or 40 frame
    // take, and again at 57 and 58 in one of 60.
    f.supportCode = i % 37 == 20 ? 8 : (i % 37 == 21 ? 9 : (right ? 3 : 4));
    // Sub-code 2 covers the first three frames of each 16, such as 0 to 2 and 16 to 18. Elsewhere
    // the sub-code repeats the main code, including 8 and 9.
    f.supportSubCode = (i % 16 < 3) ? 2 : f.supportCode;
    // Contact follows the swing alone, so frames 20 and 21 still report left contact although
    // their codes are 8 and 9.
    f.rightFootContact = right ? 1.0 : 0.0;
    f.leftFootContact = right ? 0.0 : 1.0;
  }
  // Comes last, once the roots and quaternions are set, so that the positions derived from them
  // agree with the pose.
  take.Refresh();
}

struct Outcome {
  std::string output;
};

// Covers a normal run, a take without body frames and a call that throws: someone polling the slot
// must see 1.0 after each of them.
TEST(Pipelines, ProgressEndsAtOneOnEveryPath) {
  MotionDataState state;
  SyntheticTake take(40);
  Animate(take);
  RebuildAll(state, take.md());
  EXPECT_EQ(state.PeekProgress(ProgressSlot::Rebuild), 1.0);
  SyntheticTake handsOnly(5, 100.0, {.hands = true});
  // The pointer is cleared by hand after the release, so that the take does not go on holding
  // freed frames.
  ReleaseFrames(handsOnly.md().body);
  handsOnly.md().body = nullptr;
  // Moves the slot off the 1.0 left by the first rebuild; otherwise the next check would pass even
  // if the call never touched it.
  state.SetProgress(ProgressSlot::Rebuild, 0.5);
  RebuildWithParam(state, handsOnly.md(), RebuildParam{1, 1, 1, 1, 1, 1, 0, 0, {}});
  EXPECT_EQ(state.PeekProgress(ProgressSlot::Rebuild), 1.0);
  RedirectMotion(state, take.md(),
                 {take.md().bodyRefPos, take.md().rightHandRefPos, take.md().leftHandRefPos});
  EXPECT_EQ(state.PeekProgress(ProgressSlot::Retarget), 1.0);
  // Refused: a reference position whose square overflows would leave none that is finite.
  SyntheticTake huge(40);
  Animate(huge);
  // 1e200 is itself a finite double, so looking at the value alone finds nothing wrong. Its
  // square, 1e400, is beyond the largest double of about 1.8e308 and becomes infinity.
  huge.md().bodyRefPos[4][0] = 1e200;
  EXPECT_THROW(RebuildAll(state, huge.md()), NonFiniteResult);
  EXPECT_EQ(state.PeekProgress(ProgressSlot::Rebuild), 1.0);
  EXPECT_THROW(
      RedirectMotion(state, huge.md(),
                     {take.md().bodyRefPos, take.md().rightHandRefPos, take.md().leftHandRefPos}),
      NonFiniteResult);
  EXPECT_EQ(state.PeekProgress(ProgressSlot::Retarget), 1.0);
}

// Animate already ended with a refresh, so one more refresh with every switch off must reproduce
// the same body frames.
TEST(Pipelines, RebuildWithoutSwitchesOnlyRefreshes) {
  MotionDataState state;
  SyntheticTake take(30);
  Animate(take);
  SyntheticTake before(30);
  Animate(before);
  RebuildWithParam(state, take.md(), RebuildParam{});
  EXPECT_TRUE(testing::SameBodyFrames(take.md(), before.md()));
}

// Only the final smoothing switched on: the range, the smoothing and the refresh, and no root
// rebuild, whose group needs one of the first five switches.
TEST(Pipelines, RebuildWithParamRangeAndFinalSmoothing) {
  MotionDataState state;
  SyntheticTake expected(40);
  Animate(expected);
  // The expected take is built by hand from the stages the pipeline should run, in the same order.
  // The closing refresh is needed because the smoothing changes the orientations and the hips that
  // the other positions depend on.
  UpdateKinematics(&expected.md(), 0, 39);
  SmoothOrientations(expected.md(), 0, 39, 3);
  SmoothHipsPositionWindow(expected.md(), 0, 39, 3);
  UpdateKinematics(&expected.md(), 0, 39);
  // The take ends at frame 39. Last frames of 0, -3 and 70 must all come out as 39, and the first
  // frame of -5 as 0, so the four runs share one expected result.
  for (const int lastFrame : {0, -3, 39, 70}) {
    SyntheticTake take(40);
    Animate(take);
    RebuildParam param{};
    param.finalSmoothing = 1;
    param.firstFrame = -5;
    param.lastFrame = lastFrame;
    RebuildWithParam(state, take.md(), param);
    EXPECT_TRUE(testing::SameBodyFrames(take.md(), expected.md())) << "lastFrame " << lastFrame;
  }
}

// The last refresh reaches from the first frame of the range to the end of the take.
TEST(Pipelines, RebuildWithParamRefreshesToTheEndOfTheTake) {
  MotionDataState state;
  SyntheticTake take(30);
  Animate(take);
  SyntheticTake before(30);
  Animate(before);
  for (const int i : {2, 25}) take.frame(i).jointPos[4][2] += 0.1;  // out of step with the pose
  RebuildParam param{};
  param.firstFrame = 5;
  param.lastFrame = 15;
  RebuildWithParam(state, take.md(), param);
  // Frame 2 lies before the range and keeps its added 0.1. Frame 25 lies past lastFrame 15 but
  // inside the refresh from 5 to 29, so its position is recomputed and the 0.1 disappears.
  EXPECT_NEAR(take.frame(2).jointPos[4][2], before.frame(2).jointPos[4][2] + 0.1, 1e-15);
  EXPECT_EQ(take.frame(25).jointPos[4][2], before.frame(25).jointPos[4][2]);
}

// Cuts a take down to a range, moves it to a larger skeleton and places its start at a given
// point, all in one call.
TEST(Pipelines, RedirectWithParamKeepsTheRangeOnTheTarget) {
  MotionDataState state;
  SyntheticTake take(100, 100.0, {.hands = true, .face = true});
  Animate(take);
  double body[23][3];
  // Every body length grows by the same factor, which is why the root height is expected to grow
  // by 1.25 too.
  for (int j = 0; j < 23; ++j) {
    for (int c = 0; c < 3; ++c) body[j][c] = 1.25 * take.md().bodyRefPos[j][c];
  }
  const double startX = take.frame(10).jointPos[0][0];
  RedirectParam param{};
  // Both ends are included, so 10 to 19 leaves ten frames, and old frame 10 becomes frame 0.
  param.firstFrame = 10;
  param.lastFrame = 19;
  param.referenceRoot[0] = 2.0;
  param.referenceRoot[1] = 3.0;
  param.legSwitch = param.armSwitch = param.handSwitch = 1;
  const BodyFrame* oldArray = take.md().body;
  RedirectMotionWithParam(state, take.md(),
                          {body, take.md().rightHandRefPos, take.md().leftHandRefPos}, param);
  EXPECT_EQ(take.md().frameCount, 10);
  // The call replaces the frame array, so pointers into the old one must not be used after it.
  EXPECT_NE(take.md().body, oldArray);
  EXPECT_EQ(std::memcmp(take.md().bodyRefPos, body, sizeof body), 0);
  EXPECT_NEAR(take.frame(0).jointPos[0][0], 2.0, 1e-12);
  EXPECT_NEAR(take.frame(0).jointPos[0][1], 3.0, 1e-12);
  // sin(4.0) is the sway of old frame 10, from 0.4 * 10. The height is scaled from the source,
  // while x and y come from referenceRoot.
  EXPECT_NEAR(take.frame(0).jointPos[0][2], 1.25 * (0.95 + 0.01 * std::sin(4.0)), 1e-9);
  EXPECT_GT(take.frame(9).jointPos[0][0], 2.0);  // and it walks on from there
  (void)startX;
  EXPECT_EQ(state.PeekProgress(ProgressSlot::Retarget), 1.0);
  EXPECT_TRUE(testing::AllFinite(take.md()));
}

TEST(Pipelines, DegenerateTakesStayFinite) {
  MotionDataState state;
  SyntheticTake one(1);
  one.SetRoot(0, 0.5, 0.2, 0.90);  // sunk 5 cm while on the right foot
  one.SetCodes({3});
  RebuildAll(state, one.md());
  EXPECT_NEAR(one.frame(0).jointPos[0][2], 0.95, 1e-12);  // grounded by the drift fix alone

  // With a frequency of 0, any division by the frame rate would give infinity or NaN, which
  // AllFinite would then find in the frames.
  SyntheticTake still(20, 0.0, {.hands = true, .face = true});  // no usable frame rate
  Animate(still);
  // The three calls run on the same take, so each later one also has to cope with the output of
  // those before it.
  RebuildAll(state, still.md());
  FootIkDrive(still.md());
  DriveMotion(still.md());
  EXPECT_TRUE(testing::AllFinite(still.md()));
  for (int i = 0; i < 20; ++i) {
    // A quaternion of zero length marks absent data. Normalising it would divide by zero, so it
    // has to pass through untouched.
    EXPECT_EQ(NormSquared(LoadQuat(still.md().face[i].extraQuat)), 0.0);  // absent stays absent
  }
}

TEST(Pipelines, FailedAllocationLeavesTheTakeAsItWas) {
  MotionDataState state;
  SyntheticTake take(60, 100.0, {.hands = true, .face = true});
  Animate(take);
  WorkingTake before;
  ASSERT_TRUE(CopyMotionData(&before.get(), &take.md()));
  WorkingTake undisturbed;
  ASSERT_TRUE(CopyMotionData(&undisturbed.get(), &take.md()));
  // This run happens before any failure is armed and gives the result that every successful round
  // must match.
  RebuildAll(state, undisturbed.get());
  const auto same = [&](const MotionData& expected) {
    const size_t n = static_cast<size_t>(take.size());
    return std::memcmp(take.md().body, expected.body, n * sizeof(BodyFrame)) == 0 &&
           std::memcmp(take.md().rightHand, expected.rightHand, n * sizeof(HandFrame)) == 0 &&
           std::memcmp(take.md().face, expected.face, n * sizeof(FaceFrame)) == 0;
  };
  // Every allocation of the rebuild fails once in turn: the rebuild either fails and leaves
  // the take as it was, or gives the undisturbed result; it never quietly spoils the take.
  int failures = 0;
  // n is the number of allocations let through before one fails, so each round moves the failure
  // one allocation further.
  for (long n = 0;; ++n) {
    KSVodoRoviv::testing::ArmAllocationFailures(n, 1);
    bool threw = false;
    try {
      RebuildAll(state, take.md());
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    // Read before the disarm, while it can still tell whether the armed failure was used up in
    // this round.
    const bool struck = KSVodoRoviv::testing::AllocationFailuresPending() == 0;
    // Has to come before the checks and copies below, since they may allocate and would otherwise
    // meet a failure still waiting.
    KSVodoRoviv::testing::DisarmAllocationFailures();
    if (threw) {
      ++failures;
      ASSERT_TRUE(same(before.get())) << "allocation " << n;
      // The take was just shown to be unchanged, so the next round can start without restoring it.
      continue;
    }
    // Reached also when an allocation failed but nothing was thrown; the rebuild must then have
    // recovered fully.
    ASSERT_TRUE(same(undisturbed.get())) << "allocation " << n;
    if (!struck) break;  // no allocation was left to fail
    // Without this the next round would rebuild a take that is already rebuilt, and match neither
    // reference.
    ASSERT_TRUE(CopyMotionData(&take.md(), &before.get()));
  }
  // Keeps the loop from passing without having tested anything, as it would if the failures never
  // reached the rebuild.
  EXPECT_GT(failures, 3);
  // The last round ran to the end; start again from the take as it was.
  ASSERT_TRUE(CopyMotionData(&take.md(), &before.get()));

#ifndef _WIN32
  // Through the export the failure is a line on standard output, and the take is unchanged.
  // (A Windows DLL allocates with its own runtime, out of reach of this replacement.)
  ::testing::internal::CaptureStdout();
  // The rebuild must make more than 30 allocations for this failure to strike. Disarming comes
  // before the output is read, because building that string may allocate.
  KSVodoRoviv::testing::ArmAllocationFailures(30, 1);
  DataRebuild(&take.md());
  KSVodoRoviv::testing::DisarmAllocationFailures();
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Error(DataRebuild): out of memory"), std::string::npos) << printed;
  EXPECT_TRUE(same(before.get()));
#endif
}

TEST(Exports, NullArgumentsAreReportedAndChangeNothing) {
  SyntheticTake take(4);
  uint8_t flags[5] = {7, 7, 7, 7, 7};
  double skeleton[23][3] = {};
  double hand[20][3] = {};
  ::testing::internal::CaptureStdout();
  DataRebuild(nullptr);
  DataRebuildWithParam(nullptr, RebuildParam{});
  DataRedirect(&take.md(), nullptr, hand, hand);
  DataRedirectWithParam(nullptr, skeleton, hand, hand, RedirectParam{});
  MotionDrive(nullptr);
  MotionFIKDrive(nullptr);
  FootFallRebuild(nullptr);
  GetFlag_zupt(&take.md(), 0, nullptr);
  // Only one of the five arrays is null. The valid ones must not be applied either, which the
  // supportCode check below confirms.
  Zupt_SemiAuto(&take.md(), 0, flags, nullptr, flags, flags, flags, 1);
  Zuptdata_SemiAuto(nullptr, 0, 3, 3, 0);
  AdjustArmsQuatForModel(nullptr, 0.1);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  for (const char* line :
       {"Error(DataRebuild): md is null", "Error(DataRedirect): body is null",
        "Error(GetFlag_zupt): flags is null", "Error(Zupt_SemiAuto): a flag array is null",
        "Error(AdjustArmsQuatForModel): md is null"}) {
    EXPECT_NE(printed.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(take.frame(0).supportCode, 0u);
  EXPECT_EQ(take.md().bodyRefPos[0][2], testing::kReferencePose[0][2]);
}

// A setting that is not finite would spread through the whole take: each is
// refused with one line, and the take and its reference pose stay as they were.
TEST(Exports, SettingsThatAreNotFiniteAreRefusedAndChangeNothing) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  SyntheticTake take(6, 100.0, {.hands = true});
  WorkingTake before;
  ASSERT_TRUE(CopyMotionData(&before.get(), &take.md()));
  const auto same = [&] {
    return testing::SameBodyFrames(take.md(), before.get()) &&
           std::memcmp(take.md().bodyRefPos, before->bodyRefPos, sizeof before->bodyRefPos) == 0 &&
           std::memcmp(take.md().rightHandRefPos, before->rightHandRefPos,
                       sizeof before->rightHandRefPos) == 0;
  };
  double body[23][3], right[20][3], left[20][3];
  // Each case spoils one element, so the arrays are refilled before every call and only the value
  // under test is bad.
  const auto targets = [&] {
    std::memcpy(body, before->bodyRefPos, sizeof body);
    std::memcpy(right, before->rightHandRefPos, sizeof right);
    std::memcpy(left, before->leftHandRefPos, sizeof left);
  };
  RedirectParam param{};
  param.lastFrame = -1;
  param.legSwitch = param.armSwitch = param.handSwitch = 1;
  // The lambdas hold references and spoil the shared arrays when called, not while the table is
  // being built.
  const struct {
    const char* line;
    std::function<void()> call;
  } cases[] = {
      {"Error(AdjustArmsQuatForModel): angle is not finite",
       [&] { AdjustArmsQuatForModel(&take.md(), nan); }},
      {"Error(AdjustArmsQuatForModel): angle is not finite",
       [&] { AdjustArmsQuatForModel(&take.md(), -inf); }},
      {"Error(DataRedirect): body is not finite",
       [&] {
         body[16][1] = nan;
         DataRedirect(&take.md(), body, right, left);
       }},
      {"Error(DataRedirect): leftHand is not finite",
       [&] {
         left[19][2] = inf;
         DataRedirect(&take.md(), body, right, left);
       }},
      {"Error(DataRedirectWithParam): rightHand is not finite",
       [&] {
         right[3][0] = nan;
         DataRedirectWithParam(&take.md(), body, right, left, param);
       }},
      {"Error(DataRedirectWithParam): referenceRoot is not finite",
       [&] {
         param.referenceRoot[1] = nan;
         DataRedirectWithParam(&take.md(), body, right, left, param);
         // The refill does not cover param, so this case cleans up after itself; the last call of
         // the test uses param again.
         param.referenceRoot[1] = 0.0;
       }},
  };
  for (const auto& c : cases) {
    targets();
    ::testing::internal::CaptureStdout();
    c.call();
    // Equality rather than a search: exactly one line may be printed.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(c.line) + "\n");
    EXPECT_TRUE(same()) << c.line;
  }
  // Only x and y of the reference root are used; its height may be anything.
  targets();
  param.referenceRoot[2] = nan;
  DataRedirectWithParam(&take.md(), body, right, left, param);
  EXPECT_TRUE(testing::AllFinite(take.md()));
}

// Labelling starts at frame 1 with three entries, so frame 1 is on the left foot, frame 2 on the
// right, and frame 3 on neither. Frame 3 reads back as five zero flags and, as the first frame
// without contact, has code 8.
TEST(Exports, LabelAndReadBack) {
  SyntheticTake take(4);
  uint8_t held[3] = {0, 0, 0}, left[3] = {1, 0, 0}, right[3] = {0, 1, 0}, none[3] = {0, 0, 0};
  Zupt_SemiAuto(&take.md(), 1, held, left, right, none, none, 3);
  uint8_t flags[5];
  GetFlag_zupt(&take.md(), 3, flags);
  const uint8_t airborne[5] = {0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(flags, airborne, 5), 0);
  EXPECT_EQ(take.frame(3).supportCode, 8u);
  Zuptdata_SemiAuto(&take.md(), 2, 7, 5, 1);
  EXPECT_EQ(take.frame(2).supportSubCode, 5u);
}

}  // namespace
}  // namespace KSVodoRoviv::reconstruction
