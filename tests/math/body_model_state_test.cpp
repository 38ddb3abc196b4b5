/*
 * Tests conversions between quaternions and Euler degrees in a named axis order, and the relative
 * rotations, shortest arcs and turns about a point built on them. Angles sit in x, y, z slots
 * whatever the order string says; the string sets only the order of multiplication. All six orders
 * can be decomposed, but only ZYX, ZXY and XYZ can be composed, and an order that is not supported
 * leaves the output untouched. Decomposing also normalises its quaternion in place, so later uses
 * of the same array see the changed value.
 */
#include "math/body_model_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "math/quat.h"
#include "math/reference_pose.h"

namespace KSVodoRoviv {
namespace {

using testing::kReferencePose;

constexpr double kTol = 1e-10;

void ExpectNear(const double* actual, std::initializer_list<double> expected, double tol = kTol) {
  int i = 0;
  for (double e : expected) {
    EXPECT_NEAR(actual[i], e, tol) << "component " << i;
    ++i;
  }
}

// The entries run in the same order as the composed array in DecomposesAllSixOrders, which pairs
// them by index.
constexpr const char* kAllOrders[] = {"ZYX", "ZXY", "YZX", "YXZ", "XYZ", "XZY"};

TEST(BodyModelState, EulerDegreesRoundTripInTheComposableOrders) {
  const BodyModelState model(kReferencePose);
  for (const char* order : {"ZYX", "ZXY", "XYZ"}) {
    SCOPED_TRACE(order);
    const double angles[3] = {10, 20, 30};
    // The nines make a skipped write visible, since they would fail the unit length check.
    double q[4] = {9, 9, 9, 9};
    model.EulerDegreesToQuaternion(angles, q, order);
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0, kTol);
    double out[3];
    model.QuaternionToEulerDegrees(q, out, order);
    ExpectNear(out, {10, 20, 30});
  }
  // ZYX written out: q = qz (x) qy (x) qx.
  double q[4];
  const double angles[3] = {10, 20, 30};
  BodyModelState::EulerDegreesToQuaternion(angles, q, "ZYX");
  // Half the angle in radians, hence 360 and not 180: 30 degrees gives about 0.2618.
  const auto half = [](double deg) { return deg * std::numbers::pi / 360.0; };
  const Quat expected = Multiply(Multiply(Quat{std::cos(half(30)), 0, 0, std::sin(half(30))},
                                          Quat{std::cos(half(20)), 0, std::sin(half(20)), 0}),
                                 Quat{std::cos(half(10)), std::sin(half(10)), 0, 0});
  ExpectNear(q, {expected.w, expected.x, expected.y, expected.z}, 1e-15);
}

TEST(BodyModelState, ComposableOrdersAreWrittenOutFromTheHalfAngles) {
  const double angles[3] = {-35, 50, 125};
  // The comparison below is exact, so the conversion is spelled out step by step; another grouping
  // of the factors could round differently.
  const auto half = [](double deg) { return deg * std::numbers::pi / 180.0 * 0.5; };
  const double cx = std::cos(half(angles[0])), sx = std::sin(half(angles[0])),
               cy = std::cos(half(angles[1])), sy = std::sin(half(angles[1])),
               cz = std::cos(half(angles[2])), sz = std::sin(half(angles[2]));
  // The three orders use the same eight products and differ only in signs. In w, for example, ZYX
  // adds sx * sy * sz while ZXY and XYZ subtract it.
  const struct {
    const char* order;
    double q[4];
  } cases[] = {
      {"ZYX",
       {cx * cy * cz + sx * sy * sz, sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz,
        cx * cy * sz - sx * sy * cz}},
      {"ZXY",
       {cx * cy * cz - sx * sy * sz, sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz,
        cx * cy * sz + sx * sy * cz}},
      {"XYZ",
       {cx * cy * cz - sx * sy * sz, sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz,
        cx * cy * sz + sx * sy * cz}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    double q[4];
    BodyModelState::EulerDegreesToQuaternion(angles, q, c.order);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(q[k], c.q[k]) << k;
  }
}

TEST(BodyModelState, DecomposesAllSixOrders) {
  // All three angles lie within a quarter turn (1.57 rad), so whichever is in the middle, the
  // decomposition has one answer to compare with.
  const double x = 0.4, y = -0.7, z = 1.1;  // radians
  const Quat qx{std::cos(x / 2), std::sin(x / 2), 0, 0}, qy{std::cos(y / 2), 0, std::sin(y / 2), 0},
      qz{std::cos(z / 2), 0, 0, std::sin(z / 2)};
  const auto compose = [](const Quat& a, const Quat& b, const Quat& c) {
    return Multiply(Multiply(a, b), c);
  };
  const Quat composed[] = {compose(qz, qy, qx), compose(qz, qx, qy), compose(qy, qz, qx),
                           compose(qy, qx, qz), compose(qx, qy, qz), compose(qx, qz, qy)};
  const double deg = 180.0 / std::numbers::pi;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(kAllOrders[i]);
    // Three times unit length, to show that the scale does not reach the angles and is removed
    // from q.
    double q[4] = {composed[i].w * 3, composed[i].x * 3, composed[i].y * 3, composed[i].z * 3};
    double out[3];
    BodyModelState::QuaternionToEulerDegrees(q, out, kAllOrders[i]);
    // The slots stay x, y, z for each order: 0.4 rad is about 22.9 degrees and is always first.
    ExpectNear(out, {x * deg, y * deg, z * deg});
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0,
                1e-15);  // normalised in place
  }
}

TEST(BodyModelState, DegenerateQuaternionsAndUnknownOrders) {
  double zero[4] = {0, 0, 0, 0}, out[3] = {7, 7, 7};
  // A zero quaternion is replaced by the identity in the caller's array, and the angles become
  // zero, not NaN.
  BodyModelState::QuaternionToEulerDegrees(zero, out, "ZYX");
  ExpectNear(zero, {1, 0, 0, 0});
  ExpectNear(out, {0, 0, 0});
  double two[4] = {2, 0, 0, 0};
  BodyModelState::QuaternionToEulerDegrees(two, out, "ZYX");
  ExpectNear(two, {1, 0, 0, 0});

  double kept[3] = {7, 7, 7};
  double q[4] = {0.5, 0.5, 0.5, 0.5};
  // The match is on the whole string and on case: "ZYXZ" begins with a valid order and is still
  // refused.
  for (const char* order : {"zyx", "ZY", "ZYXZ", ""}) {
    BodyModelState::QuaternionToEulerDegrees(q, kept, order);
    ExpectNear(kept, {7, 7, 7});
  }
  const double angles[3] = {1, 2, 3};
  double unchanged[4] = {5, 5, 5, 5};
  // The first three are valid for decomposing but not for composing, so both composing calls must
  // leave the output as it was.
  for (const char* order : {"XZY", "YZX", "YXZ", "abc"}) {
    BodyModelState::EulerDegreesToQuaternion(angles, unchanged, order);
    BodyModelState::RotateByEulerDegrees(q, angles, unchanged, order);
    ExpectNear(unchanged, {5, 5, 5, 5});
  }
}

TEST(BodyModelState, RelativeRotationAndTurns) {
  // The two are equal but not unit (squared length 0.95); the relative rotation must still be
  // none.
  double a[4] = {0.9, 0.1, -0.3, 0.2}, b[4] = {0.9, 0.1, -0.3, 0.2}, out[3];
  BodyModelState::RelativeRotationToEulerDegrees(a, b, out, "ZYX");
  ExpectNear(out, {0, 0, 0});

  // p (x) L = c, with L read back as the relative angles.
  const double p0[4] = {0.8, 0.2, 0.1, -0.3}, turn[3] = {15, -25, 40};
  double p[4], c[4];
  // p0 has a squared length of 0.78, so it is normalised first to keep the scale out of the round
  // trip.
  const Quat unitP = Normalized(LoadQuat(p0));
  StoreQuat(unitP, p);
  // The turn multiplies on the right, in the frame of p. Taking the relative rotation from p to c
  // therefore gives back the same three angles.
  BodyModelState::RotateByEulerDegrees(p, turn, c, "ZYX");
  BodyModelState::RelativeRotationToEulerDegrees(p, c, out, "ZYX");
  ExpectNear(out, {15, -25, 40});

  const double identity[4] = {1, 0, 0, 0};
  double e[4], composed[4];
  BodyModelState::EulerDegreesToQuaternion(turn, e, "ZYX");
  BodyModelState::RotateByEulerDegrees(identity, turn, composed, "ZYX");
  ExpectNear(composed, {e[0], e[1], e[2], e[3]}, 1e-15);
  const double none[3] = {0, 0, 0};
  BodyModelState::RotateByEulerDegrees(p0, none, composed, "ZYX");
  // No normalising happens here: a zero turn returns p0 with its squared length of 0.78 intact.
  ExpectNear(composed, {p0[0], p0[1], p0[2], p0[3]}, 1e-15);

  double product[4];
  BodyModelState::QuaternionProduct(p0, e, product);
  const Quat expected = Multiply(LoadQuat(p0), LoadQuat(e));
  ExpectNear(product, {expected.w, expected.x, expected.y, expected.z}, 0);
}

TEST(BodyModelState, ShortestArc) {
  const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, minusX[3] = {-1, 0, 0};
  double q[4];
  BodyModelState::ShortestArcQuaternion(o, x, o, y, q);
  ExpectNear(q, {std::cos(std::numbers::pi / 4), 0, 0, std::sin(std::numbers::pi / 4)});
  // Opposite directions have no single shortest arc, as any perpendicular axis would do; the
  // result in this case is the identity.
  BodyModelState::ShortestArcQuaternion(o, x, o, minusX, q);
  ExpectNear(q, {1, 0, 0, 0});
  BodyModelState::ShortestArcQuaternion(o, x, y, y, q);  // zero-length target direction
  ExpectNear(q, {1, 0, 0, 0});
  // Offset points: only the directions count.
  const double a[3] = {1, 1, 1}, b[3] = {1, 1, 3}, c[3] = {5, 0, 0}, d[3] = {5, 0.5, 0};
  // The directions are b - a = (0, 0, 2) and d - c = (0, 0.5, 0). Turning z onto y is a quarter
  // turn about -x, hence the negative x component.
  BodyModelState::ShortestArcQuaternion(a, b, c, d, q);
  ExpectNear(q, {std::cos(std::numbers::pi / 4), -std::sin(std::numbers::pi / 4), 0, 0});
}

TEST(BodyModelState, RotatePointAboutACentre) {
  const double centre[3] = {1, 1, 0}, point[3] = {2, 1, 0};
  double quarter[4] = {std::cos(std::numbers::pi / 4), 0, 0, std::sin(std::numbers::pi / 4)};
  double out[3];
  // The offset from the centre is (1, 0, 0). The quarter turn makes it (0, 1, 0), and adding the
  // centre back gives (1, 2, 0).
  BodyModelState::RotatePointAbout(centre, point, quarter, out);
  ExpectNear(out, {1, 2, 0});
  // Not unit length: still a pure rotation.
  double scaled[4] = {3 * quarter[0], 0, 0, 3 * quarter[3]};
  BodyModelState::RotatePointAbout(centre, point, scaled, out);
  ExpectNear(out, {1, 2, 0});
  // Any length gives the same turn, also where the squared length would leave
  // the range of doubles.
  for (double scale : {1e-170, 0.25, 3.0, 1e160, 1e200}) {
    SCOPED_TRACE(scale);
    double q[4] = {scale * quarter[0], 0, 0, scale * quarter[3]};
    BodyModelState::RotatePointAbout(centre, point, q, out);
    ExpectNear(out, {1, 2, 0});
    EXPECT_EQ(q[0], scale * quarter[0]);  // the caller's quaternion is left as it was
  }
  double two[4] = {2, 0, 0, 0};
  BodyModelState::RotatePointAbout(centre, point, two, out);
  ExpectNear(out, {2, 1, 0});
  double zero[4] = {0, 0, 0, 0};
  BodyModelState::RotatePointAbout(centre, point, zero, out);
  // The zero quaternion is the exception to leaving the argument alone: it is overwritten with the
  // identity, and the point stays where it was.
  ExpectNear(zero, {1, 0, 0, 0});
  ExpectNear(out, {2, 1, 0});

  const double a[3] = {1, 2, 3}, b[3] = {4, 6, 8};
  BodyModelState::VectorDifference(a, b, out);
  // The result is the second argument minus the first, 4 - 1 = 3 in x.
  ExpectNear(out, {3, 4, 5}, 0);
  double m[9];
  BodyModelState::QuaternionToMatrixTransposed(quarter, m);
  // In the transposed layout each row is the image of an axis: the first row, (0, 1, 0), is where
  // the turn sends x.
  ExpectNear(m, {0, 1, 0, -1, 0, 0, 0, 0, 1});
}

}  // namespace
}  // namespace KSVodoRoviv
