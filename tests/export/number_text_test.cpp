/*
 * Checks that the export's number formatters give byte for byte what printf gives, and that a
 * decimal comma in the host's locale reaches neither them nor a CSV file. Printf supplies the
 * expected text and TrickyValues the numbers. snprintf follows the process-wide locale, so the
 * fixture puts the C locale in place around each test. The last test writes its reference file
 * under that locale first, then switches, writes again and compares the two files.
 */
#include "export/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "export/bvh_replay.h"
#include "export/csv_writer.h"
#include "export/temp_folder.h"
#include "export/walk_take.h"
#include "platform/number_format.h"

namespace KSVodoRoviv {
namespace {

// 512 bytes hold the longest text asked for: the largest double has 309 digits before the point,
// so %f gives 316 characters, 317 with a minus sign.
std::string Printf(const char* format, double v) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

// Values that printf rounds in every way: halves, ties that are not ties in
// binary, tiny and huge magnitudes, negative zero and numbers that round to it.
std::vector<double> TrickyValues() {
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                1.5,
                                2.5,
                                0.125,
                                0.375,
                                -0.125,
                                1e-7,
                                -4e-7,
                                5e-7,
                                0.0000005,
                                0.1,
                                0.7,
                                123456.7890125,
                                -2.675,
                                1.005,
                                9.9999995,
                                99.99999949,
                                1e15,
                                -1e22,
                                1e300,
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::max()};
  // The seed is fixed, so the raw draws are the same in each run and a failure can be repeated.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 3000; ++i) {
    const double scale = std::pow(10.0, i % 9 - 3);
    values.push_back(unit(random) * scale);
  }
  // Any bit pattern, and binary fractions that sit exactly on a decimal tie.
  for (int i = 0; i < 20000; ++i) {
    const double v = std::bit_cast<double>(random());
    if (std::isfinite(v)) values.push_back(v);
    // Dividing an integer below 2^30 by at most 2^23 is exact in a double. 1 / 2^7 is 0.0078125,
    // halfway between two texts of six decimals, where the rule for ties decides the last digit.
    values.push_back(std::ldexp(static_cast<double>(random() % (1u << 30)), -(i % 24)));
  }
  return values;
}

// TearDown runs after a failed ASSERT or a skip too, so a test that leaves early does not pass its
// locale on to the next one.
class CLocale : public ::testing::Test {
 protected:
  void SetUp() override { std::setlocale(LC_ALL, "C"); }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(CLocale, NumbersAreWhatPrintfGives) {
  for (const double v : TrickyValues()) {
    std::string joined;
    JoinDoubles(joined, &v, 1, ",");
    ASSERT_EQ(joined, Printf("%f", v) + ",") << v;
    std::string fixed4;
    platform::AppendFixed(fixed4, v, 4);
    ASSERT_EQ(fixed4, Printf("%.4f", v)) << v;
    // Narrowed first, so the expected text is that of the float and not of v. For v = 0.0 the last
    // entry is -0.0 and must print as "-0.00 ".
    const float single[3] = {static_cast<float>(v), 0.0f, -static_cast<float>(v)};
    // 1e300 has no finite float; the two checks on the double have already run for it.
    if (!std::isfinite(single[0])) continue;
    std::string triple;
    FormatFixed2Triple(triple, single);
    ASSERT_EQ(triple, Printf("%.2f ", single[0]) + Printf("%.2f ", 0.0) +
                          Printf("%.2f ", static_cast<double>(single[2])))
        << v;
  }
}

TEST_F(CLocale, SeparatorsAndIntegers) {
  const double values[] = {1.0, 2.5};
  std::string out;
  JoinDoubles(out, values, 2, ",");
  EXPECT_EQ(out, "1.000000,2.500000,");
  out.clear();
  JoinDoubles(out, values, 0, ",");
  EXPECT_EQ(out, "");
  // INT_MIN is spelled as a difference because 2147483648 does not fit an int. Both calls append,
  // so out ends with the two numbers in a row.
  FormatIntWithSeparator(out, -2147483647 - 1, ",");
  FormatIntWithSeparator(out, 42, ";");
  EXPECT_EQ(out, "-2147483648,42;");
}

// A host that has set a locale with a decimal comma gets the same bytes.
TEST_F(CLocale, HostLocaleChangesNoByte) {
  using testing::TempFolder;
  using testing::WalkTake;
  const WalkTake walk;
  const TempFolder folder;
  const int parts[4] = {1, 1, 1, 1};
  const int quantities[5] = {1, 1, 1, 1, 1};
  PartFlags flags{};
  ExportRunState run;
  ASSERT_EQ(WriteCsv(folder.File("c"), walk.md(), parts, quantities, flags, run),
            ExportOutcome::Finished);
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "German_Germany.1252"};
  const char* chosen = nullptr;
  for (const char* name : names) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  // With a locale that keeps the point, the comparisons below would pass without proving anything.
  ASSERT_EQ(Printf("%.1f", 0.5), "0,5") << "the locale " << chosen << " has no decimal comma";
  ASSERT_EQ(WriteCsv(folder.File("comma"), walk.md(), parts, quantities, flags, run),
            ExportOutcome::Finished);
  std::string out;
  const double half = 0.5;
  JoinDoubles(out, &half, 1, ",");
  const float angles[3] = {1.25f, -3.5f, 0.0f};
  FormatFixed2Triple(out, angles);
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(out, "0.500000,1.25 -3.50 0.00 ");
  EXPECT_EQ(testing::ReadFile(folder.File("comma.csv")), testing::ReadFile(folder.File("c.csv")));
}

}  // namespace
}  // namespace KSVodoRoviv
