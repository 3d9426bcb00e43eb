// Conversions between code page 936 and Unicode at the window's edge.
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qinglan {
namespace {

TEST(Codepage, ChineseTextRoundTrips) {
  const std::u16string_view wide[] = {u"中文", u"青岚助手 v1.3：签到！", u"版本【0.3】公告【x】", u"",
                                      u"abc\r\n"};
  for (std::u16string_view w : wide) {
    const std::string ansi = Utf16ToAnsi(w);
    EXPECT_EQ(AnsiToUtf16(ansi), w);
  }
  EXPECT_EQ(Utf16ToAnsi(u"中文"), "中文");
  EXPECT_EQ(Utf16ToAnsi(u"中文"), "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(AnsiToUtf16("\xC4\xE3\xBA\xC3"), u"你好");
}

// Every character of the GB2312 hanzi rows decodes to one UTF-16 unit and encodes back to its bytes.
TEST(Codepage, Gb2312RowsRoundTripByteForByte) {
  int checked = 0;
  for (int lead = 0xB0; lead <= 0xF7; ++lead) {
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      const char bytes[] = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::string_view ansi(bytes, 2);
      const std::u16string wide = AnsiToUtf16(ansi);
      if (wide.size() != 1 || wide[0] == u'\uFFFD') continue;
      ++checked;
      ASSERT_EQ(Utf16ToAnsi(wide), ansi) << std::hex << lead << " " << trail;
    }
  }
  EXPECT_GT(checked, 6700);
}

TEST(Codepage, Utf16ToAnsiEndsBeforeTheFirstNul) {
  EXPECT_EQ(Utf16ToAnsi(std::u16string_view(u"ab\0cd", 5)), "ab");
  EXPECT_EQ(Utf16ToAnsi(std::u16string_view(u"\0x", 2)), "");
  EXPECT_EQ(Utf16ToAnsi(std::u16string_view(u"中\0文", 3)), "中");
}

TEST(Codepage, CharacterOutsideTheCodePageTakesAStandIn) {
  // U+0E01 (Thai) and U+1F600 (a surrogate pair) have no code-page-936 form.
  for (std::u16string_view middle : {std::u16string_view(u"\u0E01"), std::u16string_view(u"\U0001F600")}) {
    const std::string out = Utf16ToAnsi(u"a" + std::u16string(middle) + u"b");
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out.front(), 'a');
    EXPECT_EQ(out.back(), 'b');
    EXPECT_LE(out.size(), 4u) << "one stand-in of one or two bytes";
    EXPECT_EQ(out.find('\0'), std::string::npos);
  }
}

// Characters the code page cannot hold and has no best fit for become its default character. ICU's
// own substitution drops the ones it deems default-ignorable, and its fallback table sends five
// half-width forms to control bytes.
TEST(Codepage, CharacterWithoutBestFitBecomesQuestionMark) {
  struct Case {
    const char* name;
    std::u16string_view character;
  };
  const Case cases[] = {
      {"zero-width space", u"\u200B"},
      {"zero-width non-joiner", u"\u200C"},
      {"zero-width joiner", u"\u200D"},
      {"left-to-right mark", u"\u200E"},
      {"right-to-left override", u"\u202E"},
      {"word joiner", u"\u2060"},
      {"combining grapheme joiner", u"\u034F"},
      {"Arabic letter mark", u"\u061C"},
      {"Mongolian variation selector", u"\u180B"},
      {"variation selector 16", u"\uFE0F"},
      {"byte-order mark", u"\uFEFF"},
      {"Hangul choseong filler", u"\u115F"},
      {"Hangul filler", u"\u3164"},
      {"half-width Hangul filler", u"\uFFA0"},
      {"U+FFF0", u"\uFFF0"},
      {"U+FFF8", u"\uFFF8"},
      {"half-width leftwards arrow (ESC)", u"\uFFE9"},
      {"half-width upwards arrow", u"\uFFEA"},
      {"half-width rightwards arrow", u"\uFFEB"},
      {"half-width downwards arrow", u"\uFFEC"},
      {"half-width white circle (tab)", u"\uFFEE"},
      {"musical symbol begin beam", u"\U0001D173"},
      {"tag letter A", u"\U000E0041"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf16ToAnsi(u"a" + std::u16string(c.character) + u"b"), "a?b") << c.name;
    EXPECT_EQ(Utf16ToAnsi(c.character), "?") << c.name;
  }
  // Best fits the converter has stay: a-circumflex is written as a, the soft hyphen as a hyphen.
  EXPECT_EQ(Utf16ToAnsi(u"\u00E2\u00AD"), "a-");
}

// No character but a control character may vanish or come out as a control byte.
TEST(Codepage, EveryOtherBasicPlaneCharacterGivesOneVisibleCharacter) {
  for (char32_t c = 0x20; c <= 0xFFFF; ++c) {
    if (c >= 0x7F && c <= 0x9F) continue;  // control characters
    const std::u16string unit(1, static_cast<char16_t>(c));
    const std::string out = Utf16ToAnsi(unit);
    ASSERT_FALSE(out.empty()) << std::hex << "U+" << static_cast<unsigned>(c);
    ASSERT_LE(out.size(), 2u) << std::hex << "U+" << static_cast<unsigned>(c);
    for (const char b : out) {
      const auto byte = static_cast<unsigned char>(b);
      ASSERT_TRUE(byte >= 0x20 && byte != 0x7F)
          << std::hex << "U+" << static_cast<unsigned>(c) << " gives " << static_cast<unsigned>(byte);
    }
  }
}

TEST(Codepage, InvalidBytesDoNotBreakTheConversion) {
  const std::string_view cases[] = {"\xFF\xFF",
                                    "a\xD6",
                                    "\xD6",
                                    "\x81\x20"
                                    "b",
                                    "\xFF"
                                    "abc",
                                    "\x80\x7F"};
  for (std::string_view in : cases) {
    const std::u16string wide = AnsiToUtf16(in);
    EXPECT_FALSE(wide.empty());
    EXPECT_LE(wide.size(), in.size());
    EXPECT_EQ(wide.find(u'\0'), std::u16string::npos);
    // Whatever came out converts back without trouble.
    const std::string back = Utf16ToAnsi(wide);
    EXPECT_EQ(back.find('\0'), std::string::npos);
  }
  EXPECT_EQ(AnsiToUtf16("a\xD6").front(), u'a');
  EXPECT_EQ(AnsiToUtf16("\xFF"
                        "abc")
                .substr(1),
            u"abc");
}

// The kept-open decoder reads each text as AnsiToUtf16 does, starting afresh every time: a lead byte
// left at the end of one text is no part of the next one's first byte.
TEST(Codepage, AnsiDecoderReadsEachTextAfresh) {
  const AnsiDecoder decode;
  const std::string_view texts[] = {"\xC4\xE3", "\xBA",     "\xC3", "a\xD6",   "\x81\x20",
                                    "\xFF",     "\x80\x7F", "",     "\xA1\xAF"};
  for (int round = 0; round < 2; ++round) {
    for (std::string_view text : texts) EXPECT_EQ(decode(text), AnsiToUtf16(text)) << text;
  }
  EXPECT_EQ(decode("\xBA"), u"\uFFFD");
  EXPECT_EQ(decode("\xC3"), u"\uFFFD");
}

TEST(Codepage, Utf8AndUtf16) {
  const std::string utf8 = "\xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x99\x82";  // 你好 U+1F642
  const std::u16string wide = u"你好 \U0001F642";
  EXPECT_EQ(Utf8ToUtf16(utf8), wide);
  EXPECT_EQ(Utf16ToUtf8(wide), utf8);
  EXPECT_EQ(Utf8ToUtf16(""), u"");
  EXPECT_EQ(Utf16ToUtf8(u""), "");
  // Broken input on either side becomes U+FFFD instead of disappearing or failing.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800') + u"x"),
            "\xEF\xBF\xBD"
            "x");
  const std::u16string from_bad = Utf8ToUtf16(
      "a\xFF"
      "b");
  EXPECT_EQ(from_bad.front(), u'a');
  EXPECT_EQ(from_bad.back(), u'b');
  EXPECT_NE(from_bad.find(u'\uFFFD'), std::u16string::npos);
}

}  // namespace
}  // namespace qinglan
