/*
 * Converts UTF-8 text to wide characters, to GBK or to repaired UTF-8, all through one strict
 * decoder. The decoder takes one code point and its byte count from the front of a view; the
 * caller drops that many bytes, encodes the code point and goes on until the view is empty.
 * Ill-formed bytes decode to U+FFFD, so bad input does not end a conversion early. No state is
 * kept between calls.
 */
#include "platform/text_encoding.h"

#include <algorithm>
#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace KSVodoRoviv::platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
#if defined(_WIN32)
constexpr unsigned kGbkCodePage = 936;
#endif

// The length is at least 1 for a non-empty view, which is what lets the callers' loops end.
struct Decoded {
  char32_t codePoint;
  std::size_t length;  // bytes consumed; ill-formed input consumes its maximal bad prefix
};

// One code point from the front of a non-empty view (well-formed UTF-8 only:
// no overlong forms, surrogates or values above U+10FFFF).
Decoded DecodeOne(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  // These limits hold for the second byte only; some lead bytes narrow them below, and later bytes
  // use the full range 0x80 to 0xBF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 are left out, since they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    // A second byte below 0xA0 would encode a value under 0x800, which belongs in two bytes.
    if (lead == 0xE0) low = 0xA0;
    // ED A0 would begin the surrogates at U+D800, so the second byte stops at 0x9F.
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    // F4 90 would already be U+110000, one past the last code point.
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {kReplacement, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    // Text cut off inside a sequence gives one replacement for all the bytes left: E2 82 at the
    // end consumes 2.
    if (i >= text.size()) return {kReplacement, i};
    const unsigned char next = byte(i);
    const unsigned char lo = i == 1 ? low : 0x80;
    const unsigned char hi = i == 1 ? high : 0xBF;
    // The offending byte is not consumed, so it is decoded afresh: E2 41 gives U+FFFD and then
    // "A".
    if (next < lo || next > hi) return {kReplacement, i};
    // Six bits join per byte: E2 82 AC goes 0x2, 0x82, 0x20AC.
    value = (value << 6) | (next & 0x3F);
  }
  return {value, length};
}

// Does no checking of its own; it relies on DecodeOne having ruled out surrogates and values above
// U+10FFFF.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string SanitizeUtf8(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  // Only a first estimate: a single bad byte grows to the three bytes of U+FFFD.
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const Decoded d = DecodeOne(utf8);
    AppendUtf8(out, d.codePoint);
    utf8.remove_prefix(d.length);
  }
  return out;
}

std::wstring Utf8ToWide(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const Decoded d = DecodeOne(utf8);
    if constexpr (sizeof(wchar_t) == 2) {
      if (d.codePoint >= 0x10000) {
        // Splits the value into a surrogate pair: U+1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
        const char32_t v = d.codePoint - 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (v >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (v & 0x3FF)));
      } else {
        out.push_back(static_cast<wchar_t>(d.codePoint));
      }
    } else {
      out.push_back(static_cast<wchar_t>(d.codePoint));
    }
    utf8.remove_prefix(d.length);
  }
  return out;
}

std::string Utf8ToGbk(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
#if !defined(_WIN32)
  iconv_t cd = iconv_open("GBK", "UTF-8");
  // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv's own failure value
  if (cd == reinterpret_cast<iconv_t>(-1)) return SanitizeUtf8(utf8);
#endif
  // One code point at a time, so that whatever GBK lacks becomes exactly one '?'.
  std::string one;
  while (!utf8.empty()) {
    const Decoded d = DecodeOne(utf8);
    utf8.remove_prefix(d.length);
    // ASCII bytes are the same in GBK, so they skip the converter.
    if (d.codePoint < 0x80) {
      out.push_back(static_cast<char>(d.codePoint));
      continue;
    }
    one.clear();
    AppendUtf8(one, d.codePoint);
    char encoded[8];
    std::size_t encodedLength = 0;
#if defined(_WIN32)
    const std::wstring wide = Utf8ToWide(one);
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(kGbkCodePage, 0, wide.data(), static_cast<int>(wide.size()),
                                      encoded, sizeof encoded, nullptr, &usedDefault);
    // A character that was swapped for the default one counts as not encoded, and the shared code
    // below writes the '?'.
    if (n > 0 && !usedDefault) encodedLength = static_cast<std::size_t>(n);
#else
    char* inPtr = one.data();
    std::size_t inLeft = one.size();
    char* outPtr = encoded;
    std::size_t outLeft = sizeof encoded;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) {
      encodedLength = static_cast<std::size_t>(outPtr - encoded);
    }
#endif
    if (encodedLength == 0) {
      out.push_back('?');
    } else {
      out.append(encoded, encodedLength);
    }
  }
#if !defined(_WIN32)
  iconv_close(cd);
#endif
  return out;
}

}  // namespace KSVodoRoviv::platform
