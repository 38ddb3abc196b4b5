/*
 * Checks the quaternion side of MatFunc: rotation and product matrices, Euler angles in six axis
 * orders, normalising and two interpolations. Quaternions are stored as w, x, y, z and angles as
 * X, Y, Z, whatever the rotation order. ExpectNear compares with known numbers within a tolerance,
 * while ExpectSameBits holds results against reference functions spelled out in plain matrix
 * arithmetic. kSigns drives the loops over the orders, and SY and AttitudeAngle are also run one
 * after the other to show that they undo each other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "math/console_capture.h"
#include "math/mat_func.h"
#include "math/quat.h"

namespace KSVodoRoviv {
namespace {

using testing::CapturedLines;
using testing::Gbk;

constexpr double kTol = 1e-12;
// Cosine and sine of 45 degrees, the half angle of a quarter turn.
const double kHalfSqrt2 = std::sqrt(0.5);

MatFunc Row4(double w, double x, double y, double z) {
  return MatFunc(std::vector<double>{w, x, y, z}, 1, 4);
}
MatFunc Row3(double x, double y, double z) { return MatFunc(std::vector<double>{x, y, z}, 1, 3); }

// Compares the flat data, not the shape, so tests that care about rows and columns check them
// separately. The fatal size check leaves this helper before the loop can index past the end, but
// the calling test goes on.
void ExpectNear(const MatFunc& m, const std::vector<double>& expected, double tol = kTol) {
  ASSERT_EQ(m.data.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(m.data[i], expected[i], tol) << "element " << i;
}

TEST(MatFuncCbn, RotationMatrixOfAQuaternionNotNormalised) {
  ExpectNear(Row4(1, 0, 0, 0).Cbn(), {1, 0, 0, 0, 1, 0, 0, 0, 1});
  ExpectNear(Row4(kHalfSqrt2, 0, 0, kHalfSqrt2).Cbn(), {0, -1, 0, 1, 0, 0, 0, 0, 1});
  // The entries are quadratic in the components, so doubling the quaternion multiplies the matrix
  // by 4. Callers who want a pure rotation must normalise first.
  ExpectNear(Row4(2, 0, 0, 0).Cbn(), {4, 0, 0, 0, 4, 0, 0, 0, 4});
  // Any shape with four elements will do.
  ExpectNear(MatFunc(std::vector<double>{kHalfSqrt2, 0, 0, kHalfSqrt2}, 2, 2).Cbn(),
             {0, -1, 0, 1, 0, 0, 0, 0, 1});
  MatFunc r;
  EXPECT_EQ(CapturedLines([&] { r = Row3(1, 0, 0).Cbn(); }),
            Gbk({"Error(MatFunc Cbn): 四元数向量长度不等于4"}));
  // A wrong length still yields a 3 x 3 matrix, filled with zeros, instead of an empty one.
  ExpectNear(r, std::vector<double>(9, 0.0));
}

TEST(MatFuncProductMatrices, MatchTheHamiltonProduct) {
  const Quat q{0.3, -0.5, 0.7, 0.2}, p{-0.4, 0.1, 0.9, -0.6};
  const MatFunc column = MatFunc(std::vector<double>{p.w, p.x, p.y, p.z}, 4, 1);
  const Quat qp = Multiply(q, p), pq = Multiply(p, q);
  // Argument 2 builds the matrix of q as the left factor, so it gives q p; argument 1 builds q as
  // the right factor and gives p q. The product does not commute, so mixing them up changes the
  // result.
  ExpectNear(Row4(q.w, q.x, q.y, q.z).w_matrix_function(2) * column, {qp.w, qp.x, qp.y, qp.z});
  ExpectNear(Row4(q.w, q.x, q.y, q.z).w_matrix_function(1) * column, {pq.w, pq.x, pq.y, pq.z});
  // Rows as written out: left-product row 1 is (x, w, -z, y), right-product row 1 (x, w, z, -y).
  const MatFunc left = Row4(1, 2, 3, 4).w_matrix_function(2);
  ExpectNear(left.getrow(1), {2, 1, -4, 3});
  ExpectNear(Row4(1, 2, 3, 4).w_matrix_function(1).getrow(1), {2, 1, 4, -3});
  MatFunc r;
  EXPECT_EQ(CapturedLines([&] { r = Row3(1, 2, 3).w_matrix_function(1); }),
            Gbk({"Error(MatFunc w_matrix_function): 四元数向量长度异常"}));
  ExpectNear(r, std::vector<double>(16, 0.0));
}

TEST(MatFuncProductMatrices, SignsChangeByExactNegationEvenOnZeros) {
  // Zero components of both signs: each entry is the component or its exact
  // negation, so the sign of every zero is fixed by the table (and shows in
  // anything printed from it).
  const double w = 0.5, x = 0.0, y = -0.0, z = 0.25;
  const double left[16] = {w, -x, -y, -z, x, w, -z, y, y, z, w, -x, z, -y, x, w};
  const double right[16] = {w, -x, -y, -z, x, w, z, -y, y, -z, w, x, z, y, -x, w};
  const MatFunc q = Row4(w, x, y, z);
  const MatFunc l = q.w_matrix_function(2), rr = q.w_matrix_function(1);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(l[i], left[i]) << i;
    // 0.0 equals -0.0, so the value check alone would accept an entry computed as 0.0 - x, which
    // gives +0.0 for x = 0.0 where the table has -0.0.
    EXPECT_EQ(std::signbit(l[i]), std::signbit(left[i])) << i;
    EXPECT_EQ(rr[i], right[i]) << i;
    EXPECT_EQ(std::signbit(rr[i]), std::signbit(right[i])) << i;
  }
}

// The composition as tabled by sign, independent of the kernels: w, x, y, z =
// (CaCb)Cc +- (SaSb)Sc, (CbCc)Sa +- (CaSb)Sc, (CaCc)Sb +- (CbSa)Sc, (CaCb)Sc +- (CcSa)Sb.
struct SignedOrder {
  const char* order;
  double w, x, y, z;
};
// An order's name reads as the quaternion product from left to right: ZYX is qz qy qx, whose w is
// CaCbCc + SaSbSc. Reversing a name flips all four signs, as ZYX (+ - + -) and XYZ (- + - +) show.
constexpr SignedOrder kSigns[] = {
    {"ZYX", +1, -1, +1, -1}, {"ZXY", -1, -1, +1, +1}, {"YZX", -1, +1, +1, -1},
    {"YXZ", +1, +1, -1, -1}, {"XYZ", -1, +1, -1, +1}, {"XZY", +1, -1, -1, +1},
};

TEST(MatFuncEuler, SYFollowsTheSignTableInEveryOrder) {
  const double X = 0.3, Y = -0.4, Z = 1.2;
  const double ca = std::cos(X / 2), sa = std::sin(X / 2), cb = std::cos(Y / 2),
               sb = std::sin(Y / 2), cc = std::cos(Z / 2), sc = std::sin(Z / 2);
  for (const SignedOrder& s : kSigns) {
    SCOPED_TRACE(s.order);
    // The input columns stay X, Y, Z for each order; the order changes nothing but the signs of
    // the second terms.
    ExpectNear(Row3(X, Y, Z).SY(s.order),
               {ca * cb * cc + s.w * sa * sb * sc, cb * cc * sa + s.x * ca * sb * sc,
                ca * cc * sb + s.y * cb * sa * sc, ca * cb * sc + s.z * cc * sa * sb});
  }
  ExpectNear(Row3(std::numbers::pi / 2, 0, 0).SY("XYZ"), {kHalfSqrt2, kHalfSqrt2, 0, 0});
  ExpectNear(Row3(0, 0, std::numbers::pi / 2).SY("ZYX"), {kHalfSqrt2, 0, 0, kHalfSqrt2});
}

// SY and AttitudeAngle as the matrix arithmetic spells them out, column by
// column, element-wise: the reference for a bit-for-bit comparison.
MatFunc ReferenceSY(const MatFunc& angles, const SignedOrder& s) {
  const MatFunc a = angles.getcol(0) * 0.5, b = angles.getcol(1) * 0.5, c = angles.getcol(2) * 0.5;
  const MatFunc ca = MatFunc::Cos(a), sa = MatFunc::Sin(a), cb = MatFunc::Cos(b),
                sb = MatFunc::Sin(b), cc = MatFunc::Cos(c), sc = MatFunc::Sin(c);
  const auto pm = [](const MatFunc& u, double sign, const MatFunc& v) {
    return sign > 0 ? u + v : u - v;
  };
  MatFunc q(angles.rows, 4);
  q.setcol(pm(ca.dot(cb).dot(cc), s.w, sa.dot(sb).dot(sc)), 0);
  q.setcol(pm(cb.dot(cc).dot(sa), s.x, ca.dot(sb).dot(sc)), 1);
  q.setcol(pm(ca.dot(cc).dot(sb), s.y, cb.dot(sa).dot(sc)), 2);
  q.setcol(pm(ca.dot(cb).dot(sc), s.z, cc.dot(sa).dot(sb)), 3);
  return q;
}

// Reads one quaternion per row and returns X, Y, Z angles per row. The angle about the middle axis
// of the order comes from asin and the outer two from atan2, so ZXY has its asin in e0, ZYX in e1
// and YZX in e2.
MatFunc ReferenceAttitude(const MatFunc& quats, const std::string& order) {
  const MatFunc qn = quats.normalize();
  const MatFunc w = qn.getcol(0), x = qn.getcol(1), y = qn.getcol(2), z = qn.getcol(3);
  // Adding a number to itself doubles it without rounding, so the factor 2 costs no precision.
  // Whether it is applied before or after a sum still belongs to the formula being matched.
  const auto twice = [](const MatFunc& u) { return u + u; };
  const auto prod2 = [&](const MatFunc& u, const MatFunc& v) { return twice(u.dot(v)); };
  const auto atan2 = MatFunc::Atan2;
  const auto asin = MatFunc::Asin;
  MatFunc e0, e1, e2;
  if (order == "ZYX") {
    // This order subtracts from 1, while the other branches compute 2ww + 2zz - 1 or the like. On
    // a unit quaternion both are the same number, but they round differently, so they cannot be
    // exchanged here.
    e0 = atan2(twice(y.dot(z) + w.dot(x)), 1.0 - twice(x.dot(x) + y.dot(y)));
    e1 = asin((x.dot(z) - w.dot(y)) * -2.0);
    e2 = atan2(twice(x.dot(y) + w.dot(z)), 1.0 - twice(y.dot(y) + z.dot(z)));
  } else if (order == "ZXY") {
    e0 = asin(prod2(w, x) + prod2(y, z));
    e1 = atan2(prod2(w, y) - prod2(x, z), (prod2(w, w) + prod2(z, z)) - 1.0);
    e2 = atan2(prod2(w, z) - prod2(x, y), (prod2(w, w) + prod2(y, y)) - 1.0);
  } else if (order == "XYZ") {
    e0 = atan2(prod2(w, x) - prod2(y, z), (prod2(w, w) + prod2(z, z)) - 1.0);
    e1 = asin(prod2(w, y) + prod2(x, z));
    e2 = atan2(prod2(w, z) - prod2(x, y), (prod2(w, w) + prod2(x, x)) - 1.0);
  } else if (order == "XZY") {
    e0 = atan2(prod2(w, x) + prod2(y, z), (prod2(w, w) + prod2(y, y)) - 1.0);
    e1 = atan2(prod2(w, y) + prod2(x, z), (prod2(w, w) + prod2(x, x)) - 1.0);
    e2 = asin(prod2(w, z) - prod2(x, y));
  } else if (order == "YZX") {
    e0 = atan2(prod2(w, x) - prod2(y, z), (prod2(w, w) + prod2(y, y)) - 1.0);
    e1 = atan2(prod2(w, y) - prod2(x, z), (prod2(w, w) + prod2(x, x)) - 1.0);
    e2 = asin(prod2(w, z) + prod2(x, y));
  } else {  // YXZ
    // This branch takes every remaining name, so order must be one of the six in kSigns.
    e0 = asin(prod2(w, x) - prod2(y, z));
    e1 = atan2(prod2(w, y) + prod2(x, z), (prod2(w, w) + prod2(z, z)) - 1.0);
    e2 = atan2(prod2(w, z) + prod2(x, y), (prod2(w, w) + prod2(y, y)) - 1.0);
  }
  MatFunc e(quats.rows, 3);
  e.setcol(e0, 0);
  e.setcol(e1, 1);
  e.setcol(e2, 2);
  return e;
}

// Comparing bytes tells 0.0 from -0.0 and accepts a NaN that has the same bits, neither of which
// == does. The shapes are checked first because the loop indexes both matrices by the expected
// count.
void ExpectSameBits(const MatFunc& actual, const MatFunc& expected) {
  ASSERT_EQ(actual.rows, expected.rows);
  ASSERT_EQ(actual.cols, expected.cols);
  for (int i = 0; i < expected.count; ++i) {
    EXPECT_EQ(std::memcmp(&actual.data[static_cast<size_t>(i)],
                          &expected.data[static_cast<size_t>(i)], sizeof(double)),
              0)
        << "element " << i << ": " << actual[i] << " against " << expected[i];
  }
}

TEST(MatFuncEuler, SYAndAttitudeAngleAreTheirFormulasBitForBit) {
  // The fixed seed makes a failing element come up again on the next run.
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> angle(-3.1, 3.1), component(-1.0, 1.0);
  // Flat lists, three numbers per angle row and four per quaternion row, which the divisions below
  // turn back into 200 and 207 rows.
  std::vector<double> angles, quats;
  for (int i = 0; i < 200; ++i) {
    for (int k = 0; k < 3; ++k) angles.push_back(angle(random));
    // Left unnormalised on purpose of coverage: AttitudeAngle normalises its input, and so does
    // the reference.
    for (int k = 0; k < 4; ++k) quats.push_back(component(random));
  }
  // Quarter turns about a single axis put every order's middle angle on or
  // next to a pole, where atan2 reads rounding residue.
  const double poles[][4] = {{1, 1, 0, 0},  {1, 0, 1, 0},  {1, 0, 0, 1},        {1, -1, 0, 0},
                             {1, 0, -1, 0}, {1, 0, 0, -1}, {0.5, 0.5, 0.5, 0.5}};
  for (const auto& q : poles) quats.insert(quats.end(), q, q + 4);
  const MatFunc angleRows(angles, static_cast<int>(angles.size() / 3), 3);
  const MatFunc quatRows(quats, static_cast<int>(quats.size() / 4), 4);
  for (const SignedOrder& s : kSigns) {
    SCOPED_TRACE(s.order);
    ExpectSameBits(angleRows.SY(s.order), ReferenceSY(angleRows, s));
    ExpectSameBits(quatRows.AttitudeAngle(s.order), ReferenceAttitude(quatRows, s.order));
  }
}

TEST(MatFuncEuler, PoleAnglesStillComposeTheRotation) {
  // At a pole the two outer angles are whatever atan2 makes of the residue
  // (here pi and pi for the quarter turn about the middle axis), but together
  // with the middle angle they still give the same rotation.
  const struct {
    const char* order;
    std::vector<double> q;
  } cases[] = {{"ZXY", {1, 1, 0, 0}}, {"YXZ", {1, 1, 0, 0}}, {"XYZ", {1, 0, 1, 0}},
               {"XZY", {1, 0, 0, 1}}, {"YZX", {1, 0, 0, 1}}, {"ZYX", {1, 0, 1, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    const MatFunc q = MatFunc(c.q, 1, 4).normalize();
    const MatFunc back = q.AttitudeAngle(c.order).SY(c.order);
    // q and -q are the same rotation, so the inner product of the two unit quaternions may be 1 or
    // -1.
    EXPECT_NEAR(std::abs(q.inner(back)), 1.0, 1e-12);
  }
  const MatFunc zxy = Row4(1, 1, 0, 0).AttitudeAngle("ZXY");
  // Near 1 asin is very steep: an argument short by about 2e-16 moves the angle by about 2e-8,
  // hence the wider tolerance.
  EXPECT_NEAR(zxy[0], std::numbers::pi / 2, 1e-7);
  // After normalising, 2ww comes out just below 1, so atan2 gets +0 and a tiny negative number and
  // returns pi. A residue of zero or above would give 0 instead.
  EXPECT_EQ(zxy[1], std::numbers::pi);
  EXPECT_EQ(zxy[2], std::numbers::pi);
}

TEST(MatFuncEuler, AttitudeAngleInvertsSYInEveryOrderAndLayout) {
  for (const SignedOrder& s : kSigns) {
    SCOPED_TRACE(s.order);
    // The round trip works because asin returns angles within a quarter turn either way. Each of
    // the three is the middle angle in some order, and all of them, 1.2 included, stay below pi /
    // 2.
    ExpectNear(Row3(0.3, -0.4, 1.2).SY(s.order).AttitudeAngle(s.order), {0.3, -0.4, 1.2});
    // Angles as 3 x n columns and quaternions as 4 x n columns read the same way.
    const MatFunc columns(std::vector<double>{0.3, -1.0, -0.4, 0.2, 1.2, 1.1}, 3, 2);
    const MatFunc q = columns.SY(s.order);
    // SY returns one quaternion per row even for column input, so the transpose is what produces
    // the 4 x 2 layout for the next check.
    ASSERT_EQ(q.rows, 2);
    ExpectNear(q.transpose().AttitudeAngle(s.order), {0.3, -0.4, 1.2, -1.0, 0.2, 1.1});
  }
}

TEST(MatFuncEuler, AttitudeAngleMatchesTheQuaternionFormulas) {
  const Quat q = Normalized(Quat{0.8, 0.3, -0.45, 0.25});
  const double w = q.w, x = q.x, y = q.y, z = q.z;
  const MatFunc zyx = Row4(w, x, y, z).AttitudeAngle("ZYX");
  // Plain scalar formulas, grouped differently from the reference function, so agreement is asked
  // within kTol and not bit for bit.
  ExpectNear(zyx, {std::atan2(2 * (y * z + w * x), 1 - 2 * (x * x + y * y)),
                   std::asin(-2 * (x * z - w * y)),
                   std::atan2(2 * (x * y + w * z), 1 - 2 * (y * y + z * z))});
  const MatFunc xzy = Row4(w, x, y, z).AttitudeAngle("XZY");
  ExpectNear(xzy, {std::atan2(2 * w * x + 2 * y * z, 2 * w * w + 2 * y * y - 1),
                   std::atan2(2 * w * y + 2 * x * z, 2 * w * w + 2 * x * x - 1),
                   std::asin(2 * w * z - 2 * x * y)});
  const MatFunc yxz = Row4(w, x, y, z).AttitudeAngle("YXZ");
  ExpectNear(yxz, {std::asin(2 * w * x - 2 * y * z),
                   std::atan2(2 * w * y + 2 * x * z, 2 * w * w + 2 * z * z - 1),
                   std::atan2(2 * w * z + 2 * x * y, 2 * w * w + 2 * y * y - 1)});
}

TEST(MatFuncEuler, NormalisesFirstAndReadsA4x4ByRows) {
  ExpectNear(Row4(2, 0, 0, 0).AttitudeAngle("ZYX"), {0, 0, 0});
  const MatFunc four(
      std::vector<double>{1, 0, 0, 0, kHalfSqrt2, 0, 0, kHalfSqrt2, 0, 1, 0, 0, 1, 0, 0, 0}, 4, 4);
  // A 4 x 4 could be read either way. By rows, row 1 is the quarter turn about z and row 2 a half
  // turn about x; by columns, the third quaternion would be all zeros.
  const MatFunc angles = four.AttitudeAngle("ZYX");
  ASSERT_EQ(angles.rows, 4);
  EXPECT_NEAR(angles(1, 2), std::numbers::pi / 2, kTol);
  // For a half turn the numerator of atan2 is zero and its sign decides between pi and -pi, so the
  // magnitude is compared.
  EXPECT_NEAR(std::abs(angles(2, 0)), std::numbers::pi, kTol);
}

TEST(MatFuncEuler, BadOrdersAndShapes) {
  MatFunc r;
  // Order names are case-sensitive. A bad order keeps the result's shape and fills it with zeros,
  // while a bad input shape gives an empty matrix.
  EXPECT_EQ(CapturedLines([&] { r = MatFunc(1.0, 2, 3).SY("zyx"); }),
            Gbk({"Error(MatFunc SY): 旋转顺序RotationOrder输入异常, 检测到异常顺序"}));
  EXPECT_EQ(r.rows, 2);
  EXPECT_EQ(r.cols, 4);
  ExpectNear(r, std::vector<double>(8, 0.0));
  EXPECT_EQ(CapturedLines([&] { r = MatFunc(1.0, 2, 2).SY("ZYX"); }),
            Gbk({"Error(MatFunc SY): 欧拉角矩阵维度异常"}));
  EXPECT_TRUE(r.empty);
  EXPECT_EQ(CapturedLines([&] { r = Row4(1, 0, 0, 0).AttitudeAngle("ZY"); }),
            Gbk({"Error(MatFunc AttitudeAngle): 旋转顺序RotationOrder输入异常, 检测到异常顺序"}));
  ExpectNear(r, {0, 0, 0});
  EXPECT_EQ(CapturedLines([&] { r = MatFunc(1.0, 2, 3).AttitudeAngle("ZYX"); }),
            Gbk({"Error(MatFunc AttitudeAngle): 四元数矩阵维度异常"}));
  EXPECT_TRUE(r.empty);
}

// A matrix with four columns is scaled row by row, one with four rows column by column, and the 1
// x 2 as a single vector of length 5. Zero quaternions stay zero where dividing by their length
// would give NaN.
TEST(MatFuncNormalize, PerQuaternionAndZeroStaysZero) {
  ExpectNear(MatFunc(std::vector<double>{2, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 4}, 3, 4).normalize(),
             {1, 0, 0, 0, 0, 0, 0, 0, 0, 0.6, 0, 0.8});
  ExpectNear(MatFunc(std::vector<double>{2, 0, 0, 0, 0, 3, 0, 4}, 4, 2).normalize(),
             {1, 0, 0, 0, 0, 0.6, 0, 0.8});
  ExpectNear(MatFunc(std::vector<double>{3, 4}, 1, 2).normalize(), {0.6, 0.8});
}

TEST(MatFuncSlerp, ClampsTTakesTheShorterArcAndNormalises) {
  const MatFunc q0 = Row4(1, 0, 0, 0);
  const MatFunc q1 = Row4(kHalfSqrt2, 0, 0, kHalfSqrt2);
  // A weight of 1.5 counts as 1 and gives the far end; -1 counts as 0 and gives the near end,
  // scaled to unit length.
  ExpectNear(q0.slerp(q1, 1.5), {kHalfSqrt2, 0, 0, kHalfSqrt2});
  ExpectNear(Row4(2, 0, 0, 0).slerp(q1, -1), {1, 0, 0, 0});
  const double c = std::cos(std::numbers::pi / 8), s = std::sin(std::numbers::pi / 8);
  ExpectNear(q0.slerp(q1, 0.5), {c, 0, 0, s});
  const MatFunc q = Row4(0.5, 0.5, -0.5, 0.5);
  // Negated components describe the same orientation. The inner product is -1, the second end is
  // flipped, and the result stays put for each t.
  for (double t : {0.0, 0.3, 1.0}) ExpectNear(q.slerp(q.negate(), t), {0.5, 0.5, -0.5, 0.5});
  // Nearly equal ends are blended linearly.
  ExpectNear(q0.slerp(Row4(1, 1e-4, 0, 0), 0.5), {1, 0.5e-4, 0, 0}, 1e-8);
}

// Both interpolations as the matrix arithmetic defines them.
MatFunc ReferenceSlerp(const MatFunc& q0, MatFunc q1, double t) {
  t = t < 0 ? 0 : std::min(1.0, t);
  double c = q0.inner(q1);
  if (c < 0) {
    c = -c;
    q1 = 0.0 - q1;
  }
  double k0 = 1 - t, k1 = t;
  // Close ends are blended linearly because sin(theta) would be nearly zero. Ends longer than unit
  // length can land here too: c = 1.41 makes 1 - c negative, so acos is not reached with a value
  // above 1.
  if (1 - c > 0.0001) {
    const double theta = std::acos(c), k = 1 / std::sin(theta);
    k0 = std::sin((1 - t) * theta) * k;
    k1 = std::sin(t * theta) * k;
  }
  return (k0 * q0 + k1 * q1).normalize();
}

// What is clamped here is the cosine handed to acos, not t, so weights outside 0 to 1 extrapolate.
// The linear case is chosen by the sine, unlike in ReferenceSlerp.
MatFunc ReferenceSlerpClamped(const MatFunc& q0, MatFunc q1, double t) {
  double c = q0.inner(q1);
  if (c < 0) {
    q1 = q1.negate();
    c = -c;
  }
  const double theta = std::acos(std::clamp(c, -1.0, 1.0)), s = std::sin(theta);
  const MatFunc sum = s < 0.0001
                          ? q0 * (1 - t) + q1 * t
                          : (q0 * std::sin((1 - t) * theta) + q1 * std::sin(t * theta)) * (1 / s);
  // Needs a sum that is not zero; quaternions of zero length are tested separately below.
  return sum / sum.Module();
}

TEST(MatFuncSlerp, SingleQuaternionsAreTheirMatrixArithmeticBitForBit) {
  std::mt19937_64 random(5);
  // Weights from -0.5 to 1.5 reach both clamped ends of slerp and the extrapolation of
  // slerpClamped.
  std::uniform_real_distribution<double> component(-1.0, 1.0), weight(-0.5, 1.5);
  for (int i = 0; i < 300; ++i) {
    const MatFunc q0 =
        Row4(component(random), component(random), component(random), component(random));
    const MatFunc q1 =
        Row4(component(random), component(random), component(random), component(random));
    const double t = weight(random);
    ExpectSameBits(q0.slerp(q1, t), ReferenceSlerp(q0, q1, t));
    ExpectSameBits(q0.slerpClamped(q1, t), ReferenceSlerpClamped(q0, q1, t));
  }
}

TEST(MatFuncSlerp, ZeroQuaternionsStandForNoOrientation) {
  const MatFunc zero = Row4(0, 0, 0, 0);
  const MatFunc q = Row4(0, 0, 3, 4);
  // With t = 0 the plain formula gives the second end the weight sin(0) = 0, so zero.slerp(q, 0)
  // would stay zero. The expected values show that a zero end has no say: the other end is
  // returned, normalised, at each t.
  for (double t : {0.0, 0.5, 1.0}) {
    ExpectNear(zero.slerp(zero, t), {0, 0, 0, 0});
    ExpectNear(zero.slerp(q, t), {0, 0, 0.6, 0.8});
    ExpectNear(q.slerp(zero, t), {0, 0, 0.6, 0.8});
    ExpectNear(zero.slerpClamped(q, t), {0, 0, 0.6, 0.8});
    ExpectNear(q.slerpClamped(zero, t), {0, 0, 0.6, 0.8});
    ExpectNear(zero.slerpClamped(zero, t), {0, 0, 0, 0});
  }
  // Per row when several quaternions are interpolated with one pair of weights.
  const MatFunc a(std::vector<double>{1, 0, 0, 0, 0, 0, 0, 0}, 2, 4);
  const MatFunc b(std::vector<double>{1, 0, 0, 0, 0, 2, 0, 0}, 2, 4);
  // Row 0 blends two identities. Row 1 starts from zero, so it becomes its other end, 0, 2, 0, 0,
  // scaled to unit length.
  ExpectNear(a.slerp(b, 0.5), {1, 0, 0, 0, 0, 1, 0, 0});
}

TEST(MatFuncSlerp, ClampedExtrapolates) {
  const MatFunc q0 = Row4(1, 0, 0, 0);
  const MatFunc q1 = Row4(std::cos(0.25), 0, 0, std::sin(0.25));  // a turn of 0.5 rad about z
  // The half angle 0.25 grows with t: t = 2 gives 0.5, and t = -1 gives -0.25, a turn the other
  // way.
  ExpectNear(q0.slerpClamped(q1, 2.0), {std::cos(0.5), 0, 0, std::sin(0.5)});
  ExpectNear(q0.slerpClamped(q1, -1.0), {std::cos(0.25), 0, 0, -std::sin(0.25)});
  // The inner product is 25, clamped to 1, so theta is 0 and the linear blend applies.
  ExpectNear(Row4(0, 3, 0, 4).slerpClamped(Row4(0, 3, 0, 4), 0.7), {0, 0.6, 0, 0.8});
}

// The shapes are not checked up front: the inner product is the first step to refuse them. Later
// steps may write more, so just the first line is compared.
TEST(MatFuncSlerp, MismatchedShapesReportThroughTheArithmetic) {
  MatFunc r;
  const auto lines = CapturedLines([&] { r = Row4(1, 0, 0, 0).slerp(MatFunc(1.0, 4, 1), 0.5); });
  EXPECT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), Gbk({"Error(MatFunc dot): 矩阵行列不匹配"})[0]);
  EXPECT_TRUE(r.empty);
}

}  // namespace
}  // namespace KSVodoRoviv
