/*
 * Checks how the facing direction is found from the offset between foot and toe, and how positions
 * and quaternions are then converted for it. Detection gets a body that is zero except for one
 * point. Conversion gets its convention directly, so it also covers pairs of mode and direction
 * that must leave the values as they are.
 */
#include "tessaline/axis_conversion.h"

#include <gtest/gtest.h>

namespace KSVodoRoviv {
namespace {

struct Feet {
  float body[23][3] = {};
  Feet(float dx, float dy, float dz) {
    body[4][0] = dx;  // right toe against a right foot at the origin
    body[4][1] = dy;
    body[4][2] = dz;
  }
};

TEST(AxisConversion, DetectsTheFacingDirection) {
  struct Case {
    int32_t mode;
    Feet feet;
    AxisCase expected;
  };
  // Mode 2 compares x with y and mode 1 compares x with z, the larger magnitude giving the axis
  // and its sign the direction. In mode 1 a y of 0.3 therefore loses to a z of -0.1. A zero offset
  // falls to the negative side.
  const Case cases[] = {
      {2, Feet(0.1f, 0.05f, 0), AxisCase::FacingPlusX},
      {2, Feet(-0.1f, 0.05f, 0), AxisCase::FacingMinusX},
      {2, Feet(0.05f, 0.1f, 0), AxisCase::FacingPlusY},
      {2, Feet(0.1f, -0.1f, 0), AxisCase::FacingMinusY},  // a tie goes to y
      {2, Feet(0.1f, 0.1f, 0), AxisCase::FacingPlusY},
      {2, Feet(0, 0, 0), AxisCase::FacingMinusY},
      {1, Feet(0, 0.3f, -0.1f), AxisCase::FacingMinusZ},
      {1, Feet(0, 0, 0.1f), AxisCase::FacingPlusZ},
      {1, Feet(0.2f, 0, 0.1f), AxisCase::FacingPlusX},
      {1, Feet(0, 0, 0), AxisCase::FacingMinusZ},
      {0, Feet(0.1f, 0, 0), AxisCase::FacingPlusY},
  };
  for (const Case& c : cases) {
    AxisCase detected = AxisCase::FacingMinusX;
    EXPECT_TRUE(DetectAxisCase(c.mode, c.feet.body, &detected));
    EXPECT_EQ(detected, c.expected) << c.mode;
  }
  // An unknown mode must return false and leave the output alone.
  AxisCase untouched = AxisCase::FacingPlusZ;
  EXPECT_FALSE(DetectAxisCase(3, Feet(1, 0, 0).body, &untouched));
  EXPECT_EQ(untouched, AxisCase::FacingPlusZ);
}

TEST(AxisConversion, PositionsAndQuaternionsFollowTheCase) {
  struct Case {
    AxisConvention convention;
    double position[3];
    double quaternion[4];  // of (1, 0.1, 0.2, 0.3)
  };
  // The first four conversions are mirrors, so the quaternion's vector part is mapped like a
  // position and then negated: swapping x and y turns (0.1, 0.2, 0.3) into (0.2, 0.1, 0.3), then
  // (-0.2, -0.1, -0.3).
  const Case cases[] = {
      {{2, AxisCase::FacingPlusX}, {2, 1, 3}, {1, -0.2, -0.1, -0.3}},
      {{2, AxisCase::FacingMinusY}, {1, -2, 3}, {1, -0.1, 0.2, -0.3}},
      {{1, AxisCase::FacingMinusZ}, {-1, -3, 2}, {1, 0.1, 0.3, -0.2}},
      {{1, AxisCase::FacingPlusX}, {-3, 1, 2}, {1, 0.3, -0.1, -0.2}},
      {{1, AxisCase::FacingPlusY}, {1, 2, 3}, {1, 0.1, 0.2, 0.3}},  // never detected: unchanged
      {{2, AxisCase::FacingPlusZ}, {1, 2, 3}, {1, 0.1, 0.2, 0.3}},
      {{0, AxisCase::FacingPlusX}, {1, 2, 3}, {1, 0.1, 0.2, 0.3}},
      {{7, AxisCase::FacingPlusX}, {1, 2, 3}, {1, 0.1, 0.2, 0.3}},
  };
  const float p[3] = {1, 2, 3};
  const float q[4] = {1, 0.1f, 0.2f, 0.3f};
  for (const Case& c : cases) {
    double position[3];
    double quaternion[4];
    ConvertPosition(c.convention, p, position);
    ConvertQuaternion(c.convention, q, quaternion);
    // Small whole numbers stay exact, while 0.3f widened to double is about 1.2e-8 off 0.3, hence
    // the tolerance for quaternions.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(position[i], c.position[i]) << c.convention.coordMode;
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(quaternion[i], c.quaternion[i], 1e-7) << c.convention.coordMode;
  }
  // The example of a z-up caller facing +x: (1, 0, 0, 0.5) becomes (1, 0, 0, -0.5).
  const float turn[4] = {1, 0, 0, 0.5f};
  double converted[4];
  ConvertQuaternion({2, AxisCase::FacingPlusX}, turn, converted);
  EXPECT_EQ(converted[3], -0.5);
}

}  // namespace
}  // namespace KSVodoRoviv
