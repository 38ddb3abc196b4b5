#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace KSVodoRoviv {

// The small text pieces that CSV rows and BVH lines are built from. Every
// number is written as printf would in the C locale, whatever locale the host
// has set. All of them append to out.

// Each of the n values as "%f", followed by the separator (the last one too).
void JoinDoubles(std::string& out, const double* values, int n, std::string_view separator);

// The decimal text of value, followed by the separator.
void FormatIntWithSeparator(std::string& out, std::int32_t value, std::string_view separator);

// The three values as "%.2f", each followed by one space.
void FormatFixed2Triple(std::string& out, const float values[3]);

}  // namespace KSVodoRoviv
