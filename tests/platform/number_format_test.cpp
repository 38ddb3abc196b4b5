/*
 * Compares FormatFixed with printf under the C locale, then checks that a decimal-comma locale
 * does not reach its output and that non-finite values print as zero.
 */
#include "platform/number_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <limits>

namespace KSVodoRoviv::platform {
namespace {

// Follows the current locale, so it serves as a reference only while LC_NUMERIC is "C". The
// longest case, 1e300 with 6 decimals, takes 308 characters.
std::string Printf(double value, int decimals) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

TEST(FormatFixed, MatchesCLocalePrintf) {
  const double values[] = {0.0,     -0.0,   1.0,         -1.5,  0.125,      2.5,     1e-7,
                           0.00005, 123.45, -98765.4321, 1e15,  0.1 + 0.2,  1.0 / 3, 0.994999,
                           0.995,   -0.005, 0.045,       1e300, 1.2345e-300};
  for (const int decimals : {0, 2, 4, 6}) {
    for (const double v : values) {
      EXPECT_EQ(FormatFixed(v, decimals), Printf(v, decimals)) << v << " with " << decimals;
    }
  }
}

TEST(FormatFixed, IgnoresTheHostLocale) {
  const char* locales[] = {"de_DE.UTF-8", "de-DE", "German_Germany.1252", "fr_FR.UTF-8"};
  const char* chosen = nullptr;
  for (const char* name : locales) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  const std::string text = FormatFixed(-12.375, 4);
  // The locale belongs to the whole process, so it is put back before the check and later tests
  // see "C" again.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(text, "-12.3750");
}

TEST(FormatFixed, NonFiniteBecomesZero) {
  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::quiet_NaN(), 2), "0.00");
  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::infinity(), 0), "0");
}

}  // namespace
}  // namespace KSVodoRoviv::platform
