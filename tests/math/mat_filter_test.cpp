/*
 * Pushes samples through a sliding-window filter and checks the output at a chosen lag. While the
 * window fills, the output is a stored sample; once it is full, the output averages the
 * least-squares lines of the windows that cover that place. LineAt works out such a line
 * independently for comparison. The other tests cover reset, copying and the messages written for
 * bad input.
 */
#include "math/mat_filter.h"

#include <gtest/gtest.h>

#include <vector>

#include "math/console_capture.h"

namespace KSVodoRoviv {
namespace {

using testing::CapturedLines;
using testing::Gbk;

MatFunc Sample(double a, double b) { return MatFunc(std::vector<double>{a, b}, 1, 2); }

// With lag 2, push i gives sample max(1, i - 2): the first three outputs are sample 1, and push 10
// gives sample 8. The second column is -2 times the first, so swapped columns would show.
TEST(MatFilter, RawSamplesWhileFillingThenExactOnAStraightLine) {
  MatFilter filter(5, 2);
  const std::vector<double> expectedFirst{1, 1, 1, 2, 3, 4, 5, 6, 7, 8};
  for (int i = 1; i <= 10; ++i) {
    filter.push(Sample(i, -2.0 * i));
    const MatFunc out = filter.output(2);
    ASSERT_EQ(out.cols, 2);
    EXPECT_NEAR(out[0], expectedFirst[static_cast<size_t>(i - 1)], 1e-9) << i;
    EXPECT_NEAR(out[1], -2.0 * expectedFirst[static_cast<size_t>(i - 1)], 1e-9) << i;
  }
}

TEST(MatFilter, ConstantInputComesOutUnchanged) {
  MatFilter filter(7, 2);
  for (int i = 0; i < 20; ++i) {
    filter.push(Sample(0.25, -3.0));
    const MatFunc out = filter.output(3);
    EXPECT_NEAR(out[0], 0.25, 1e-12);
    EXPECT_NEAR(out[1], -3.0, 1e-12);
  }
}

// The fitted line of samples y_1 .. y_n at place t.
double LineAt(const std::vector<double>& y, double t) {
  const double n = static_cast<double>(y.size());
  double st = 0, sy = 0, stt = 0, sty = 0;
  for (size_t i = 0; i < y.size(); ++i) {
    const double ti = static_cast<double>(i + 1);
    st += ti;
    sy += y[i];
    stt += ti * ti;
    sty += ti * y[i];
  }
  // For 0, 1, 4, 9, 16 the slope is (5 * 130 - 15 * 30) / (5 * 55 - 225) = 4, and the line is 6 at
  // t = 3. A single sample makes the divisor 1 - 1 = 0, so y needs at least two.
  const double slope = (n * sty - st * sy) / (n * stt - st * st);
  return (sy - slope * st) / n + slope * t;
}

// Squares do not lie on a line, so the fits disagree and their average can be told from any one of
// them: 6 after the 5th push, then (10 + 11) / 2 = 10.5, then (14 + 17 + 18) / 3.
TEST(MatFilter, CentredOutputAveragesSuccessiveFits) {
  const std::vector<double> y{0, 1, 4, 9, 16, 25, 36};
  MatFilter filter(5, 1);
  std::vector<double> outputs;
  for (double v : y) {
    filter.push(MatFunc(std::vector<double>{v}, 1, 1));
    outputs.push_back(filter.output(2)[0]);
  }
  // After the 5th push: the first window's line at its centre (one fit).
  const std::vector<double> w1(y.begin(), y.begin() + 5), w2(y.begin() + 1, y.begin() + 6),
      w3(y.begin() + 2, y.begin() + 7);
  EXPECT_NEAR(outputs[4], LineAt(w1, 3), 1e-9);
  // After the 6th: sample 4 has the fits of windows 1 and 2.
  EXPECT_NEAR(outputs[5], (LineAt(w1, 4) + LineAt(w2, 3)) / 2, 1e-9);
  // After the 7th (steady state): h + 1 = 3 fits of sample 5.
  EXPECT_NEAR(outputs[6], (LineAt(w1, 5) + LineAt(w2, 4) + LineAt(w3, 3)) / 3, 1e-9);
}

TEST(MatFilter, ResetStartsOverWithRawSamplesAndCopiesAreIndependent) {
  MatFilter filter(5, 2);
  for (int i = 0; i < 6; ++i) {
    filter.push(Sample(i * i, 1));
    (void)filter.output(2);
  }
  // Built with another window and width, so the assignment has to carry over the sizes and the
  // full state too.
  MatFilter copy(3, 1);
  copy = filter;
  filter.reset();
  EXPECT_FALSE(filter.full);
  filter.push(Sample(42, 7));
  EXPECT_EQ(filter.output(2).data, (std::vector<double>{42, 7}));
  EXPECT_TRUE(copy.full);
  EXPECT_EQ(copy.window, 5);
}

TEST(MatFilter, AWrongSampleLengthLeavesTheRowAndReports) {
  MatFilter filter(5, 2);
  const auto lines = CapturedLines([&] { filter.push(MatFunc(1.0, 1, 3)); });
  EXPECT_EQ(lines, Gbk({"Error(MatFunc setrow): 下标索引输入异常, 下标越界"}));
  // The refused sample still counts, and its row keeps its zeros.
  EXPECT_EQ(filter.count, 1);
  EXPECT_EQ(filter.samples.getrow(0).data, (std::vector<double>{0, 0}));
}

TEST(MatFilter, ALagBeyondTheWindowReportsTheRow) {
  MatFilter filter(5, 2);
  for (int i = 0; i < 5; ++i) filter.push(Sample(i, i));
  const auto lines = CapturedLines([&] { (void)filter.output(5); });
  EXPECT_EQ(lines, Gbk({"Error(MatFunc getrow): 下标索引输入异常, 下标越界"}));
}

TEST(MatFilter, AWindowOfOneCannotFitAndSaysSo) {
  const auto lines = CapturedLines([] { MatFilter filter(1, 2); });
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), Gbk({"行列式为0 ，不能计算逆矩阵。"})[0]);
}

}  // namespace
}  // namespace KSVodoRoviv
