/*
 * Checks how MatFunc stores its elements and how it turns down bad input, from construction
 * through copying and access to export. A refused call prints a line instead of throwing, so the
 * tests run it inside CapturedLines, which hands back the printed lines for comparison with the
 * expected text passed through Gbk. The matrix is declared outside the lambda and assigned inside
 * it, which keeps the result available once the output has been taken. What a refusal leaves
 * behind differs: constructors give an empty matrix, getters give zeros of the requested shape,
 * and setters and exports leave their target as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "math/console_capture.h"
#include "math/mat_func.h"

namespace KSVodoRoviv {
namespace {

using testing::CapturedLines;
using testing::Gbk;

constexpr const char* kShapeMessage = "Error(MatFunc()): 矩阵行列输入异常";
constexpr const char* kGetrowMessage = "Error(MatFunc getrow): 下标索引输入异常, 下标越界";

// Returns a copy, so it also works on a temporary matrix inside an EXPECT_EQ.
std::vector<double> Elements(const MatFunc& m) { return m.data; }

// Elements run row by row: (1, 0) is 4 and the linear index 5 is 6.
MatFunc TwoByThree() { return MatFunc(std::vector<double>{1, 2, 3, 4, 5, 6}, 2, 3); }

// A shape to be refused, with the count the matrix still reports afterwards, which need not be the
// true product.
struct BadShape {
  int rows, cols;
  int count;  // as stored
};

TEST(MatFuncConstruction, RefusesShapesWithoutElementsNegativeSidesAndOverflow) {
  // -2 x -3 has the positive product 6, so the signs of the sides must be checked, not just the
  // count. 70000 x 70000 is 4,900,000,000, too large for an int, and is stored as 0.
  const BadShape cases[] = {
      {0, 3, 0}, {3, 0, 0}, {-2, 3, -6}, {-2, -3, 6}, {70000, 70000, 0}, {0, 0, 0},
  };
  for (const BadShape& c : cases) {
    MatFunc m;
    const auto lines = CapturedLines([&] { m = MatFunc(0.0, c.rows, c.cols); });
    EXPECT_EQ(lines, Gbk({kShapeMessage})) << c.rows << " x " << c.cols;
    EXPECT_TRUE(m.empty);
    EXPECT_TRUE(m.data.empty());
    // A refused matrix keeps the sides it was asked for, so rows and cols do not tell whether
    // there are elements to read; empty does.
    EXPECT_EQ(m.rows, c.rows);
    EXPECT_EQ(m.cols, c.cols);
    EXPECT_EQ(m.count, c.count);
  }
}

TEST(MatFuncConstruction, RefusesAShortArrayButKeepsTheShape) {
  MatFunc m;
  // Five values cannot fill 2 x 3. A source that is too long is accepted instead, see
  // FillsEveryForm.
  const auto lines = CapturedLines([&] { m = MatFunc(std::vector<double>(5, 1.0), 2, 3); });
  EXPECT_EQ(lines, Gbk({kShapeMessage}));
  EXPECT_EQ(m.rows, 2);
  EXPECT_EQ(m.cols, 3);
  EXPECT_EQ(m.count, 6);
  EXPECT_TRUE(m.empty);
  EXPECT_TRUE(m.data.empty());
}

TEST(MatFuncConstruction, DefaultIsEmptyAndSilent) {
  const auto lines = CapturedLines([] {
    MatFunc m;
    EXPECT_TRUE(m.empty);
    EXPECT_EQ(m.count, 0);
  });
  EXPECT_TRUE(lines.empty());
}

TEST(MatFuncConstruction, FillsEveryForm) {
  const double flat[6] = {1, 2, 3, 4, 5, 6};
  const double triples[2][3] = {{1, 2, 3}, {4, 5, 6}};
  const double quads[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  const int ints[3] = {-1, 0, 7};

  EXPECT_EQ(Elements(MatFunc(2.5, 2, 2)), std::vector<double>(4, 2.5));
  // With two integers both are sides and the elements are zero; with three, as in the next line,
  // the first is the fill value.
  EXPECT_EQ(Elements(MatFunc(2, 3)), std::vector<double>(6, 0.0));
  EXPECT_EQ(Elements(MatFunc(7, 1, 2)), (std::vector<double>{7, 7}));
  EXPECT_EQ(Elements(MatFunc(flat, 3, 2)), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  // The seventh value is ignored.
  EXPECT_EQ(Elements(MatFunc(std::vector<double>{1, 2, 3, 4, 5, 6, 7}, 2, 3)),
            (std::vector<double>{1, 2, 3, 4, 5, 6}));

  // The row width comes from the array type, so the count passed is a number of rows: (1, 2) is
  // the sixth value.
  const MatFunc positions(triples, 2);
  EXPECT_EQ(positions.rows, 2);
  EXPECT_EQ(positions.cols, 3);
  EXPECT_EQ(positions(1, 2), 6.0);
  const MatFunc quats(quads, 2);
  EXPECT_EQ(quats.cols, 4);
  EXPECT_EQ(quats(1, 0), 5.0);

  // Takes the first three of the six values.
  const MatFunc column = MatFunc::Column(flat, 3);
  EXPECT_EQ(column.rows, 3);
  EXPECT_EQ(column.cols, 1);
  const MatFunc row = MatFunc::Row(flat, 3);
  EXPECT_EQ(row.rows, 1);
  EXPECT_EQ(row.cols, 3);
  EXPECT_EQ(Elements(row), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Elements(MatFunc::Column(ints, 3)), (std::vector<double>{-1, 0, 7}));
  EXPECT_EQ(MatFunc::Column(4.0, 2).rows, 2);
  EXPECT_EQ(MatFunc::Row(4.0, 2).cols, 2);
  EXPECT_EQ(Elements(MatFunc::Column(std::vector<double>{9, 8, 7}, 2)),
            (std::vector<double>{9, 8}));
  EXPECT_FALSE(MatFunc::Column(3).empty);
}

TEST(MatFuncConstruction, ANullSourceIsRefused) {
  MatFunc m;
  // The cast gives the null pointer the type of a flat double array, which selects that
  // constructor.
  const auto lines = CapturedLines([&] { m = MatFunc(static_cast<const double*>(nullptr), 2, 2); });
  EXPECT_EQ(lines, Gbk({kShapeMessage}));
  EXPECT_TRUE(m.empty);
  EXPECT_TRUE(m.data.empty());
}

TEST(MatFuncConstruction, Range) {
  // Both ends belong to the range.
  EXPECT_EQ(Elements(MatFunc::range(3, 5)), (std::vector<double>{3, 4, 5}));
  const MatFunc one = MatFunc::range(4, 4);
  EXPECT_EQ(one.rows, 1);
  EXPECT_EQ(Elements(one), std::vector<double>{4});
  MatFunc none;
  // 5 to 4 would hold 4 - 5 + 1 = 0 elements, so the shape line comes first and the range's own
  // line second.
  const auto lines = CapturedLines([&] { none = MatFunc::range(5, 4); });
  EXPECT_EQ(lines, Gbk({kShapeMessage, "Error(MatFunc range): 输入异常, 矩阵为空"}));
  EXPECT_TRUE(none.empty);
}

TEST(MatFuncCopy, CopiesAreDeepAndSelfAssignmentKeepsElements) {
  MatFunc a = TwoByThree();
  MatFunc b = a;
  b(0, 0) = 100.0;
  EXPECT_EQ(a(0, 0), 1.0);
  MatFunc c;
  c = a;
  c[5] = -1.0;
  EXPECT_EQ(a[5], 6.0);
  // Assigns the matrix to itself under a second name. An assignment that cleared its storage
  // before reading the source would lose the elements here.
  MatFunc& alias = a;
  a = alias;
  EXPECT_EQ(Elements(a), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(a.empty);
}

TEST(MatFuncAccess, NegativeLinearIndexCountsFromTheEnd) {
  MatFunc m = TwoByThree();
  // A negative index has the count added: -1 + 6 = 5 is the last element, -6 + 6 = 0 the first.
  EXPECT_EQ(m[-1], 6.0);
  EXPECT_EQ(m[-6], 1.0);
  EXPECT_EQ(m(1, 0), 4.0);
}

TEST(MatFuncAccess, RowsAndColumnsOutOfRangeGiveZerosAndTheirMessage) {
  const MatFunc m = TwoByThree();
  // Unlike the linear index, a row index of -1 does not count from the end. 2 is the first index
  // past the two rows.
  for (int i : {-1, 2}) {
    MatFunc row;
    const auto lines = CapturedLines([&] { row = m.getrow(i); });
    EXPECT_EQ(lines, Gbk({kGetrowMessage}));
    // The zero row is a full 1 x 3 matrix, so a caller cannot recognise the failure by empty.
    EXPECT_FALSE(row.empty);
    EXPECT_EQ(row.rows, 1);
    EXPECT_EQ(Elements(row), std::vector<double>(3, 0.0));
  }
  MatFunc col;
  auto lines = CapturedLines([&] { col = m.getcol(3); });
  EXPECT_EQ(lines, Gbk({"Error(MatFunc getcol): 下标索引输入异常, 下标越界"}));
  EXPECT_EQ(Elements(col), std::vector<double>(2, 0.0));
  EXPECT_EQ(Elements(m.getcol(1)), (std::vector<double>{2, 5}));
  EXPECT_EQ(Elements(m.getrow(1)), (std::vector<double>{4, 5, 6}));
}

TEST(MatFuncAccess, SettersRefuseBadIndicesAndLengthsAndChangeNothing) {
  MatFunc m = TwoByThree();
  const MatFunc column = MatFunc::Column(9.0, 2);
  for (int j : {-1, 3}) {
    const auto lines = CapturedLines([&] { m.setcol(column, j); });
    EXPECT_EQ(lines, Gbk({"Error(MatFunc setcol): 下标索引输入异常, 下标越界"}));
  }
  // Row 0 exists, but two values do not fit three columns; a wrong length gets the same message as
  // a wrong index.
  const auto lines = CapturedLines([&] { m.setrow(MatFunc(1.0, 1, 2), 0); });
  EXPECT_EQ(lines, Gbk({"Error(MatFunc setrow): 下标索引输入异常, 下标越界"}));
  EXPECT_EQ(Elements(m), (std::vector<double>{1, 2, 3, 4, 5, 6}));

  // The column goes in first, giving 1 2 9 4 5 9; the row then replaces the first three.
  m.setcol(column, 2);
  m.setrow(MatFunc(std::vector<double>{7, 8, 9}, 1, 3), 0);
  EXPECT_EQ(Elements(m), (std::vector<double>{7, 8, 9, 4, 5, 9}));
}

TEST(MatFuncAccess, IndexMatrices) {
  // Each value is 10 * row + column, so a result shows where it was read.
  const MatFunc m(std::vector<double>{0, 1, 2, 10, 11, 12, 20, 21, 22}, 3, 3);
  // Entries are cut to whole numbers, 2.9 to 2, and a row may be picked twice.
  const MatFunc picked = m.getrow(MatFunc::Column(std::vector<double>{2, 0, 2.9}, 3));
  EXPECT_EQ(Elements(picked), (std::vector<double>{20, 21, 22, 0, 1, 2, 20, 21, 22}));
  // This form of at takes row numbers and reads column 2 of each: 12 from row 1, 2 from row 0.
  EXPECT_EQ(Elements(m.at(MatFunc::Column(std::vector<double>{1, 0}, 2))),
            (std::vector<double>{12, 2}));

  // -0.5 would be cut to 0, a valid row, so the range check has to look at the entry before it is
  // cut.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN after the first entry escapes Min and Max; it must not become an index.
  for (const std::vector<double>& bad :
       {std::vector<double>{0, -0.5}, std::vector<double>{0, 3.0}, std::vector<double>{0, nan}}) {
    MatFunc rows;
    const auto lines = CapturedLines([&] { rows = m.getrow(MatFunc::Column(bad, 2)); });
    EXPECT_EQ(lines, Gbk({kGetrowMessage}));
    EXPECT_EQ(Elements(rows), std::vector<double>(6, 0.0));
  }

  // Rows 0 to 2 exist here, but there is no column 2 to read.
  const MatFunc narrow(1.0, 4, 2);
  MatFunc third;
  const auto lines = CapturedLines([&] {
    third = narrow.at(MatFunc::Column(std::vector<double>{0, 1, 2}, 3));
  });
  EXPECT_EQ(lines, Gbk({"Error(MatFunc at): 下标索引输入异常, 下标越界"}));
  EXPECT_EQ(Elements(third), std::vector<double>(3, 0.0));

  MatFunc target(3, 2);
  // Source row 0 goes to row 2 and source row 1 to row 0; row 1 is not named and stays zero.
  target.setrow(MatFunc(std::vector<double>{1, 2, 3, 4}, 2, 2),
                MatFunc::Column(std::vector<double>{2, 0}, 2));
  EXPECT_EQ(Elements(target), (std::vector<double>{3, 4, 0, 0, 1, 2}));
  const auto refused = CapturedLines([&] {
    // One bad index refuses the whole call: row 0 is a valid target, yet it keeps 3 and 4.
    target.setrow(MatFunc(1.0, 2, 2), MatFunc::Column(std::vector<double>{-1, 0}, 2));
  });
  EXPECT_EQ(refused, Gbk({"Error(MatFunc setrow): 下标索引输入异常, 下标越界"}));
  EXPECT_EQ(Elements(target), (std::vector<double>{3, 4, 0, 0, 1, 2}));
}

TEST(MatFuncExport, ToDoubleWritesOnlyWhenTheSourceIsLongEnough) {
  const MatFunc m = TwoByThree();
  constexpr const char* kMessage = "Error(MatFunc toDouble): 输入长度越界";
  // The seventh slot keeps its -1 unless the export writes past the six elements.
  double flat[7] = {-1, -1, -1, -1, -1, -1, -1};
  EXPECT_TRUE(m.toDouble(flat, 6));
  EXPECT_EQ(flat[5], 6.0);
  EXPECT_EQ(flat[6], -1.0);

  double untouched[7] = {-1, -1, -1, -1, -1, -1, -1};
  bool ok = true;
  auto lines = CapturedLines([&] { ok = m.toDouble(untouched, 7); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(lines, Gbk({kMessage}));
  EXPECT_EQ(untouched[0], -1.0);
  EXPECT_TRUE(m.toDouble(untouched, 0));

  double triples[2][3] = {};
  EXPECT_TRUE(m.toDouble(triples, 2));
  EXPECT_EQ(triples[1][0], 4.0);
  double quads[2][4] = {};
  // One row of four needs fewer than the six elements present, yet it is refused: the matrix is
  // three wide.
  lines = CapturedLines([&] { ok = m.toDouble(quads, 1); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(lines, Gbk({kMessage}));
  EXPECT_EQ(quads[0][0], 0.0);

  unsigned char bytes[6] = {};
  // The two numbers are the first and last byte to write, both included. 1.9 is cut to 1 and 256
  // keeps its low byte, 0.
  EXPECT_TRUE(MatFunc(std::vector<double>{255, 1.9, 256}, 1, 3).toDouble(bytes, 2, 4));
  EXPECT_EQ(bytes[2], 255);
  EXPECT_EQ(bytes[3], 1);
  EXPECT_EQ(bytes[4], 0);
  // 0 to 6 inclusive asks for seven elements of a matrix that has six.
  lines = CapturedLines([&] { ok = m.toDouble(bytes, 0, 6); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(lines, Gbk({kMessage}));
}

TEST(MatFuncExport, Transpose) {
  const MatFunc t = TwoByThree().transpose();
  EXPECT_EQ(t.rows, 3);
  EXPECT_EQ(t.cols, 2);
  EXPECT_EQ(Elements(t), (std::vector<double>{1, 4, 2, 5, 3, 6}));
  const auto lines = CapturedLines([] { EXPECT_TRUE(MatFunc().transpose().empty); });
  EXPECT_EQ(lines, Gbk({kShapeMessage}));
}

}  // namespace
}  // namespace KSVodoRoviv
