#include "platform/console.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/text_encoding.h"

namespace KSVodoRoviv::platform {

namespace {
// Lines from several threads (the live server, the recorder) must not interleave.
std::mutex& ConsoleLock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

void PrintLine(std::string_view utf8) {
  std::string line = Utf8ToGbk(utf8);
  line.push_back('\n');
  const std::lock_guard<std::mutex> hold(ConsoleLock());
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void PrintError(std::string_view exportName, std::string_view reason) {
  std::string line = "Error(";
  line.append(exportName);
  line.append("): ");
  line.append(reason);
  PrintLine(line);
}

void PrintErrorNoThrow(std::string_view exportName,
                       std::initializer_list<std::string_view> reason) noexcept {
  try {
    std::string text;
    for (const std::string_view part : reason) text.append(part);
    PrintError(exportName, text);
    return;
  } catch (...) {
  }
  // Out of memory: the parts go out unconverted, one after the other.
  try {
    const std::lock_guard<std::mutex> hold(ConsoleLock());
    const auto put = [](std::string_view text) {
      std::fwrite(text.data(), 1, text.size(), stdout);
    };
    put("Error(");
    put(exportName);
    put("): ");
    for (const std::string_view part : reason) put(part);
    put("\n");
    std::fflush(stdout);
  } catch (...) {
  }
}

}  // namespace KSVodoRoviv::platform
