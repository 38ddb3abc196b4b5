#pragma once

#include <string>

namespace KSVodoRoviv::platform {

// The text of printf's "%.<decimals>f" in the C locale, whatever locale the
// host has set. Non-finite values are written as "0" with the same decimals.
std::string FormatFixed(double value, int decimals);

// Appends the same text to out, without a temporary string.
void AppendFixed(std::string& out, double value, int decimals);

}  // namespace KSVodoRoviv::platform
