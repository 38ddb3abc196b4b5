/*
 * Checks the conversion of quaternions to BVH Euler angles for six axis orders, alone and relative
 * to a parent, and the unwrapping of angles between lines. The helpers build rotations from
 * single-axis turns and compare results as rotations, because different angle triples can describe
 * the same turn. Angles are compared directly where the expected values are fixed, as for
 * single-axis turns and zero input.
 */
#include "export/bvh_rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "math/euler_decomposition.h"
#include "math/quat.h"

namespace KSVodoRoviv {
namespace {

constexpr EulerOrder kOrders[] = {EulerOrder::ZYX, EulerOrder::ZXY, EulerOrder::YZX,
                                  EulerOrder::YXZ, EulerOrder::XYZ, EulerOrder::XZY};

Quat AxisTurn(int axis, double degrees) {
  const double r = DegreesToRadians(degrees);
  return axis == 0 ? AxisRotationX(r) : axis == 1 ? AxisRotationY(r) : AxisRotationZ(r);
}

// R_first(a) R_middle(b) R_last(c), angles in degrees in channel order.
Quat Compose(const float angles[3], EulerOrder order) {
  const EulerAxes axes = AxesOf(order);
  return Multiply(Multiply(AxisTurn(axes.first, angles[0]), AxisTurn(axes.middle, angles[1])),
                  AxisTurn(axes.last, angles[2]));
}

// Angle in radians of the turn between two orientations.
double Difference(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, hence the absolute value; rounding can push the dot product
  // just past 1, where acos would return NaN.
  const double d = std::fabs(Dot(Normalized(a), Normalized(b)));
  return 2.0 * std::acos(std::min(1.0, d));
}

void ToFloat(const Quat& q, float out[4]) {
  out[0] = static_cast<float>(q.w);
  out[1] = static_cast<float>(q.x);
  out[2] = static_cast<float>(q.y);
  out[3] = static_cast<float>(q.z);
}

TEST(BvhRotation, TheOrdersCodesFollow) {
  // A turn about each axis alone shows where each order writes it.
  const float x[4] = {0.9659258f, 0.2588190f, 0.0f, 0.0f};  // 30 degrees about X
  struct Expect {
    EulerOrder order;
    // Position of X in the order's name, counted from 0: 1 for ZXY, so the 30 degrees must appear
    // in out[1] and zeros elsewhere.
    int slotOfX;
  };
  for (const Expect e :
       {Expect{EulerOrder::ZYX, 2}, Expect{EulerOrder::ZXY, 1}, Expect{EulerOrder::YZX, 2},
        Expect{EulerOrder::YXZ, 1}, Expect{EulerOrder::XYZ, 0}, Expect{EulerOrder::XZY, 0}}) {
    float q[4] = {x[0], x[1], x[2], x[3]};
    float out[3] = {};
    QuaternionToEulerByOrder(q, out, e.order);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], k == e.slotOfX ? 30.0f : 0.0f, 1e-4f);
  }
}

// Whatever the rotation, the written angles make it again, at the poles
// (middle angle +-90 degrees) and right beside them too.
TEST(BvhRotation, AnglesReproduceTheRotationEverywhere) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> angle(-180.0, 180.0);
  std::uniform_real_distribution<double> near(-2.0, 2.0);
  for (const EulerOrder order : kOrders) {
    const EulerAxes axes = AxesOf(order);
    for (int i = 0; i < 3000; ++i) {
      // Halving keeps the middle angle within +-90 degrees. A third of the cases then takes an
      // exact pole and another third lies within 2 degrees of one: i = 0 gives -90, i = 3 gives
      // 90, i = 1 gives 90 plus the offset.
      double middle = angle(random) / 2.0;
      if (i % 3 == 0) middle = (i % 2 ? 90.0 : -90.0);
      if (i % 3 == 1) middle = (i % 2 ? 90.0 : -90.0) + near(random);
      const Quat q =
          Multiply(Multiply(AxisTurn(axes.first, angle(random)), AxisTurn(axes.middle, middle)),
                   AxisTurn(axes.last, angle(random)));
      float f[4];
      ToFloat(q, f);
      float out[3];
      QuaternionToEulerByOrder(f, out, order);
      ASSERT_LT(Difference(Compose(out, order), q), 1e-4)
          << "order " << static_cast<int>(order) << " middle " << middle;
      // The same through a parent.
      const Quat parent = Multiply(AxisTurn(0, angle(random)), AxisTurn(2, angle(random)));
      // Since child = parent * q, removing the parent's turn leaves q, so the relative call must
      // reproduce the same rotation.
      const Quat child = Multiply(parent, q);
      float p[4], c[4];
      ToFloat(parent, p);
      ToFloat(child, c);
      RelativeRotationToEulerByOrder(p, c, out, order);
      ASSERT_LT(Difference(Compose(out, order), q), 1e-4) << "order " << static_cast<int>(order);
    }
  }
}

TEST(BvhRotation, ExactPoleGivesZeroLastAngle) {
  for (const EulerOrder order : kOrders) {
    const EulerAxes axes = AxesOf(order);
    for (const double middle : {90.0, -90.0}) {
      const Quat q = Multiply(Multiply(AxisTurn(axes.first, 40.0), AxisTurn(axes.middle, middle)),
                              AxisTurn(axes.last, 25.0));
      Matrix3<double> r;
      const double wide[4] = {q.w, q.x, q.y, q.z};
      QuaternionMatrixOf(wide, r);
      const auto a = DecomposeEuler(r, order);
      EXPECT_NEAR(RadiansToDegrees(a[1]), middle, 1e-6);
      // At a pole the first and last turns share an axis, so only their sum or difference counts.
      // The last angle is fixed at zero and the first takes up the 25 degrees: 65 or 15, depending
      // on the order and the pole's sign.
      EXPECT_EQ(a[2], 0.0);
      const float degrees[3] = {static_cast<float>(RadiansToDegrees(a[0])),
                                static_cast<float>(RadiansToDegrees(a[1])), 0.0f};
      EXPECT_LT(Difference(Compose(degrees, order), q), 1e-6);
    }
  }
}

TEST(BvhRotation, ZeroQuaternionGivesZeroAngles) {
  for (const EulerOrder order : kOrders) {
    float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float other[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Starting from 1 shows that the zeros are written by the call and not left over.
    float out[3] = {1.0f, 1.0f, 1.0f};
    QuaternionToEulerByOrder(zero, out, order);
    for (float v : out) EXPECT_EQ(v, 0.0f);
    RelativeRotationToEulerByOrder(zero, other, out, order);
    for (float v : out) EXPECT_EQ(v, 0.0f);
  }
}

TEST(BvhRotation, UnwrapKeepsWithinHalfATurnOfThePreviousLine) {
  const float previous[3] = {179.0f, -170.0f, 720.0f};
  float angles[3] = {-179.0f, 175.0f, -1.0f};
  // The expected values differ from the inputs by whole turns: -179 + 360 = 181 is 2 degrees from
  // 179, 175 - 360 = -185 is 15 from -170, and -1 needs two turns to reach 719.
  UnwrapEuler3(angles, previous);
  EXPECT_FLOAT_EQ(angles[0], 181.0f);
  EXPECT_FLOAT_EQ(angles[1], -185.0f);
  EXPECT_FLOAT_EQ(angles[2], 719.0f);
}

}  // namespace
}  // namespace KSVodoRoviv
