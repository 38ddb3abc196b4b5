#pragma once

namespace KSVodoRoviv::platform {

// Milliseconds of wall-clock time from a fixed, steady origin (not CPU time).
double ElapsedMilliseconds();

void SleepMilliseconds(int milliseconds);

}  // namespace KSVodoRoviv::platform
