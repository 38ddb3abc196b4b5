/*
 * Checks the rules that hold across the library's calls: which calls reset which state, and what
 * happens with null arrays, numbers that are not finite and all-zero orientations. Most tests
 * first set a known calibration, make the call in question, and then push a probe pose through a
 * getter to see whether the calibration survived. The tracker frame, the hand corrections and the
 * two-hand frame are separate states, so they are probed separately. Calls without a return value
 * report refusals on stdout, which the tests capture around exactly the calls concerned.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "orvanta/orvanta_library.h"
#include "orvanta/pose_helpers.h"

namespace orvanta_test {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// Quaternions are stored w first, so this is a half turn about y. It serves as the second
// orientation that the tracker calibration takes.
const Quat kSecond{0, 0, 1, 0};

class LibraryInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(lib_.Loaded()) << lib_.Problem(); }

  // Both trackers one metre either side of (2, 1), facing +y: identity heading,
  // origin (2, 1, 0). The headset is calibrated too when withHeadset.
  bool CalibrateTrackers(bool withHeadset = false) {
    // The origin is the midpoint of the trackers in x and y only; heights stay as measured. The
    // two-hand frame differs, as it subtracts the midpoint's height too.
    const Vec3 right{3, 1, 1}, left{1, 1, 1}, head{2, 1, 1.7}, unused{};
    return lib_->InitialAllVRCalibration(true, right.data(), unused.data(), kIdentity.data(),
                                         kSecond.data(), true, left.data(), unused.data(),
                                         kIdentity.data(), kSecond.data(), withHeadset, head.data(),
                                         kIdentity.data());
  }

  // Probe for the tracker frame: under CalibrateTrackers, (3, 1, 1) minus the origin (2, 1, 0)
  // gives (1, 0, 1). Any other answer means the frame was lost or replaced. The turned orientation
  // is dropped.
  Vec3 RightTrackerAt(const Vec3& pos) {
    Vec3 p = pos;
    Quat q = kIdentity;
    lib_->GetAllRTracker(p.data(), q.data());
    return p;
  }

  OrvantaLibrary lib_;
};

TEST_F(LibraryInterfaceTest, TheTwoEmptyCallsChangeNothing) {
  ASSERT_TRUE(CalibrateTrackers());
  lib_->InitialRHand(AboutZ(20).data(), AboutZ(-20).data());
  ASSERT_TRUE(lib_->InitialDoubleCalibration(Vec3{1, 0, 0}.data(), Vec3{0, 0, 0}.data()));
  // Despite its name this call leaves the tracker frame alone. All three states are set
  // beforehand, so each probe below would notice if one had been cleared.
  lib_->ResetAllVRCalibration();
  lib_->GetAllGlove();
  ExpectNear(RightTrackerAt({3, 1, 1}), {1, 0, 1});
  double fingers[20][4] = {{1, 0, 0, 0}};
  lib_->GetCalculationDataRHand(fingers);
  // The yaws 20 and -20 give the right hand a turn of -20 + 90 - 20 = 50 degrees.
  ExpectSameTurn({fingers[0][0], fingers[0][1], fingers[0][2], fingers[0][3]}, AboutZ(50));
  double q1[20][4] = {}, q2[20][4] = {};
  Vec3 p1{0.5, 0, 0}, p2{};
  lib_->GetDoubleHandCalibrationData(q1, q2, p1.data(), p2.data());
  // The points (1, 0, 0) and (0, 0, 0) have their midpoint at (0.5, 0, 0), so that pose lands on
  // the origin. Without the frame it would stay at 0.5.
  ExpectNear(p1, {0, 0, 0});
}

TEST_F(LibraryInterfaceTest, CloseResetsOnlyTheHandCorrections) {
  ASSERT_TRUE(CalibrateTrackers());
  ASSERT_TRUE(lib_->InitialDoubleCalibration(Vec3{1, 0, 0}.data(), Vec3{0, 0, 0}.data()));
  lib_->InitialRHand(AboutZ(20).data(), AboutZ(-20).data());
  lib_->Close();
  double fingers[20][4] = {{0.5, 0.5, 0.5, 0.5}};
  lib_->GetCalculationDataRHand(fingers);
  // The 50 degree correction would change these components, so an exact match shows that Close
  // removed it, while the two frames below still hold.
  ExpectExactly({fingers[0][0], fingers[0][1], fingers[0][2], fingers[0][3]}, {0.5, 0.5, 0.5, 0.5});
  ExpectNear(RightTrackerAt({3, 1, 1}), {1, 0, 1});
  double q1[20][4] = {}, q2[20][4] = {};
  Vec3 p1{0.5, 0, 0}, p2{};
  lib_->GetDoubleHandCalibrationData(q1, q2, p1.data(), p2.data());
  ExpectNear(p1, {0, 0, 0});
}

TEST_F(LibraryInterfaceTest, InitialisationWithANullArrayChangesNothing) {
  const Vec3 pos{0, 1, 0}, before{0, 0, 0};
  // A valid tracker without its position or orientation: refused, and an
  // earlier calibration stays.
  ASSERT_TRUE(CalibrateTrackers());
  // The four refusals each leave out something a valid device needs: the position, the earlier
  // position of a single tracker, the orientations of the left tracker, and the headset's
  // orientation.
  EXPECT_FALSE(lib_->InitialAllVRCalibration(true, nullptr, before.data(), kIdentity.data(),
                                             nullptr, false, nullptr, nullptr, nullptr, nullptr,
                                             false, nullptr, nullptr));
  EXPECT_FALSE(lib_->InitialAllVRCalibrationV2(true, pos.data(), nullptr, kIdentity.data(),
                                               kSecond.data(), false, nullptr, nullptr, nullptr,
                                               nullptr, false, nullptr, nullptr, true));
  EXPECT_FALSE(lib_->InitialAllVRCalibration(false, nullptr, nullptr, nullptr, nullptr, true,
                                             pos.data(), before.data(), nullptr, nullptr, false,
                                             nullptr, nullptr));
  EXPECT_FALSE(lib_->InitialAllVRCalibration(false, nullptr, nullptr, nullptr, nullptr, false,
                                             nullptr, nullptr, nullptr, nullptr, true, pos.data(),
                                             nullptr));
  ExpectNear(RightTrackerAt({3, 1, 1}), {1, 0, 1});

  // What the calibration does not use may be null: earlier positions with two
  // trackers, everything of a device that is not valid.
  const Vec3 right{3, 1, 1}, left{1, 1, 1};
  // With two trackers the left one's second orientation may be null as well, as this call shows.
  EXPECT_TRUE(lib_->InitialAllVRCalibration(true, right.data(), nullptr, kIdentity.data(),
                                            kSecond.data(), true, left.data(), nullptr,
                                            kIdentity.data(), nullptr, false, nullptr, nullptr));
  // A call without any valid device is still accepted and returns true.
  EXPECT_TRUE(lib_->InitialAllVRCalibration(false, nullptr, nullptr, nullptr, nullptr, false,
                                            nullptr, nullptr, nullptr, nullptr, false, nullptr,
                                            nullptr));

  ASSERT_TRUE(lib_->InitialDoubleCalibration(Vec3{1, 0, 0}.data(), Vec3{0, 0, 0}.data()));
  // A null point is refused without touching the frame, unlike two nearly coinciding points, which
  // clear it.
  EXPECT_FALSE(lib_->InitialDoubleCalibration(nullptr, Vec3{0, 0, 0}.data()));
  EXPECT_FALSE(lib_->InitialDoubleCalibration(Vec3{0, 0, 0}.data(), nullptr));
  double q1[20][4] = {}, q2[20][4] = {};
  Vec3 p1{0.5, 0, 0}, p2{};
  lib_->GetDoubleHandCalibrationData(q1, q2, p1.data(), p2.data());
  ExpectNear(p1, {0, 0, 0});  // the first calibration stands

  lib_->InitialRHand(AboutZ(20).data(), AboutZ(-20).data());
  // InitialRHand and InitialLHand return nothing, so the printed line is the only sign of a
  // refusal. The capture has to be ended by GetCapturedStdout before another can start.
  CaptureStdout();
  lib_->InitialRHand(nullptr, kIdentity.data());
  lib_->InitialLHand(kIdentity.data(), nullptr);
  EXPECT_EQ(GetCapturedStdout(),
            "Error(InitialRHand): an array argument is null\n"
            "Error(InitialLHand): an array argument is null\n");
  double fingers[20][4] = {{1, 0, 0, 0}};
  lib_->GetCalculationDataRHand(fingers);
  ExpectSameTurn({fingers[0][0], fingers[0][1], fingers[0][2], fingers[0][3]}, AboutZ(50));
}

TEST_F(LibraryInterfaceTest, GetterWithANullArrayChangesNothingAndSaysSo) {
  // Not calibrated: nothing is read, so null is no fault.
  CaptureStdout();
  lib_->GetAllRTracker(nullptr, nullptr);
  lib_->GetAllVRGlasses(nullptr, nullptr);
  lib_->GetAllVRCalibrationData(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr);
  lib_->GetDoubleHandCalibrationData(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetCapturedStdout(), "");

  // The headset is calibrated as well, since a getter complains about null only for a device that
  // has a calibration.
  ASSERT_TRUE(CalibrateTrackers(true));
  ASSERT_TRUE(lib_->InitialDoubleCalibration(Vec3{1, 0, 0}.data(), Vec3{0, 0, 0}.data()));
  Vec3 pos{5, 5, 5};
  Quat quat = AboutZ(10);
  double q1[20][4] = {{1, 0, 0, 0}}, q2[20][4] = {{1, 0, 0, 0}};
  Vec3 p2{0.5, 0, 0};
  CaptureStdout();
  lib_->GetAllRTracker(pos.data(), nullptr);
  lib_->GetAllLTracker(nullptr, quat.data());
  lib_->GetAllVRGlasses(nullptr, nullptr);
  lib_->GetAllVRCalibrationData(pos.data(), quat.data(), nullptr, pos.data(), quat.data(), nullptr,
                                nullptr, quat.data());
  // No hand correction was set in this test, yet null is reported: the finger getters check their
  // array whether or not there is a correction to apply.
  lib_->GetCalculationDataRHand(nullptr);
  lib_->GetCalculationDataLHand(nullptr);
  lib_->GetDoubleHandCalibrationData(q1, q2, nullptr, p2.data());
  EXPECT_EQ(GetCapturedStdout(),
            "Error(GetAllRTracker): an array argument is null\n"
            "Error(GetAllLTracker): an array argument is null\n"
            "Error(GetAllVRGlasses): an array argument is null\n"
            "Error(GetAllVRCalibrationData): an array argument is null\n"
            "Error(GetCalculationDataRHand): an array argument is null\n"
            "Error(GetCalculationDataLHand): an array argument is null\n"
            "Error(GetDoubleHandCalibrationData): an array argument is null\n");
  // The frame would have moved (5, 5, 5) to (3, 4, 5), and the two-hand frame would have moved p2
  // to zero. Unchanged values show that a refused call writes none of its arrays, not even those
  // that were given.
  ExpectExactly(pos, {5, 5, 5});
  ExpectExactly(quat, AboutZ(10));
  ExpectExactly(p2, {0.5, 0, 0});
  EXPECT_EQ(q1[0][0], 1.0);
}

TEST_F(LibraryInterfaceTest, DevicesThatAreNotCalibratedMayPassNull) {
  ASSERT_TRUE(CalibrateTrackers(false));
  Vec3 r{3, 1, 1}, l{1, 1, 1};
  Quat rq = kIdentity, lq = kIdentity;
  CaptureStdout();
  lib_->GetAllVRCalibrationData(r.data(), rq.data(), nullptr, l.data(), lq.data(), nullptr, nullptr,
                                nullptr);
  EXPECT_EQ(GetCapturedStdout(), "");
  ExpectNear(r, {1, 0, 1});
  ExpectNear(l, {-1, 0, 1});
}

TEST_F(LibraryInterfaceTest, ResultsThatWouldNotBeFiniteAreRefused) {
  // The trackers' midpoint overflows: refused, the former frame stays.
  ASSERT_TRUE(CalibrateTrackers());
  // The sum 1.7e308 + 1.7e308 exceeds the largest double, about 1.8e308, and becomes infinite. The
  // points lie 1 apart in y, so the two-hand calibration cannot refuse them for coinciding.
  const Vec3 far1{1.7e308, 0, 0}, far2{1.7e308, 1, 0};
  EXPECT_FALSE(lib_->InitialAllVRCalibration(
      true, far1.data(), far1.data(), kIdentity.data(), kSecond.data(), true, far2.data(),
      far2.data(), kIdentity.data(), kSecond.data(), false, nullptr, nullptr));
  EXPECT_FALSE(lib_->InitialDoubleCalibration(far1.data(), far2.data()));
  ExpectNear(RightTrackerAt({3, 1, 1}), {1, 0, 1});

  // A pose far enough from the origin overflows on the way into the frame.
  Vec3 pos{-1.7e308, 1, 1};
  Quat quat = kIdentity;
  // Here the sum is 1.5e308 and still fits, which puts the origin at x = 0.75e308. The calibration
  // succeeds, and only the later -1.7e308 - 0.75e308 overflows.
  const Vec3 right{0.8e308, 1, 1}, left{0.7e308, 1, 1};
  ASSERT_TRUE(lib_->InitialAllVRCalibration(
      true, right.data(), nullptr, kIdentity.data(), kSecond.data(), true, left.data(), nullptr,
      kIdentity.data(), kSecond.data(), false, nullptr, nullptr));
  CaptureStdout();
  lib_->GetAllRTracker(pos.data(), quat.data());
  EXPECT_EQ(GetCapturedStdout(), "Error(GetAllRTracker): the result would not be finite\n");
  ExpectExactly(pos, {-1.7e308, 1, 1});
}

// A number that is not finite in what a valid device gives is refused with a
// line, and the former frame stays; the arrays of a device that is not valid
// are not looked at.
TEST_F(LibraryInterfaceTest, InputsThatAreNotFiniteAreRefusedWithALine) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  // The defaults form a call that would be accepted, with all three devices valid, so the one
  // value a case spoils is the sole reason for the refusal.
  struct Input {
    Vec3 rPosA{3, 1, 1}, rPosB{3, 0, 1}, lPosA{1, 1, 1}, lPosB{1, 0, 1}, hPos{2, 1, 1.7};
    Quat rQuatA = kIdentity, rQuatB = kSecond, lQuatA = kIdentity, hQuat = kIdentity;
    bool rValid = true, lValid = true, hValid = true;
  };
  const struct {
    const char* what;
    // A plain function pointer suffices because the lambdas capture nothing; the value to plant
    // arrives as the second argument.
    void (*spoil)(Input&, double);
    double value;
  } cases[] = {
      {"one of two tracker positions", [](Input& in, double v) { in.rPosA[0] = v; }, nan},
      {"the other tracker's height", [](Input& in, double v) { in.lPosA[2] = v; }, inf},
      {"a tracker orientation", [](Input& in, double v) { in.lQuatA[0] = v; }, nan},
      {"a second orientation", [](Input& in, double v) { in.rQuatB[3] = v; }, -inf},
      {"the earlier position of a single tracker",
       [](Input& in, double v) {
         // The earlier position is looked at only when a single tracker is valid, so the left one
         // is switched off; with both valid the bad value would be ignored.
         in.lValid = false;
         in.rPosB[1] = v;
       },
       nan},
      {"the headset position", [](Input& in, double v) { in.hPos[1] = v; }, nan},
      {"the headset orientation", [](Input& in, double v) { in.hQuat[2] = v; }, inf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from the known frame, which the probe after each refusal expects to find
    // again.
    ASSERT_TRUE(CalibrateTrackers());
    Input in;
    c.spoil(in, c.value);
    // Both versions must refuse alike and name themselves in the line; V2 takes one more flag at
    // the end.
    for (const bool v2 : {false, true}) {
      CaptureStdout();
      const bool done =
          v2 ? lib_->InitialAllVRCalibrationV2(
                   in.rValid, in.rPosA.data(), in.rPosB.data(), in.rQuatA.data(), in.rQuatB.data(),
                   in.lValid, in.lPosA.data(), in.lPosB.data(), in.lQuatA.data(), kSecond.data(),
                   in.hValid, in.hPos.data(), in.hQuat.data(), false)
             : lib_->InitialAllVRCalibration(
                   in.rValid, in.rPosA.data(), in.rPosB.data(), in.rQuatA.data(), in.rQuatB.data(),
                   in.lValid, in.lPosA.data(), in.lPosB.data(), in.lQuatA.data(), kSecond.data(),
                   in.hValid, in.hPos.data(), in.hQuat.data());
      EXPECT_FALSE(done);
      EXPECT_EQ(GetCapturedStdout(), std::string("Error(InitialAllVRCalibration") +
                                         (v2 ? "V2" : "") +
                                         "): a position or orientation is not finite\n");
      ExpectNear(RightTrackerAt({3, 1, 1}), {1, 0, 1});
    }
  }
  // The arrays of devices that are not valid may hold anything.
  const Vec3 bad{nan, nan, nan};
  const Quat badQuat{nan, nan, nan, nan};
  const Vec3 posA{0, 1, 0}, posB{0, 0, 0};
  // The right tracker alone is valid and moved from (0, 0, 0) to (0, 1, 0). The NaN arrays belong
  // to the left tracker and the headset, both marked as not valid.
  EXPECT_TRUE(lib_->InitialAllVRCalibration(
      true, posA.data(), posB.data(), kIdentity.data(), kSecond.data(), false, bad.data(),
      bad.data(), badQuat.data(), kSecond.data(), false, bad.data(), badQuat.data()));
  // Nor is PosB of two valid trackers, which only a single tracker needs.
  const Vec3 rPosA{3, 1, 1}, lPosA{1, 1, 1};
  EXPECT_TRUE(lib_->InitialAllVRCalibration(
      true, rPosA.data(), bad.data(), kIdentity.data(), kSecond.data(), true, lPosA.data(),
      bad.data(), kIdentity.data(), kSecond.data(), false, bad.data(), badQuat.data()));
}

TEST_F(LibraryInterfaceTest, ZeroOrientationsGiveNoNaN) {
  // A tracker that lost its orientation reports zeros; its heading is then none.
  const Vec3 posA{0, 1, 0}, posB{0, 0, 0};
  const Quat zero{0, 0, 0, 0};
  ASSERT_TRUE(lib_->InitialAllVRCalibration(true, posA.data(), posB.data(), zero.data(),
                                            kSecond.data(), false, nullptr, nullptr, nullptr,
                                            nullptr, true, posA.data(), zero.data()));
  Vec3 pos{1, 2, 3};
  Quat quat = AboutZ(30);
  lib_->GetAllRTracker(pos.data(), quat.data());
  for (double v : pos) EXPECT_TRUE(std::isfinite(v));
  // The zero orientation counts as heading 0, so the frame must not turn this quaternion, and its
  // 30 degrees remain.
  ExpectSameTurn(quat, AboutZ(30));
  Quat lost = zero;
  lib_->GetAllVRGlasses(pos.data(), lost.data());
  // An all-zero live orientation passes through as zeros, where normalising it would give NaN.
  ExpectExactly(lost, zero);

  lib_->InitialRHand(zero.data(), zero.data());
  double fingers[20][4] = {{1, 0, 0, 0}};
  lib_->GetCalculationDataRHand(fingers);
  for (double v : fingers[0]) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace orvanta_test
