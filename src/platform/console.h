#pragma once

#include <initializer_list>
#include <string_view>

namespace KSVodoRoviv::platform {

// Writes one line to standard output and flushes it. The text is UTF-8 in the
// source; it leaves the process as GBK (code page 936) bytes on every platform,
// which is what the hosts' consoles and log readers expect.
void PrintLine(std::string_view utf8);

// "Error(<exportName>): <reason>"
void PrintError(std::string_view exportName, std::string_view reason);

// The same line with the reason in parts, for threads that must not throw:
// without memory it is written as it stands, and a line that cannot be
// written at all is lost.
void PrintErrorNoThrow(std::string_view exportName,
                       std::initializer_list<std::string_view> reason) noexcept;

}  // namespace KSVodoRoviv::platform
