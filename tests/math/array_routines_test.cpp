/*
 * Pins down the results and edge cases of the routines that work on plain double arrays, with
 * quaternions stored as w, x, y, z. Simple vector and minimum helpers come first, then rotations
 * and Euler angles, and last the routines that aim a segment or limit its turn. Expected values
 * are written by hand or built with Quat products, and some later tests use
 * RotateVectorByQuaternion to see where a quaternion sends an axis. Several routines rewrite their
 * quaternion argument, so the tests pass fresh copies where the old value still matters.
 */
#include "math/array_routines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "math/quat.h"

namespace KSVodoRoviv {
namespace {

constexpr double kTol = 1e-12;
constexpr double kDeg = 180.0 / std::numbers::pi;

// The length of the expected list decides how many components are compared, so actual must hold at
// least that many.
void ExpectNear(const double* actual, std::initializer_list<double> expected, double tol = kTol) {
  int i = 0;
  for (double e : expected) {
    EXPECT_NEAR(actual[i], e, tol) << "component " << i;
    ++i;
  }
}

TEST(ArrayRoutines, MechanicalRoutines) {
  const double a[3] = {1, 2, 3}, b[3] = {4, -5, 6};
  EXPECT_EQ(DotProduct(a, b, 3), 4 - 10 + 18);
  EXPECT_EQ(SumOfSquares(a, 3), 14.0);
  EXPECT_EQ(DotProduct(a, b, 0), 0.0);
  // A negative count behaves like zero: nothing is read and the sum is 0.
  EXPECT_EQ(SumOfSquares(a, -1), 0.0);
  double out[3] = {9, 9, 9};
  SubtractVectors(out, a, b, 0);
  EXPECT_EQ(out[0], 9.0);
  SubtractVectors(out, a, b, 3);
  ExpectNear(out, {-3, 7, -3});

  double dst[8] = {};
  const double src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The count is in vectors, not doubles: 2 copies eight values here, and six in the Vec3 version
  // below.
  CopyVec4Array(dst, src, 2);
  EXPECT_EQ(dst[7], 8.0);
  double dst3[6] = {};
  CopyVec3Array(dst3, src, 2);
  EXPECT_EQ(dst3[5], 6.0);
  // The -1 is a marker that a copy of one element must leave alone.
  double one[2] = {0, -1};
  CopyDoubleArray(one, src, 1);
  EXPECT_EQ(one[0], 1.0);
  EXPECT_EQ(one[1], -1.0);
}

TEST(ArrayRoutines, NormalizeAndMinimum) {
  double zero[4] = {0, 0, 0, 0};
  // Dividing by a zero length would give NaN, so a zero quaternion has to stay zero.
  NormalizeQuaternion(zero);
  ExpectNear(zero, {0, 0, 0, 0});
  double two[4] = {2, 0, 0, 0};
  NormalizeQuaternion(two);
  ExpectNear(two, {1, 0, 0, 0});

  const double equal[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(IndexOfMinimum10(equal), 0);
  // The minimum -1 stands at 3 and 7; a tie goes to the lower index.
  const double twice[10] = {5, 4, 3, -1, 2, 2, 2, -1, 0, 9};
  EXPECT_EQ(IndexOfMinimum10(twice), 3);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Comparisons with NaN are false, so index 1 must neither win nor hide the real minimum, 2 at
  // index 8.
  const double withNan[10] = {3, nan, 4, 5, 6, 7, 8, 9, 2, 10};
  EXPECT_EQ(IndexOfMinimum10(withNan), 8);
}

TEST(ArrayRoutines, MatricesAndRotation) {
  // A quarter turn about z. With a last argument of 1 it takes x to y; with 0 the inverse turn is
  // applied and x goes to -y.
  const double q[4] = {std::cos(std::numbers::pi / 4), 0, 0, std::sin(std::numbers::pi / 4)};
  const double x[3] = {1, 0, 0};
  double out[3];
  RotateVectorByQuaternion(out, x, q, 1);
  ExpectNear(out, {0, 1, 0});
  RotateVectorByQuaternion(out, x, q, 0);
  ExpectNear(out, {0, -1, 0});

  const double g[4] = {0.4, -0.3, 0.8, 0.2};
  double m[9], mt[9];
  QuaternionToMatrix(g, m);
  QuaternionToMatrixTransposed(g, mt);
  // With these numbers the element is 2 * (-0.24 + 0.08) = -0.32. It pins which of the two
  // matrices is the transposed one, which the loop below could not tell.
  EXPECT_DOUBLE_EQ(mt[1], 2 * (g[1] * g[2] + g[0] * g[3]));
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(m[3 * r + c], mt[3 * c + r]);
  }
}

TEST(ArrayRoutines, EulerRoundTripsInZyx) {
  const double angles[3] = {0.1, 0.2, 0.3};
  double q[4];
  EulerToQuaternion(q, angles);
  // The angles come in as x, y, z in radians. The product is qz qy qx, so a vector is turned about
  // x first; the half angles are 0.05, 0.1 and 0.15.
  const Quat reference = Multiply(Multiply(Quat{std::cos(0.15), 0, 0, std::sin(0.15)},
                                           Quat{std::cos(0.1), 0, std::sin(0.1), 0}),
                                  Quat{std::cos(0.05), std::sin(0.05), 0, 0});
  ExpectNear(q, {reference.w, reference.x, reference.y, reference.z});
  // Written out from the half-angle cosines and sines, to the last bit.
  const double cx = std::cos(0.05), sx = std::sin(0.05), cy = std::cos(0.1), sy = std::sin(0.1),
               cz = std::cos(0.15), sz = std::sin(0.15);
  EXPECT_EQ(q[0], cx * cy * cz + sx * sy * sz);
  EXPECT_EQ(q[1], sx * cy * cz - cx * sy * sz);
  EXPECT_EQ(q[2], cx * sy * cz + sx * cy * sz);
  EXPECT_EQ(q[3], cx * cy * sz - sx * sy * cz);

  double out[3];
  EXPECT_EQ(QuaternionToEulerZyxDeg(q, out), 1);
  // The angles come out as z, y, x in degrees, the reverse of the input order: 0.3 rad, about
  // 17.19 degrees, is first.
  ExpectNear(out, {0.3 * kDeg, 0.2 * kDeg, 0.1 * kDeg}, 1e-10);
  double doubled[4] = {2 * q[0], 2 * q[1], 2 * q[2], 2 * q[3]};
  QuaternionToEulerZyxDeg(doubled, out);
  ExpectNear(out, {0.3 * kDeg, 0.2 * kDeg, 0.1 * kDeg}, 1e-10);
  // The argument had length 2 and was normalised in place.
  EXPECT_NEAR(SumOfSquares(doubled, 4), 1.0, kTol);

  double same1[4] = {q[0], q[1], q[2], q[3]}, same2[4] = {q[0], q[1], q[2], q[3]};
  EXPECT_EQ(RelativeRotationToEulerZyxDeg(same1, same2, out), 1);
  ExpectNear(out, {0, 0, 0}, 1e-10);
  // From the identity to q: the angles of q itself.
  double identity[4] = {1, 0, 0, 0}, target[4] = {q[0], q[1], q[2], q[3]};
  RelativeRotationToEulerZyxDeg(identity, target, out);
  ExpectNear(out, {0.3 * kDeg, 0.2 * kDeg, 0.1 * kDeg}, 1e-10);
}

TEST(ArrayRoutines, DirectionToQuaternionAimsTheXAxis) {
  const double up[3] = {0, 0, 1};
  double q[4], u[3], r[4];
  DirectionToQuaternion(up, q, u, r);
  ExpectNear(u, {1, 0, 0});
  const double x[3] = {1, 0, 0};
  double aimed[3];
  RotateVectorByQuaternion(aimed, x, q, 1);
  ExpectNear(aimed, {0, 0, 1});
  EXPECT_NEAR(r[2], 0.0, kTol);  // a pure turn about x
  EXPECT_NEAR(r[3], 0.0, kTol);

  const double slanted[3] = {1, 2, -0.5};
  DirectionToQuaternion(slanted, q, u, r);
  EXPECT_NEAR(DotProduct(u, slanted, 3), 0.0, kTol);
  RotateVectorByQuaternion(aimed, x, q, 1);
  // The squared length is 1 + 4 + 0.25 = 5.25, so n is about 2.291 and the aimed axis is the
  // direction divided by it.
  const double n = std::sqrt(SumOfSquares(slanted, 3));
  ExpectNear(aimed, {1 / n, 2 / n, -0.5 / n});

  // A bone of zero length gives finite, neutral values.
  const double none[3] = {0, 0, 0};
  DirectionToQuaternion(none, q, u, r);
  for (double v : q) EXPECT_TRUE(std::isfinite(v));
  for (double v : u) EXPECT_TRUE(std::isfinite(v));
}

TEST(ArrayRoutines, SegmentQuaternionFromPointsFollowsTheSegment) {
  const double reference[3] = {0, 0, -0.4};  // a shin pointing down
  double qa[4], qb[4], v[3];
  // Must run before the rebuild below, which takes the qa and qb found here for the reference
  // direction.
  DirectionToQuaternion(reference, qa, v, qb);
  // The segment now points forward and down; rebuild its orientation.
  const double knee[3] = {0, 0, 0.5}, ankle[3] = {0.3, 0, 0.1};
  // q and -q are the same rotation, so the routine has to choose a sign; following the incoming
  // one avoids a jump between frames.
  double q[4] = {-1, 0, 0, 0};  // incoming orientation in the far hemisphere
  SegmentQuaternionFromPoints(ankle, knee, v, q, qa, qb);
  EXPECT_GE(q[0] * -1.0, 0.0);  // stays in the incoming hemisphere
  const double bone[3] = {0, 0, -0.4};
  double turned[3];
  RotateVectorByQuaternion(turned, bone, q, 1);
  const double d[3] = {0.3, 0, -0.4};
  // d has length 0.5 but the bone only 0.4. A rotation keeps length, so the expected vector is d *
  // 0.8 = (0.24, 0, -0.32).
  ExpectNear(turned, {d[0] * 0.8, d[1], d[2] * 0.8}, 1e-9);

  // Coinciding points leave the orientation as it was.
  double kept[4] = {0.5, 0.5, 0.5, 0.5};
  SegmentQuaternionFromPoints(knee, knee, v, kept, qa, qb);
  ExpectNear(kept, {0.5, 0.5, 0.5, 0.5});
}

TEST(ArrayRoutines, RotateTowardsLimitsTheStep) {
  const double a[4] = {1, 0, 0, 0}, b[4] = {1, 0, 0, 0};
  double still[4] = {1, 0, 0, 0};
  RotateTowards(a, b, a, still, 0.1);
  ExpectNear(still, {1, 0, 0, 0});

  // c did not move, so q may leave b by at most maxAngle.
  const double angle = 0.8;
  double q[4] = {std::cos(angle / 2), std::sin(angle / 2), 0, 0};
  RotateTowards(a, b, a, q, 0.1);
  const double cosine = q[0] * b[0] + q[1] * b[1] + q[2] * b[2] + q[3] * b[3];
  // The limit applies to the angle between the quaternions, which is half the turn in space: q
  // starts 0.4 away from b, and 0.1 here means a turn of 0.2 rad. Dividing by the length keeps the
  // check independent of q being unit.
  EXPECT_NEAR(std::acos(cosine / std::sqrt(SumOfSquares(q, 4))), 0.1, 1e-9);

  // c moved with q: nothing is limited.
  double free[4] = {std::cos(angle / 2), std::sin(angle / 2), 0, 0};
  // c is as far from a as q is from b, so the step is fully explained by that motion and q must
  // pass through unchanged.
  const double c[4] = {std::cos(angle / 2), std::sin(angle / 2), 0, 0};
  RotateTowards(a, b, c, free, 0.1);
  ExpectNear(free, {std::cos(angle / 2), std::sin(angle / 2), 0, 0});
}

}  // namespace
}  // namespace KSVodoRoviv
