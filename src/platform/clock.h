#pragma once

#include <ctime>

namespace KSVodoRoviv::platform {

// Milliseconds of wall-clock time from a fixed, steady origin (not CPU time).
double ElapsedMilliseconds();

void SleepMilliseconds(int milliseconds);

// The calendar time of `when` in the host's time zone; all zeros when the
// system cannot convert it. Safe to call from several threads at once.
std::tm LocalTime(std::time_t when);

}  // namespace KSVodoRoviv::platform
