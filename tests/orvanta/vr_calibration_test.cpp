/*
 * Checks the all-VR calibration of the orvanta library through its exported functions. A test
 * calibrates from a scene of up to three devices, passes live poses through getters that rewrite
 * them in place, and compares the outcome with values worked out by hand or with the pose helpers.
 * The fixture holds its own load of the library, so origin, heading and per-device state carry
 * over between the calls of one test but not between tests. The order of calls within a test
 * therefore matters, since a later calibration can replace the frame, keep it or add to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvanta/orvanta_library.h"
#include "orvanta/pose_helpers.h"

namespace orvanta_test {
namespace {

// One tracker's or the headset's inputs to an all-VR calibration.
struct DevicePose {
  // A device left at its default takes no part in the calibration, so a test fills in only the
  // devices it needs.
  bool valid = false;
  Vec3 posA{};
  // Where a lone tracker was before posA: the step from posB to posA gives the heading. With both
  // trackers valid the result does not depend on it.
  Vec3 posB{};
  Quat quatA = kIdentity;
  Quat quatB{};  // all zeros: no second orientation
};

struct VrScene {
  DevicePose right, left, headset;
};

class VrCalibrationTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no call goes through a function
  // pointer that was not found.
  void SetUp() override { ASSERT_TRUE(lib_.Loaded()) << lib_.Problem(); }

  // The headset's posB and quatB are not passed on, since the interface takes a single pose for
  // it. With replaceOrigin false the new origin is added to the stored one.
  bool Calibrate(const VrScene& s, bool replaceOrigin = true) {
    return lib_->InitialAllVRCalibrationV2(
        s.right.valid, s.right.posA.data(), s.right.posB.data(), s.right.quatA.data(),
        s.right.quatB.data(), s.left.valid, s.left.posA.data(), s.left.posB.data(),
        s.left.quatA.data(), s.left.quatB.data(), s.headset.valid, s.headset.posA.data(),
        s.headset.quatA.data(), replaceOrigin);
  }

  struct Pose {
    Vec3 pos;
    Quat quat;
  };
  Pose Right(Pose p) { return Apply(lib_->GetAllRTracker, p); }
  Pose Left(Pose p) { return Apply(lib_->GetAllLTracker, p); }
  Pose Headset(Pose p) { return Apply(lib_->GetAllVRGlasses, p); }

  // The getter overwrites the arrays it is given. Taking p by value leaves the caller's pose as it
  // was, so one live pose can be put through several getters.
  static Pose Apply(void (*getter)(double*, double*), Pose p) {
    getter(p.pos.data(), p.quat.data());
    return p;
  }

  OrvantaLibrary lib_;
};

// Stands for "a second orientation is present", which makes the trackers' frame win over the
// headset's. It is half a turn about y, yet the frames expected below keep an identity heading:
// only its presence counts.
const Quat kSomeQuatB{0.0, 0.0, 1.0, 0.0};

TEST_F(VrCalibrationTest, BothTrackersOnTheXAxisGiveTheTrackingFrameItself) {
  VrScene s;
  // The far-off posB values must have no effect. The origin is the midpoint (0, 0) of the two
  // posA, and the line from left to right runs along +x, which is heading zero.
  s.right = {true, {1, 0, 1}, {9, 9, 9}, kIdentity, kSomeQuatB};
  s.left = {true, {-1, 0, 1}, {9, 9, 9}, kIdentity, kSomeQuatB};
  EXPECT_TRUE(lib_->InitialAllVRCalibration(
      true, s.right.posA.data(), s.right.posB.data(), s.right.quatA.data(), s.right.quatB.data(),
      true, s.left.posA.data(), s.left.posB.data(), s.left.quatA.data(), s.left.quatB.data(), false,
      s.headset.posA.data(), s.headset.quatA.data()));

  const Quat live = FromYawPitchRoll(20, 10, 5);
  const Pose right = Right({{1, 0, 1}, live});
  ExpectNear(right.pos, {1, 0, 1});  // z stays: only the origin lies on the floor
  ExpectSameTurn(right.quat, live);
  ExpectNear(Left({{-1, 0, 1}, kIdentity}).pos, {-1, 0, 1});
}

TEST_F(VrCalibrationTest, TrackersTooCloseCalibrateNoTrackerAndKeepTheFrame) {
  VrScene first;
  first.right = {true, {3, 1, 1}, {}, kIdentity, kSomeQuatB};
  first.left = {true, {1, 1, 1}, {}, kIdentity, kSomeQuatB};
  ASSERT_TRUE(Calibrate(first));  // frame: origin (2, 1, 0), identity heading

  VrScene close = first;
  // Now about 0.0007 m from the right tracker, too near to take a heading from. The call still
  // returns true, but both trackers lose the calibration they had from the first call.
  close.left.posA = {3.0005, 1.0005, 1};
  close.headset = {true, {5, 5, 2}, {}, AboutZ(40), {}};
  EXPECT_TRUE(Calibrate(close));

  const Pose untouched{{7, 8, 9}, AboutZ(10)};
  const Pose right = Right(untouched);
  // Compared exactly, because a device that is not calibrated must get its arrays back untouched,
  // without even a rounding error.
  ExpectExactly(right.pos, untouched.pos);
  ExpectExactly(right.quat, untouched.quat);
  const Pose left = Left(untouched);
  ExpectExactly(left.pos, untouched.pos);

  // The headset was calibrated in the same call, but a second orientation was
  // present, so it is reported in the frame of the first call.
  const Pose head = Headset({{5, 5, 2}, AboutZ(40)});
  // (5, 5, 2) less the kept origin (2, 1, 0).
  ExpectNear(head.pos, {3, 4, 2});
  ExpectSameTurn(head.quat, kIdentity);
}

TEST_F(VrCalibrationTest, RightTrackerAloneSetsTheOriginBesideIt) {
  VrScene s;
  // The step from posB to posA is along +y, which is heading zero. The origin then lies 0.2 m to
  // the tracker's left.
  s.right = {true, {0, 1, 0}, {0, 0, 0}, kIdentity, kSomeQuatB};
  ASSERT_TRUE(Calibrate(s));
  // Origin (-0.2, 1, 0), identity heading.
  ExpectNear(Right({{0, 1, 0}, kIdentity}).pos, {0.2, 0, 0});
  ExpectNear(Right({{-0.2, 1, 1.5}, kIdentity}).pos, {0, 0, 1.5});
  // The left tracker was not valid and stays not calibrated.
  const Pose left = Left({{4, 4, 4}, AboutZ(30)});
  ExpectExactly(left.pos, {4, 4, 4});
}

TEST_F(VrCalibrationTest, LeftTrackerAloneSetsTheOriginOnItsOtherSide) {
  VrScene s;
  s.left = {true, {0, 1, 0}, {0, 0, 0}, kIdentity, kSomeQuatB};
  ASSERT_TRUE(Calibrate(s));
  // The origin is at (0.2, 1, 0), so the tracker itself reads 0 - 0.2 in x.
  ExpectNear(Left({{0, 1, 0}, kIdentity}).pos, {-0.2, 0, 0});
}

TEST_F(VrCalibrationTest, HeadsetDefinesTheFrameWhenNoSecondOrientationIsGiven) {
  VrScene s;
  s.right = {true, {3, 1, 1}, {}, kIdentity, {}};
  s.left = {true, {1, 1, 1}, {}, kIdentity, {0, 1e-9, -1e-9, 0}};  // below 1e-8: absent
  s.headset = {true, {1, 2, 1.7}, {}, AboutZ(90), {}};
  // Both trackers are valid too, yet the headset's frame is used. At yaw 90 ahead is -x, so the
  // origin's x is 1 - 0.5. The point (0.5, 3, 1) is (0, 1, 1) from there, and turning back by 90
  // degrees makes it (1, 0, 1).
  ASSERT_TRUE(Calibrate(s));
  // Heading 90 degrees; origin 0.5 m ahead of the headset: (0.5, 2, 0).
  ExpectNear(Right({{0.5, 3, 1}, kIdentity}).pos, {1, 0, 1});
  const Pose head = Headset({{1, 2, 1.7}, AboutZ(90)});
  ExpectNear(head.pos, {0, -0.5, 1.7});  // 0.5 m behind the origin
  ExpectSameTurn(head.quat, kIdentity);

  // A second orientation present: the trackers' frame stands.
  s.left.quatB = {0, 0, 1e-7, 0};
  // One present orientation is enough: the right tracker's is still all zeros. The origin moves to
  // the midpoint (2, 1, 0).
  ASSERT_TRUE(Calibrate(s));
  ExpectNear(Right({{3, 1, 1}, kIdentity}).pos, {1, 0, 1});
}

TEST_F(VrCalibrationTest, NullSecondOrientationsCountAsAbsent) {
  VrScene s;
  s.right = {true, {3, 1, 1}, {}, kIdentity, {}};
  s.left = {true, {1, 1, 1}, {}, kIdentity, {}};
  s.headset = {true, {1, 2, 1.7}, {}, AboutZ(90), {}};
  ASSERT_TRUE(lib_->InitialAllVRCalibration(true, s.right.posA.data(), s.right.posB.data(),
                                            s.right.quatA.data(), nullptr, true, s.left.posA.data(),
                                            s.left.posB.data(), s.left.quatA.data(), nullptr, true,
                                            s.headset.posA.data(), s.headset.quatA.data()));
  // In the trackers' frame this point would read (-1.5, 2, 1), so the result shows that the
  // headset's frame was taken.
  ExpectNear(Right({{0.5, 3, 1}, kIdentity}).pos, {1, 0, 1});
}

TEST_F(VrCalibrationTest, KeptOriginAccumulatesOverCalls) {
  VrScene s;
  s.right = {true, {3, 1, 1}, {}, kIdentity, kSomeQuatB};
  s.left = {true, {1, 1, 1}, {}, kIdentity, kSomeQuatB};
  // The stored origin starts at zero, so adding to it on the first call gives the plain midpoint
  // (2, 1, 0).
  ASSERT_TRUE(Calibrate(s, false));
  ASSERT_TRUE(Calibrate(s, false));
  // Twice the midpoint (2, 1) in x and y, z 0.
  ExpectNear(Right({{4, 2, 0}, kIdentity}).pos, {0, 0, 0});

  // Replacing drops the sum collected so far.
  ASSERT_TRUE(Calibrate(s, true));
  ExpectNear(Right({{2, 1, 0}, kIdentity}).pos, {0, 0, 0});
}

TEST_F(VrCalibrationTest, HeadsetCorrectionKeepsOnlyTheYaw) {
  VrScene s;
  s.headset = {true, {0, 0, 1.6}, {}, FromYawPitchRoll(30, 20, 10), {}};
  ASSERT_TRUE(Calibrate(s));
  const Pose head = Headset({{0, 0, 1.6}, kIdentity});
  // The correction is a turn of -30 degrees about z, applied on the left. An identity reading
  // therefore comes back as yaw -30, while the calibration pose itself keeps its pitch of 20 and
  // roll of 10.
  ExpectSameTurn(head.quat, AboutZ(-30));
  const Pose tilted = Headset({{0, 0, 1.6}, FromYawPitchRoll(30, 20, 10)});
  ExpectSameTurn(tilted.quat, FromYawPitchRoll(0, 20, 10));
  // The frame's heading is the same yaw: the headset stands 0.5 m behind the origin.
  ExpectNear(head.pos, {0, -0.5, 1.6});
}

TEST_F(VrCalibrationTest, GettersBeforeAnyCalibrationChangeNothing) {
  // Not of unit length (the squares sum to 0.3), so a getter that normalised its input would be
  // noticed.
  Pose r{{1, 2, 3}, {0.1, 0.2, 0.3, 0.4}};
  Pose l = r, h = r;
  Pose r2 = r, l2 = r, h2 = r;
  lib_->GetAllRTracker(r.pos.data(), r.quat.data());
  lib_->GetAllLTracker(l.pos.data(), l.quat.data());
  lib_->GetAllVRGlasses(h.pos.data(), h.quat.data());
  lib_->GetAllVRCalibrationData(r2.pos.data(), r2.quat.data(), nullptr, l2.pos.data(),
                                l2.quat.data(), nullptr, h2.pos.data(), h2.quat.data());
  for (const Pose* p : {&r, &l, &h, &r2, &l2, &h2}) {
    ExpectExactly(p->pos, {1, 2, 3});
    ExpectExactly(p->quat, {0.1, 0.2, 0.3, 0.4});
  }
}

TEST_F(VrCalibrationTest, CalibrationDataTransformsEachCalibratedDevice) {
  VrScene s;
  // The trackers' own yaws of 15 and -25 do not turn the frame, which depends on their positions
  // alone. They are taken out of each tracker's orientation, so the same readings come back as the
  // identity.
  s.right = {true, {3, 1, 1}, {}, AboutZ(15), kSomeQuatB};
  s.left = {true, {1, 1, 1}, {}, AboutZ(-25), kSomeQuatB};
  ASSERT_TRUE(Calibrate(s));  // the headset is not valid

  Pose r{{2.5, 1, 1}, AboutZ(15)}, l{{1, 1, 1}, AboutZ(-25)}, h{{5, 6, 7}, AboutZ(3)};
  const double unread[4] = {0, 0, 0, 0};
  lib_->GetAllVRCalibrationData(r.pos.data(), r.quat.data(), unread, l.pos.data(), l.quat.data(),
                                unread, h.pos.data(), h.quat.data());
  ExpectNear(r.pos, {0.5, 0, 1});
  ExpectSameTurn(r.quat, kIdentity);
  ExpectNear(l.pos, {-1, 0, 1});
  ExpectSameTurn(l.quat, kIdentity);
  ExpectExactly(h.pos, {5, 6, 7});
  ExpectExactly(h.quat, AboutZ(3));
}

TEST_F(VrCalibrationTest, AnArrayGivenForSeveralDevicesIsTransformedByEachInTurn) {
  VrScene s;
  s.right = {true, {3, 1, 1}, {}, AboutZ(15), kSomeQuatB};
  s.left = {true, {1, 2, 1}, {}, AboutZ(-25), kSomeQuatB};
  s.headset = {true, {2, 1, 1.7}, {}, AboutZ(40), {}};
  ASSERT_TRUE(Calibrate(s));

  const Pose start{{0.5, -1, 1.2}, FromYawPitchRoll(10, 20, 30)};
  // The order is right, left, headset, each working on what the one before it left in the array.
  const Pose expected = Headset(Left(Right(start)));
  Pose shared = start;
  lib_->GetAllVRCalibrationData(shared.pos.data(), shared.quat.data(), nullptr, shared.pos.data(),
                                shared.quat.data(), nullptr, shared.pos.data(), shared.quat.data());
  // Exact equality holds only if the combined call does the same arithmetic in the same order as
  // the three single getters.
  ExpectExactly(shared.pos, expected.pos);
  ExpectExactly(shared.quat, expected.quat);

  // Only the right tracker's position array is shared with the headset.
  Pose right = start, left = start, head = start;
  lib_->GetAllVRCalibrationData(right.pos.data(), right.quat.data(), nullptr, left.pos.data(),
                                left.quat.data(), nullptr, right.pos.data(), head.quat.data());
  const Pose rightAlone = Right(start);
  // The headset step starts from the position the right tracker step has already rewritten.
  // head.pos is not passed at all, and the headset's orientation comes out as if it were read
  // alone.
  ExpectExactly(right.pos, Headset({rightAlone.pos, start.quat}).pos);
  ExpectExactly(right.quat, rightAlone.quat);
  ExpectExactly(left.pos, Left(start).pos);
  ExpectExactly(head.quat, Headset(start).quat);
}

// With the origin kept, a single tracker or the headset adds its offset to the
// stored origin first and its own position after: P0 := (P0 + offset) + pos.
TEST_F(VrCalibrationTest, KeptOriginTakesTheOffsetBeforeTheDevicePosition) {
  struct Case {
    const char* device;
    VrScene scene;
    Vec3 at;      // the calibrating device's position
    Vec3 offset;  // from it to the origin; every heading here is the identity
    // Names a member of OrvantaCalls rather than a function, because the function's address is
    // known only once the fixture has loaded the library.
    decltype(&::GetAllRTracker) OrvantaCalls::*getter;
  };
  std::vector<Case> cases(3);
  cases[0] = {"right", {}, {0.1, 1, 0.4}, {-0.2, 0, 0}, &OrvantaCalls::GetAllRTracker};
  // Set after the line above because it reads cases[0].at. posB is 1 m behind in y, which makes
  // the heading the identity.
  cases[0].scene.right = {true, cases[0].at, {0.1, 0, 0.4}, kIdentity, kSomeQuatB};
  cases[1] = {"left", {}, {-0.1, 1, 0.4}, {0.2, 0, 0}, &OrvantaCalls::GetAllLTracker};
  cases[1].scene.left = {true, cases[1].at, {-0.1, 0, 0.4}, kIdentity, kSomeQuatB};
  cases[2] = {"headset", {}, {0.3, 0.1, 1.7}, {0, 0.5, 0}, &OrvantaCalls::GetAllVRGlasses};
  cases[2].scene.headset = {true, cases[2].at, {}, kIdentity, {}};

  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    // The three cases share one library, so each must first replace the origin the previous case
    // left behind.
    ASSERT_TRUE(Calibrate(c.scene, true));
    const Vec3 first{c.at[0] + c.offset[0], c.at[1] + c.offset[1], 0};
    // With an identity heading, a pose at zero reads as minus the origin.
    ExpectExactly(Apply((*lib_).*c.getter, {{0, 0, 0}, kIdentity}).pos, {-first[0], -first[1], 0});
    ASSERT_TRUE(Calibrate(c.scene, false));
    // The grouping matters, as floating-point sums depend on their order and the check is exact.
    // For the right tracker x is (-0.1 - 0.2) + 0.1, about -0.2, and y is (1 + 0) + 1 = 2.
    const Vec3 kept{(first[0] + c.offset[0]) + c.at[0], (first[1] + c.offset[1]) + c.at[1], 0};
    ExpectExactly(Apply((*lib_).*c.getter, {{0, 0, 0}, kIdentity}).pos, {-kept[0], -kept[1], 0});
  }
}

// The same person and the same movements, anywhere in the room and facing any
// way, must give the same calibrated poses, whichever devices calibrate.
struct Placement {
  double yaw;  // degrees
  Vec3 offset;
};
// The yaws cross the wrap at 180 degrees from both sides. Each offset has z = 0, because
// calibrated heights are measured from the floor and a vertical shift would change them.
const Placement kPlacements[] = {{0, {0, 0, 0}},      {37, {2, -1, 0}},     {90, {0, 0, 0}},
                                 {135, {-3, 4, 0}},   {180, {0.5, 0.5, 0}}, {-90, {1, 1, 0}},
                                 {-135, {-2, -2, 0}}, {250, {10, -7, 0}},   {-10, {0, 3, 0}}};

struct Move {
  Vec3 pos;
  Quat quat;
};
// Turns about the room's z axis first and shifts after. With yaw 180 and offset (0.5, 0.5, 0), the
// point (0.3, 0.05, 1.0) lands at (0.2, 0.45, 1.0).
Move Place(const Placement& p, const Move& m) {
  return {Add(Rotate(AboutZ(p.yaw), m.pos), p.offset), Multiply(AboutZ(p.yaw), m.quat)};
}

enum class Devices { BothTrackers, RightTracker, LeftTracker, Headset };

// The calibration pose in the person's own frame: facing +y, trackers at hip
// height, the headset above, all tilted a little.
VrScene PersonAtCalibration(Devices devices, const Placement& p) {
  const Quat rightQuat = FromYawPitchRoll(-80, 12, 4), leftQuat = FromYawPitchRoll(95, -8, 6);
  const Quat headQuat = FromYawPitchRoll(5, 15, -3);
  const Move right = Place(p, {{0.3, 0.05, 1.0}, rightQuat});
  // Becomes posB: 0.4 m further back than posA and slightly to the side, so a lone tracker finds a
  // heading that is not quite +y.
  const Move rightBefore = Place(p, {{0.32, -0.35, 1.02}, rightQuat});
  const Move left = Place(p, {{-0.28, 0.0, 0.98}, leftQuat});
  const Move leftBefore = Place(p, {{-0.3, -0.4, 1.0}, leftQuat});
  const Move head = Place(p, {{0.02, -0.05, 1.7}, headQuat});

  VrScene s;
  const bool withTrackers = devices != Devices::Headset;
  // With a second orientation present the headset's frame would not be used, so the headset case
  // leaves it all zeros.
  const Quat second = withTrackers ? kSomeQuatB : Quat{};
  s.right = {devices == Devices::BothTrackers || devices == Devices::RightTracker, right.pos,
             rightBefore.pos, right.quat, second};
  s.left = {devices == Devices::BothTrackers || devices == Devices::LeftTracker, left.pos,
            leftBefore.pos, left.quat, second};
  // Valid in every case, so the headset's getter has a calibration to apply whichever device sets
  // the frame.
  s.headset = {true, head.pos, {}, head.quat, {}};
  return s;
}

const Move kLiveRight{{0.5, 0.4, 1.3}, FromYawPitchRoll(-40, 30, 20)};
const Move kLiveLeft{{-0.1, 0.6, 1.1}, FromYawPitchRoll(120, -20, 10)};
const Move kLiveHead{{0.1, 0.3, 1.65}, FromYawPitchRoll(25, -10, 2)};

class PlacementTest : public VrCalibrationTest, public ::testing::WithParamInterface<Devices> {
 protected:
  std::vector<Pose> CalibratedMoves(const Placement& p) {
    const Devices devices = GetParam();
    // EXPECT and not ASSERT, since a fatal assertion cannot return from a function that has a
    // result. The default of replacing the origin keeps one placement from adding to the next.
    EXPECT_TRUE(Calibrate(PersonAtCalibration(devices, p)));
    const Move r = Place(p, kLiveRight), l = Place(p, kLiveLeft), h = Place(p, kLiveHead);
    std::vector<Pose> out;
    // A tracker that took no part comes back in room coordinates, which differ from placement to
    // placement, so it is left out.
    if (devices != Devices::LeftTracker && devices != Devices::Headset)
      out.push_back(Right({r.pos, r.quat}));
    if (devices != Devices::RightTracker && devices != Devices::Headset)
      out.push_back(Left({l.pos, l.quat}));
    out.push_back(Headset({h.pos, h.quat}));
    return out;
  }
};

TEST_P(PlacementTest, CalibratedPosesDoNotDependOnWhereThePersonStands) {
  const std::vector<Pose> reference = CalibratedMoves(kPlacements[0]);
  for (const Placement& p : kPlacements) {
    SCOPED_TRACE("yaw " + std::to_string(p.yaw));
    const std::vector<Pose> placed = CalibratedMoves(p);
    // Fatal, because the loop below indexes both lists with the same i.
    ASSERT_EQ(placed.size(), reference.size());
    for (size_t i = 0; i < placed.size(); ++i) {
      ExpectNear(placed[i].pos, reference[i].pos);
      ExpectSameTurn(placed[i].quat, reference[i].quat);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, PlacementTest,
                         ::testing::Values(Devices::BothTrackers, Devices::RightTracker,
                                           Devices::LeftTracker, Devices::Headset));

}  // namespace
}  // namespace orvanta_test
