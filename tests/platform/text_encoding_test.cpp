/*
 * Checks the conversions from UTF-8 to GBK, to wide strings and to FBX paths, and the repair of
 * ill-formed UTF-8, against byte sequences written out by hand.
 */
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include "platform/paths.h"

namespace KSVodoRoviv::platform {
namespace {

TEST(TextEncoding, ChineseReachesGbk) {
  // "请先运行" in code page 936.
  EXPECT_EQ(Utf8ToGbk("请先运行"), "\xC7\xEB\xCF\xC8\xD4\xCB\xD0\xD0");
  EXPECT_EQ(Utf8ToGbk("Error(MatFunc getrow): 下标越界"),
            "Error(MatFunc getrow): \xCF\xC2\xB1\xEA\xD4\xBD\xBD\xE7");
  EXPECT_EQ(Utf8ToGbk("plain ascii"), "plain ascii");
}

TEST(TextEncoding, CharactersOutsideGbkBecomeQuestionMarks) {
  // The four bytes of one character give a single question mark, not four.
  EXPECT_EQ(Utf8ToGbk("a\xF0\x9F\x98\x80z"), "a?z");  // an emoji
}

TEST(TextEncoding, IllFormedUtf8IsReplaced) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"abc", "abc"},
      {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},                          // well-formed stays
      {"a\xFFz", "a\xEF\xBF\xBDz"},                              // stray byte
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong form
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xE4\xB8", "\xEF\xBF\xBD"},                              // cut short
  };
  // The number of replacement marks matters: the overlong form gives one for each of its two
  // bytes, but the two bytes of the cut-short character share one.
  for (const Case& c : cases) EXPECT_EQ(SanitizeUtf8(c.in), c.out) << c.in;
  EXPECT_EQ(Utf8ToFbxPath("模型/a.fbx"), "模型/a.fbx");
  EXPECT_EQ(Utf8ToFbxPath(nullptr), "");
}

TEST(TextEncoding, WideUnits) {
  const std::wstring wide = Utf8ToWide("a\xE4\xB8\xAD\xF0\x9F\x98\x80");
  // A 16-bit wchar_t holds the emoji as a surrogate pair, giving four units; a wider one holds it
  // whole, giving three.
  if constexpr (sizeof(wchar_t) == 2) {
    ASSERT_EQ(wide.size(), 4u);
    EXPECT_EQ(wide[2], static_cast<wchar_t>(0xD83D));
    EXPECT_EQ(wide[3], static_cast<wchar_t>(0xDE00));
  } else {
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(static_cast<char32_t>(wide[2]), U'\U0001F600');
  }
  EXPECT_EQ(wide[1], static_cast<wchar_t>(0x4E2D));
}

}  // namespace
}  // namespace KSVodoRoviv::platform
