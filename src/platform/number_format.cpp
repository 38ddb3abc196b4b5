#include "platform/number_format.h"

#include <charconv>
#include <cmath>

namespace KSVodoRoviv::platform {

void AppendFixed(std::string& out, double value, int decimals) {
  if (!std::isfinite(value)) value = 0.0;
  // Largest double in fixed notation: 309 digits before the point.
  char buffer[320 + 64];
  if (decimals > 64) decimals = 64;
  if (decimals < 0) decimals = 0;
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  out.append(buffer, result.ptr);
}

std::string FormatFixed(double value, int decimals) {
  std::string out;
  AppendFixed(out, value, decimals);
  return out;
}

}  // namespace KSVodoRoviv::platform
