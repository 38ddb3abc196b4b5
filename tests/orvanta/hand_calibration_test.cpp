/*
 * Checks how the library corrects finger orientations, first for each hand alone and then in a
 * frame spanned by two points. A test sets a calibration, passes a copy of known poses through a
 * getter that rewrites its arrays in place, and compares the result with the untouched original.
 * The calls take no handle, so the calibration lives inside the loaded library; each test gets a
 * new fixture, and with it a new load, and relies on starting without any calibration.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvanta/orvanta_library.h"
#include "orvanta/pose_helpers.h"

namespace orvanta_test {
namespace {

// A block of finger orientations, one quaternion a row, all different.
struct Fingers {
  double q[20][4];

  // Yaw runs from -170 to 153 degrees, pitch from 40 to -36 and roll from 0 to 57, so a row that
  // is swapped or skipped shows up as a wrong turn.
  static Fingers Sample() {
    Fingers f;
    for (int i = 0; i < 20; ++i) {
      const Quat q = FromYawPitchRoll(-170.0 + 17.0 * i, 40.0 - 4.0 * i, 3.0 * i);
      for (int k = 0; k < 4; ++k) f.q[i][k] = q[k];
    }
    return f;
  }
  static Fingers Filled(const Quat& q) {
    Fingers f;
    for (auto& row : f.q)
      for (int k = 0; k < 4; ++k) row[k] = q[k];
    return f;
  }
  Quat Row(int i) const { return {q[i][0], q[i][1], q[i][2], q[i][3]}; }
};

// Expects the inverse of c multiplied on the left, which turns about the fixed axes and not the
// finger's own. Pass the heading to be removed: a turn by +10 degrees is checked with AboutZ(-10).
void ExpectTurnedBack(const Fingers& actual, const Fingers& before, const Quat& c) {
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE("finger " + std::to_string(i));
    ExpectSameTurn(actual.Row(i), Multiply(Conjugate(c), before.Row(i)));
  }
}

void ExpectFingersUnchanged(const Fingers& actual, const Fingers& before) {
  for (int i = 0; i < 20; ++i) ExpectExactly(actual.Row(i), before.Row(i));
}

class HandCalibrationTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(lib_.Loaded()) << lib_.Problem(); }
  OrvantaLibrary lib_;
};

TEST_F(HandCalibrationTest, IdentityOrientationsTurnFingersAQuarterAboutZ) {
  lib_->InitialRHand(kIdentity.data(), kIdentity.data());
  lib_->InitialLHand(kIdentity.data(), kIdentity.data());
  Fingers right = Fingers::Filled(kIdentity), left = Fingers::Filled(kIdentity);
  lib_->GetCalculationDataRHand(right.q);
  lib_->GetCalculationDataLHand(left.q);
  // A quarter turn about z has w = cos 45 and z = sin 45 degrees, both sqrt(0.5); the sign of z
  // tells the right hand's +90 from the left hand's -90.
  const double h = std::sqrt(0.5);
  for (int i = 0; i < 20; ++i) {
    ExpectSameTurn(right.Row(i), {h, 0, 0, h});
    ExpectSameTurn(left.Row(i), {h, 0, 0, -h});
  }
}

TEST_F(HandCalibrationTest, OnlyTheYawsOfBothOrientationsCount) {
  const Fingers before = Fingers::Sample();
  // Yaws 30 and -50 degrees: right fingers turn by -50 + 90 - 30, left ones by -50 - 90 - 30.
  lib_->InitialRHand(FromYawPitchRoll(30, 20, -15).data(), FromYawPitchRoll(-50, 5, 40).data());
  lib_->InitialLHand(FromYawPitchRoll(30, -10, 60).data(), FromYawPitchRoll(-50, -35, 0).data());
  Fingers right = before, left = before;
  lib_->GetCalculationDataRHand(right.q);
  lib_->GetCalculationDataLHand(left.q);
  // The turns are -50 + 90 - 30 = 10 and -50 - 90 - 30 = -170 degrees. ExpectTurnedBack inverts
  // its argument, hence the opposite signs here.
  ExpectTurnedBack(right, before, AboutZ(-10));
  ExpectTurnedBack(left, before, AboutZ(170));

  // The same yaws under other pitches and rolls give the same correction.
  lib_->InitialRHand(FromYawPitchRoll(30, -60, 5).data(), FromYawPitchRoll(-50, 80, -120).data());
  Fingers again = before;
  lib_->GetCalculationDataRHand(again.q);
  ExpectTurnedBack(again, before, AboutZ(-10));
}

TEST_F(HandCalibrationTest, FingersPassUnchangedWithoutCorrectionAndAfterClose) {
  const Fingers before = Fingers::Sample();
  Fingers atLoad = before;
  // No InitialRHand has run in this test, so the getter must leave the array as it is.
  lib_->GetCalculationDataRHand(atLoad.q);
  ExpectFingersUnchanged(atLoad, before);

  lib_->InitialRHand(AboutZ(45).data(), AboutZ(-45).data());
  lib_->InitialLHand(AboutZ(45).data(), AboutZ(-45).data());
  lib_->Close();
  Fingers right = before, left = before;
  lib_->GetCalculationDataRHand(right.q);
  lib_->GetCalculationDataLHand(left.q);
  ExpectFingersUnchanged(right, before);
  ExpectFingersUnchanged(left, before);
}

TEST_F(HandCalibrationTest, ZeroFingerQuaternionsStayZero) {
  lib_->InitialRHand(AboutZ(45).data(), AboutZ(-45).data());
  Fingers zero = Fingers::Filled({0, 0, 0, 0});
  lib_->GetCalculationDataRHand(zero.q);
  // Multiplying by an all-zero quaternion gives zeros, while normalising one would divide zero by
  // zero. The exact comparison catches any such step.
  for (int i = 0; i < 20; ++i) ExpectExactly(zero.Row(i), {0, 0, 0, 0});
}

// Two-hand calibration.

struct Points {
  Vec3 a, b;
};

class DoubleCalibrationTest : public HandCalibrationTest {
 protected:
  bool Calibrate(const Points& p) { return lib_->InitialDoubleCalibration(p.a.data(), p.b.data()); }

  struct Framed {
    Fingers q1, q2;
    Vec3 p1, p2;
  };
  // Works on a copy, because the library overwrites all four arrays; the caller keeps its input
  // for the comparison.
  Framed Get(const Framed& in) {
    Framed out = in;
    lib_->GetDoubleHandCalibrationData(out.q1.q, out.q2.q, out.p1.data(), out.p2.data());
    return out;
  }
  static Framed Sample() {
    return {Fingers::Sample(), Fingers::Filled(AboutX(30)), {1, 2, 3}, {-4, 5, 0.5}};
  }
  static void ExpectUnchanged(const Framed& actual, const Framed& before) {
    ExpectFingersUnchanged(actual.q1, before.q1);
    ExpectFingersUnchanged(actual.q2, before.q2);
    ExpectExactly(actual.p1, before.p1);
    ExpectExactly(actual.p2, before.p2);
  }
};

struct PointCase {
  Vec3 difference;  // a - b
  bool accepted;
};

// Any direction from b to a defines a frame; only points that nearly coincide
// in x and y are refused. The height never counts.
const PointCase kPointCases[] = {
    {{1, 0, 0}, true},
    {{-1, -1, 0}, true},
    {{0.0005, -2, 0}, true},
    {{0.001, -2, 0}, true},
    {{-0.002, 0, 0}, true},
    {{0, -3, 1}, true},
    {{0.0005, 0.0005, 0}, false},
    {{-0.0009, 0.0009, 5}, false},
    {{0, 0, 0}, false},
};

TEST_F(DoubleCalibrationTest, RefusesOnlyPointsThatNearlyCoincideInXAndY) {
  const Vec3 b{0.3, -0.2, 1.0};
  for (const PointCase& c : kPointCases) {
    SCOPED_TRACE("a - b = (" + std::to_string(c.difference[0]) + ", " +
                 std::to_string(c.difference[1]) + ", " + std::to_string(c.difference[2]) + ")");
    const Vec3 a = Add(b, c.difference);
    EXPECT_EQ(Calibrate({a, b}), c.accepted);
    Framed in = Sample();
    in.p1 = a;
    in.p2 = b;
    const Framed out = Get(in);
    // The accepted cases come first in the table and share this library, so a frame is in force
    // when the first refusal arrives. Unchanged poses therefore show that a refusal also drops the
    // earlier frame.
    if (!c.accepted) {
      ExpectUnchanged(out, in);
      continue;
    }
    // a lies on the frame's +x axis, b on its -x axis, both at the midpoint's height.
    const double half = std::hypot(c.difference[0], c.difference[1]) / 2.0;
    // For the difference (0, -3, 1) half is 1.5, so a lands on (1.5, 0, 0.5) and b on (-1.5, 0,
    // -0.5), with a heading of -90 degrees.
    ExpectNear(out.p1, {half, 0, c.difference[2] / 2.0});
    ExpectNear(out.p2, {-half, 0, -c.difference[2] / 2.0});
    const Quat heading = AboutZ(std::atan2(c.difference[1], c.difference[0]) / kDegree);
    ExpectTurnedBack(out.q1, in.q1, heading);
    ExpectTurnedBack(out.q2, in.q2, heading);
  }
}

TEST_F(DoubleCalibrationTest, OriginIsTheMidpointHeightIncluded) {
  // The midpoint is (1, 0, 1) and the heading 0, so the frame only shifts: (1, 3, 0) becomes (0,
  // 3, -1).
  ASSERT_TRUE(Calibrate({{2, 0, 1}, {0, 0, 1}}));
  Framed in = Sample();
  in.p1 = {1, 0, 1};
  in.p2 = {1, 3, 0};
  const Framed out = Get(in);
  ExpectNear(out.p1, {0, 0, 0});
  ExpectNear(out.p2, {0, 3, -1});
  ExpectTurnedBack(out.q1, in.q1, kIdentity);
}

TEST_F(DoubleCalibrationTest, NotValidBeforeCalibrationAfterRefusalAndAfterReset) {
  const Framed in = Sample();
  ExpectUnchanged(Get(in), in);

  ASSERT_TRUE(Calibrate({{2, 0, 1}, {0, 0, 1}}));
  lib_->ResetDoubleHandCalibration();
  ExpectUnchanged(Get(in), in);

  // Calibrated again, so that the refusal below has a valid frame to clear.
  ASSERT_TRUE(Calibrate({{2, 0, 1}, {0, 0, 1}}));
  EXPECT_FALSE(Calibrate({{0, 0, 1}, {0, 0, 1}}));
  ExpectUnchanged(Get(in), in);
}

// Moving the calibration points, the live points and the fingers by one and the same turn and
// shift must cancel out in the frame. The pose calibrated in place serves as the reference for 16
// headings, 22.5 degrees apart.
TEST_F(DoubleCalibrationTest, FramedPosesDoNotDependOnWhereThePersonStands) {
  const Points local{{0.35, 0.1, 1.0}, {-0.3, 0.0, 1.1}};
  Framed live = Sample();
  const auto calibratedAt = [&](double yaw, const Vec3& offset) {
    const Quat turn = AboutZ(yaw);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a
    // Framed.
    EXPECT_TRUE(
        Calibrate({Add(Rotate(turn, local.a), offset), Add(Rotate(turn, local.b), offset)}));
    Framed placed = live;
    placed.p1 = Add(Rotate(turn, live.p1), offset);
    placed.p2 = Add(Rotate(turn, live.p2), offset);
    for (Fingers* f : {&placed.q1, &placed.q2}) {
      for (int i = 0; i < 20; ++i) {
        // The turn goes on the left, as the person's whole body turns about the fixed z axis; on
        // the right it would turn each finger about its own axis and not cancel.
        const Quat q = Multiply(turn, f->Row(i));
        for (int k = 0; k < 4; ++k) f->q[i][k] = q[k];
      }
    }
    return Get(placed);
  };
  const Framed reference = calibratedAt(0, {0, 0, 0});
  for (double yaw = -180; yaw < 180; yaw += 22.5) {
    SCOPED_TRACE("yaw " + std::to_string(yaw));
    const Framed out = calibratedAt(yaw, {yaw / 10.0, -yaw / 30.0, 0});
    ExpectNear(out.p1, reference.p1);
    ExpectNear(out.p2, reference.p2);
    for (int i = 0; i < 20; ++i) {
      ExpectSameTurn(out.q1.Row(i), reference.q1.Row(i));
      ExpectSameTurn(out.q2.Row(i), reference.q2.Row(i));
    }
  }
}

}  // namespace
}  // namespace orvanta_test
