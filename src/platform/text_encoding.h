#pragma once

#include <string>
#include <string_view>

namespace KSVodoRoviv::platform {

// Every ill-formed UTF-8 sequence replaced by U+FFFD, as the system's own
// conversions do; well-formed text comes back unchanged.
std::string SanitizeUtf8(std::string_view utf8);

// UTF-8 to GBK (code page 936). Characters GBK cannot hold become '?'.
std::string Utf8ToGbk(std::string_view utf8);

// UTF-8 to UTF-16 (Windows) or UTF-32 (elsewhere) code units.
std::wstring Utf8ToWide(std::string_view utf8);

}  // namespace KSVodoRoviv::platform
