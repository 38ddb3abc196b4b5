/*
 * Appends numbers to a caller's string without clearing it, so a row grows over successive calls.
 */
#include "export/number_text.h"

#include <charconv>

#include "platform/number_format.h"

namespace KSVodoRoviv {

namespace {
constexpr int kSixDecimals = 6;  // "%f"
constexpr int kTwoDecimals = 2;  // "%.2f"
}  // namespace

void JoinDoubles(std::string& out, const double* values, int n, std::string_view separator) {
  for (int i = 0; i < n; ++i) {
    platform::AppendFixed(out, values[i], kSixDecimals);
    out += separator;
  }
}

void FormatIntWithSeparator(std::string& out, std::int32_t value, std::string_view separator) {
  // The longest value, -2147483648, takes 11 characters, so to_chars cannot run out of room and
  // its error code needs no check.
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
  out += separator;
}

void FormatFixed2Triple(std::string& out, const float values[3]) {
  for (int i = 0; i < 3; ++i) {
    platform::AppendFixed(out, values[i], kTwoDecimals);
    out += ' ';
  }
}

}  // namespace KSVodoRoviv
