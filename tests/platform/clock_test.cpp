#include "platform/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace KSVodoRoviv::platform {
namespace {

// Whatever the host's zone, the calendar time goes back to the instant it came
// from, and noon UTC lies on the same day or the next everywhere.
TEST(Clock, LocalTimeIsTheHostsCalendarOfTheInstant) {
  constexpr std::time_t kMidJune2000Noon = 961070400;    // 2000-06-15 12:00 UTC
  constexpr std::time_t kDecember2026Noon = 1797854400;  // 2026-12-21 12:00 UTC, other daylight
  for (const std::time_t when : {kMidJune2000Noon, kDecember2026Noon}) {
    std::tm local = LocalTime(when);
    EXPECT_EQ(std::mktime(&local), when);
  }
  const std::tm june = LocalTime(kMidJune2000Noon);
  EXPECT_EQ(june.tm_year, 100);  // years since 1900
  EXPECT_EQ(june.tm_mon, 5);     // months since January
  EXPECT_TRUE(june.tm_mday == 15 || june.tm_mday == 16) << june.tm_mday;
}

}  // namespace
}  // namespace KSVodoRoviv::platform
