/*
 * Fills the caller's version record from the constants below, converting the description to GBK
 * first and parsing the numeric parts from their text.
 */
#include "tessaline/version_info.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/text_encoding.h"

namespace KSVodoRoviv {

namespace {

constexpr std::string_view kName = "tessaline";
constexpr std::string_view kDescription = "KSVodoRoviv tessaline (实时动作共享与录制)";
constexpr std::string_view kVersion = "3.0.3";
constexpr std::string_view kMajor = "3";
constexpr std::string_view kMinor = "0";
constexpr std::string_view kPatch = "3";

template <size_t N>
void CopyText(char (&field)[N], std::string_view text) {
  // Text longer than the field is cut at N bytes; shorter text leaves the remaining bytes as the
  // caller had them, so their content depends on the record passed in.
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

uint8_t Number(std::string_view text) {
  unsigned value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return static_cast<uint8_t>(value);
}

}  // namespace

void FillVersionInfo(VersionInfo& info) {
  CopyText(info.name, kName);
  CopyText(info.description, platform::Utf8ToGbk(kDescription));
  CopyText(info.version, kVersion);
  info.major = Number(kMajor);
  info.minor = Number(kMinor);
  info.patch = Number(kPatch);
}

}  // namespace KSVodoRoviv
