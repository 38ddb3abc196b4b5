/*
 * Checks MatFunc arithmetic with small matrices whose results can be worked out by hand:
 * broadcasting, the matrix product, scalar operations, element-wise functions, reductions and the
 * inverse. Failures do not throw in these tests; they write a message and return a fallback, which
 * is an empty matrix, zeros or 0.0. CapturedLines collects what a lambda writes, Gbk prepares the
 * expected texts, and the fallback is then checked on the variable the lambda assigned.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "math/console_capture.h"
#include "math/mat_func.h"

namespace KSVodoRoviv {
namespace {

using testing::CapturedLines;
using testing::Gbk;

// Values are given row by row: the first cols of them form row 0.
MatFunc M(std::vector<double> v, int rows, int cols) { return MatFunc(std::move(v), rows, cols); }

TEST(MatFuncBroadcast, ColumnsAndRowsSpreadWithTheFirstOperandOnTheLeft) {
  const MatFunc a = M({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 4, 3);
  const MatFunc column = M({1, 2, 3, 4}, 4, 1);
  // Row 1 is 4, 5, 6 less the column's second element 2, giving 2, 3, 4. The reversed subtraction
  // below must flip the signs, so broadcasting may not swap its operands even when the smaller one
  // stands on the left.
  EXPECT_EQ((a - column).data, (std::vector<double>{0, 1, 2, 2, 3, 4, 4, 5, 6, 6, 7, 8}));
  EXPECT_EQ((column - a).data,
            (std::vector<double>{0, -1, -2, -2, -3, -4, -4, -5, -6, -6, -7, -8}));

  const MatFunc rows = M({1, 2, 4, 8, 16, 32}, 2, 3);
  const MatFunc u = M({1, 2, 4}, 1, 3);
  // Powers of two divide without rounding, so exact comparison is sound: 8 / 1, 16 / 2 and 32 / 4
  // all give 8, and the swapped division gives 1 / 8 = 0.125.
  EXPECT_EQ((rows / u).data, (std::vector<double>{1, 1, 1, 8, 8, 8}));
  EXPECT_EQ((u / rows).data, (std::vector<double>{1, 1, 1, 0.125, 0.125, 0.125}));
  EXPECT_EQ(rows.dot(u).data, (std::vector<double>{1, 4, 16, 8, 32, 128}));
  // Here ^ is an element-wise power, 2^3 = 8 and 3^2 = 9. C++ gives it lower precedence than + and
  // ==, so mixed expressions need parentheses.
  EXPECT_EQ((M({2, 3}, 1, 2) ^ M({3, 2}, 1, 2)).data, (std::vector<double>{8, 9}));

  const MatFunc one = M({10}, 1, 1);
  EXPECT_EQ((one + M({1, 2, 3}, 3, 1)).data, (std::vector<double>{11, 12, 13}));
}

struct Mismatch {
  int aRows, aCols, bRows, bCols;
  const char* message;
};

TEST(MatFuncBroadcast, ShapesThatDoNotPairGiveTheirMessageAndAnEmptyResult) {
  // The message depends on which dimension agrees. With equal rows, 3 columns against 2 is a
  // column mismatch; with equal columns it is a row mismatch. A 1 x 1 spreads over a 3 x 1 above,
  // but against 3 x 2 neither dimension agrees and the third message comes out.
  const Mismatch cases[] = {
      {2, 3, 2, 2, "Error(MatFunc +): 矩阵列不匹配"},
      {3, 2, 2, 2, "Error(MatFunc +): 矩阵行不匹配"},
      {1, 1, 3, 2, "Error(MatFunc +): 矩阵行列不匹配"},
  };
  for (const Mismatch& c : cases) {
    MatFunc r;
    const auto lines =
        CapturedLines([&] { r = MatFunc(1.0, c.aRows, c.aCols) + MatFunc(1.0, c.bRows, c.bCols); });
    EXPECT_EQ(lines, Gbk({c.message}));
    EXPECT_TRUE(r.empty);
  }
  // Each operation names itself.
  const MatFunc a(1.0, 2, 3), b(1.0, 2, 2);
  EXPECT_EQ(CapturedLines([&] { (void)a.dot(b); }), Gbk({"Error(MatFunc dot): 矩阵列不匹配"}));
  EXPECT_EQ(CapturedLines([&] { (void)(a - b); }), Gbk({"Error(MatFunc -): 矩阵列不匹配"}));
  EXPECT_EQ(CapturedLines([&] { (void)(a / b); }), Gbk({"Error(MatFunc /): 矩阵列不匹配"}));
  EXPECT_EQ(CapturedLines([&] { (void)(a ^ b); }), Gbk({"Error(MatFunc ^): 矩阵列不匹配"}));
  // Two matrices without elements reach the constructor.
  EXPECT_EQ(CapturedLines([] { EXPECT_TRUE(MatFunc().dot(MatFunc()).empty); }),
            Gbk({"Error(MatFunc()): 矩阵行列输入异常"}));
}

TEST(MatFuncProduct, MultipliesAndRefusesMismatchedDimensions) {
  const MatFunc a = M({1, 2, 3, 4, 5, 6}, 2, 3);
  const MatFunc b = M({7, 8, 9, 10, 11, 12}, 3, 2);
  const MatFunc p = a * b;
  EXPECT_EQ(p.rows, 2);
  EXPECT_EQ(p.cols, 2);
  // The first entry is 1 * 7 + 2 * 9 + 3 * 11 = 58. Below, a * a fails because 3 columns meet 2
  // rows.
  EXPECT_EQ(p.data, (std::vector<double>{58, 64, 139, 154}));
  MatFunc bad;
  EXPECT_EQ(CapturedLines([&] { bad = a * a; }), Gbk({"Error(MatFunc *): 矩阵维度异常"}));
  EXPECT_TRUE(bad.empty);
}

TEST(MatFuncScalar, KeepsTheShapeAndNegatesToPositiveZero) {
  const MatFunc a = M({0, 1, -2}, 3, 1);
  EXPECT_EQ((a + 1.0).data, (std::vector<double>{1, 2, -1}));
  EXPECT_EQ((1.0 - a).data, (std::vector<double>{1, 0, 3}));
  EXPECT_EQ((a - 1.0).data, (std::vector<double>{-1, 0, -3}));
  EXPECT_EQ((2 * a).data, (std::vector<double>{0, 2, -4}));
  EXPECT_EQ((a * 0.5).data, (std::vector<double>{0, 0.5, -1}));
  EXPECT_EQ((a / 2.0).data, (std::vector<double>{0, 0.5, -1}));
  EXPECT_EQ(a.square().data, (std::vector<double>{0, 1, 4}));
  const MatFunc n = a.negate();
  // Negating 0.0 with a unary minus would give -0.0, which compares equal to 0.0, so only the sign
  // bit shows the difference.
  EXPECT_FALSE(std::signbit(n[0]));
  EXPECT_EQ(n[2], 2.0);
  // With no rows the matrix is empty yet keeps its 3 columns, and scaling must carry that shape
  // along.
  const MatFunc failed(0.0, 0, 3);
  const MatFunc scaled = failed * 2.0;
  EXPECT_TRUE(scaled.empty);
  EXPECT_EQ(scaled.cols, 3);
}

TEST(MatFuncFunctions, ElementWiseAndTheirEmptyMessages) {
  const MatFunc a = M({1.5, -2, 0.5}, 1, 3);
  const MatFunc s = MatFunc::Asin(a);
  // Asin limits its argument to [-1, 1]: 1.5 counts as 1 and -2 as -1, where std::asin would
  // return NaN.
  EXPECT_DOUBLE_EQ(s[0], std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(s[1], -std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(s[2], std::asin(0.5));
  EXPECT_DOUBLE_EQ(MatFunc::Sin(a)[2], std::sin(0.5));
  EXPECT_DOUBLE_EQ(MatFunc::Cos(a)[1], std::cos(-2.0));
  EXPECT_DOUBLE_EQ(MatFunc::Atan2(M({1, -1}, 1, 2), M({0, -1}, 1, 2))[1], std::atan2(-1.0, -1.0));

  const auto lines = CapturedLines([&] { (void)MatFunc::Sin(MatFunc()); });
  // The first line comes from constructing the empty result, the second from Sin itself, which is
  // why the Cos check looks at index 1.
  EXPECT_EQ(lines, Gbk({"Error(MatFunc()): 矩阵行列输入异常", "Error(MatFunc Sin): 矩阵为空"}));
  EXPECT_EQ(CapturedLines([&] { (void)MatFunc::Cos(MatFunc()); })[1],
            Gbk({"Error(MatFunc Cos): 矩阵为空"})[0]);
}

TEST(MatFuncReductions, SumsExtremesAndNorms) {
  const MatFunc a = M({3, 1, 1, -4, 2, 8}, 2, 3);
  // Dimension 0 adds down the columns, 3 - 4 = -1, and dimension 1 along the rows, 3 + 1 + 1 = 5.
  // Module follows the same convention.
  EXPECT_EQ(a.sum(0).data, (std::vector<double>{-1, 3, 9}));
  EXPECT_EQ(a.sum(1).data, (std::vector<double>{5, 6}));
  EXPECT_EQ(a.Max(), 8.0);
  EXPECT_EQ(a.Min(), -4.0);
  EXPECT_EQ(a.colMin().data, (std::vector<double>{-4, 1, 1}));
  // argMin returns row and column, and the first of equal minima wins: the 1 at column 1, not the
  // one at column 2.
  EXPECT_EQ(M({3, 1, 1}, 1, 3).argMin().data, (std::vector<double>{0, 1}));
  EXPECT_EQ(a.argMin().data, (std::vector<double>{1, 0}));
  EXPECT_DOUBLE_EQ(M({3, 4}, 1, 2).Module(), 5.0);
  EXPECT_EQ(M({3, 4, 0, 5}, 2, 2).Module(0).data, (std::vector<double>{3, std::sqrt(41.0)}));
  EXPECT_EQ(M({3, 4, 0, 5}, 2, 2).Module(1).data, (std::vector<double>{5, 5}));
  EXPECT_EQ(a.inner(a), 9 + 1 + 1 + 16 + 4 + 64);
}

TEST(MatFuncReductions, BadInputWritesItsMessagesAndFallsBack) {
  const MatFunc a(1.0, 2, 2);
  MatFunc r;
  EXPECT_EQ(CapturedLines([&] { r = a.sum(2); }), Gbk({"Error(MatFunc sum): 维度输入不匹配"}));
  EXPECT_TRUE(r.empty);
  // One bad dimension gives three messages because Module builds on sum: sum refuses, an empty
  // matrix is constructed, and the square root then finds nothing to work on.
  EXPECT_EQ(CapturedLines([&] { r = a.Module(2); }),
            Gbk({"Error(MatFunc sum): 维度输入不匹配", "Error(MatFunc()): 矩阵行列输入异常",
                 "Error(MatFunc Sqrt): 矩阵为空"}));
  EXPECT_TRUE(r.empty);

  const MatFunc none;
  // Starts away from 0.0 so that the value after Max proves to be the fallback.
  double v = 1.0;
  EXPECT_EQ(CapturedLines([&] { v = none.Max(); }), Gbk({"Error(MatFunc Max): 矩阵为空"}));
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(CapturedLines([&] { v = none.Min(); }), Gbk({"Error(MatFunc Min): 矩阵为空"}));
  EXPECT_EQ(CapturedLines([&] { v = none.Module(); }), Gbk({"Error(MatFunc Module): 矩阵为空"}));
  EXPECT_EQ(CapturedLines([&] { r = none.argMin(); }), Gbk({"Error(MatFunc argMin): 矩阵为空"}));
  EXPECT_EQ(r.data, (std::vector<double>{0, 0}));
  // inner reports under the name dot.
  EXPECT_EQ(CapturedLines([&] { v = a.inner(MatFunc(1.0, 3, 3)); }),
            Gbk({"Error(MatFunc dot): 矩阵行列不匹配"}));
  EXPECT_EQ(v, 0.0);
}

// Comparisons with NaN are false, so a scan that starts from the first element and replaces it on
// a smaller or larger one passes over later NaNs. A NaN in first place is not covered by this
// rule.
TEST(MatFuncReductions, ExtremesSkipNaNAfterTheFirstElement) {
  const double nan = std::nan("");
  EXPECT_EQ(M({1, nan, -1}, 1, 3).Min(), -1.0);
  EXPECT_EQ(M({1, nan, 5}, 1, 3).Max(), 5.0);
}

TEST(MatFuncInverse, DeterminantAdjugateAndInverse) {
  // Along the first row: 2 * (6 - 2) + 1 * (1 - 3) = 6.
  EXPECT_DOUBLE_EQ(M({2, 0, 1, 1, 3, 2, 1, 1, 2}, 3, 3).det(), 6.0);
  const MatFunc inv = M({4, 7, 2, 6}, 2, 2).inverse();
  const std::vector<double> expected{0.6, -0.7, -0.2, 0.4};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(inv[i], expected[static_cast<size_t>(i)], 1e-15);
  EXPECT_EQ(M({1, 2, 3, 4}, 2, 2).adjoint().data, (std::vector<double>{4, -2, -3, 1}));

  constexpr const char* kSingular = "行列式为0 ，不能计算逆矩阵。";
  MatFunc r;
  EXPECT_EQ(CapturedLines([&] { r = M({1, 2, 2, 4}, 2, 2).inverse(); }), Gbk({kSingular}));
  EXPECT_TRUE(r.empty);
  // A matrix that is not square draws two messages: det refuses it, and inverse then stops as it
  // does for a zero determinant. adjoint reports just its own.
  EXPECT_EQ(CapturedLines([&] { r = MatFunc(1.0, 2, 3).inverse(); }),
            Gbk({"Error(MatFunc det): 矩阵不是方阵,行列式计算异常", kSingular}));
  EXPECT_EQ(CapturedLines([&] { r = MatFunc(1.0, 2, 3).adjoint(); }),
            Gbk({"Error(MatFunc adjoint): 矩阵不是方阵,伴随矩阵计算异常"}));
}

}  // namespace
}  // namespace KSVodoRoviv
