#include <gtest/gtest.h>

#include <cmath>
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
const double kHalfSqrt2 = std::sqrt(0.5);

MatFunc Row4(double w, double x, double y, double z) {
  return MatFunc(std::vector<double>{w, x, y, z}, 1, 4);
}
MatFunc Row3(double x, double y, double z) { return MatFunc(std::vector<double>{x, y, z}, 1, 3); }

void ExpectNear(const MatFunc& m, const std::vector<double>& expected, double tol = kTol) {
  ASSERT_EQ(m.data.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(m.data[i], expected[i], tol) << "element " << i;
}

TEST(MatFuncCbn, RotationMatrixOfAQuaternionNotNormalised) {
  ExpectNear(Row4(1, 0, 0, 0).Cbn(), {1, 0, 0, 0, 1, 0, 0, 0, 1});
  ExpectNear(Row4(kHalfSqrt2, 0, 0, kHalfSqrt2).Cbn(), {0, -1, 0, 1, 0, 0, 0, 0, 1});
  ExpectNear(Row4(2, 0, 0, 0).Cbn(), {4, 0, 0, 0, 4, 0, 0, 0, 4});
  // Any shape with four elements will do.
  ExpectNear(MatFunc(std::vector<double>{kHalfSqrt2, 0, 0, kHalfSqrt2}, 2, 2).Cbn(),
             {0, -1, 0, 1, 0, 0, 0, 0, 1});
  MatFunc r;
  EXPECT_EQ(CapturedLines([&] { r = Row3(1, 0, 0).Cbn(); }),
            Gbk({"Error(MatFunc Cbn): 四元数向量长度不等于4"}));
  ExpectNear(r, std::vector<double>(9, 0.0));
}

TEST(MatFuncProductMatrices, MatchTheHamiltonProduct) {
  const Quat q{0.3, -0.5, 0.7, 0.2}, p{-0.4, 0.1, 0.9, -0.6};
  const MatFunc column = MatFunc(std::vector<double>{p.w, p.x, p.y, p.z}, 4, 1);
  const Quat qp = Multiply(q, p), pq = Multiply(p, q);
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

// The composition as tabled by sign, independent of the kernels: w, x, y, z =
// (CaCb)Cc +- (SaSb)Sc, (CbCc)Sa +- (CaSb)Sc, (CaCc)Sb +- (CbSa)Sc, (CaCb)Sc +- (CcSa)Sb.
struct SignedOrder {
  const char* order;
  double w, x, y, z;
};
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
    ExpectNear(Row3(X, Y, Z).SY(s.order),
               {ca * cb * cc + s.w * sa * sb * sc, cb * cc * sa + s.x * ca * sb * sc,
                ca * cc * sb + s.y * cb * sa * sc, ca * cb * sc + s.z * cc * sa * sb});
  }
  ExpectNear(Row3(std::numbers::pi / 2, 0, 0).SY("XYZ"), {kHalfSqrt2, kHalfSqrt2, 0, 0});
  ExpectNear(Row3(0, 0, std::numbers::pi / 2).SY("ZYX"), {kHalfSqrt2, 0, 0, kHalfSqrt2});
}

TEST(MatFuncEuler, AttitudeAngleInvertsSYInEveryOrderAndLayout) {
  for (const SignedOrder& s : kSigns) {
    SCOPED_TRACE(s.order);
    ExpectNear(Row3(0.3, -0.4, 1.2).SY(s.order).AttitudeAngle(s.order), {0.3, -0.4, 1.2});
    // Angles as 3 x n columns and quaternions as 4 x n columns read the same way.
    const MatFunc columns(std::vector<double>{0.3, -1.0, -0.4, 0.2, 1.2, 1.1}, 3, 2);
    const MatFunc q = columns.SY(s.order);
    ASSERT_EQ(q.rows, 2);
    ExpectNear(q.transpose().AttitudeAngle(s.order), {0.3, -0.4, 1.2, -1.0, 0.2, 1.1});
  }
}

TEST(MatFuncEuler, AttitudeAngleMatchesTheQuaternionFormulas) {
  const Quat q = Normalized(Quat{0.8, 0.3, -0.45, 0.25});
  const double w = q.w, x = q.x, y = q.y, z = q.z;
  const MatFunc zyx = Row4(w, x, y, z).AttitudeAngle("ZYX");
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
  const MatFunc angles = four.AttitudeAngle("ZYX");
  ASSERT_EQ(angles.rows, 4);
  EXPECT_NEAR(angles(1, 2), std::numbers::pi / 2, kTol);
  EXPECT_NEAR(std::abs(angles(2, 0)), std::numbers::pi, kTol);
}

TEST(MatFuncEuler, BadOrdersAndShapes) {
  MatFunc r;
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
  ExpectNear(q0.slerp(q1, 1.5), {kHalfSqrt2, 0, 0, kHalfSqrt2});
  ExpectNear(Row4(2, 0, 0, 0).slerp(q1, -1), {1, 0, 0, 0});
  const double c = std::cos(std::numbers::pi / 8), s = std::sin(std::numbers::pi / 8);
  ExpectNear(q0.slerp(q1, 0.5), {c, 0, 0, s});
  const MatFunc q = Row4(0.5, 0.5, -0.5, 0.5);
  for (double t : {0.0, 0.3, 1.0}) ExpectNear(q.slerp(q.negate(), t), {0.5, 0.5, -0.5, 0.5});
  // Nearly equal ends are blended linearly.
  ExpectNear(q0.slerp(Row4(1, 1e-4, 0, 0), 0.5), {1, 0.5e-4, 0, 0}, 1e-8);
}

TEST(MatFuncSlerp, ZeroQuaternionsStandForNoOrientation) {
  const MatFunc zero = Row4(0, 0, 0, 0);
  const MatFunc q = Row4(0, 0, 3, 4);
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
  ExpectNear(a.slerp(b, 0.5), {1, 0, 0, 0, 0, 1, 0, 0});
}

TEST(MatFuncSlerp, ClampedExtrapolates) {
  const MatFunc q0 = Row4(1, 0, 0, 0);
  const MatFunc q1 = Row4(std::cos(0.25), 0, 0, std::sin(0.25));  // a turn of 0.5 rad about z
  ExpectNear(q0.slerpClamped(q1, 2.0), {std::cos(0.5), 0, 0, std::sin(0.5)});
  ExpectNear(q0.slerpClamped(q1, -1.0), {std::cos(0.25), 0, 0, -std::sin(0.25)});
  ExpectNear(Row4(0, 3, 0, 4).slerpClamped(Row4(0, 3, 0, 4), 0.7), {0, 0.6, 0, 0.8});
}

TEST(MatFuncSlerp, MismatchedShapesReportThroughTheArithmetic) {
  MatFunc r;
  const auto lines = CapturedLines([&] { r = Row4(1, 0, 0, 0).slerp(MatFunc(1.0, 4, 1), 0.5); });
  EXPECT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), Gbk({"Error(MatFunc dot): 矩阵行列不匹配"})[0]);
  EXPECT_TRUE(r.empty);
}

}  // namespace
}  // namespace KSVodoRoviv
