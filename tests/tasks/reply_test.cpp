#include "tasks/reply.h"

#include <gtest/gtest.h>

#include "text/codepage.h"

namespace qinglan {
namespace {

struct UnescapeCase {
  const char* name;
  std::string_view reply;
  std::string_view decoded;
};

// Literals are code-page-936 bytes, so "签到成功" below is what the decoder must produce.
const UnescapeCase kUnescapeCases[] = {
    {"unicode escapes", R"({"msg":"\u7b7e\u5230\u6210\u529f"})", R"({"msg":"签到成功"})"},
    {"upper-case hex digits", R"(\u7B7E)", "签"},
    {"escaped slash", R"(a\/b)", "a/b"},
    {"escaped quote and backslash", R"(q\"x\\y)", "q\"x\\y"},
    {"letter escapes", R"(\b\t\n\v\f\r)", "\b\t\n\v\f\r"},
    {"octal escapes", R"(\101\60\0x\7)", "A0"},  // \0 ends the text
    {"octal from 4 takes two digits", R"(\477)", "'7"},
    {"hex escape", R"(\x41\x4a)", "AJ"},
    {"hex escape without digits reads the letter", R"(\xg)", "xg"},
    {"upper-case U stays a letter", R"(\U0041)", "U0041"},
    {"CR LF pairs survive", "a\r\nb\r\n", "a\r\nb\r\n"},
    {"one leading CR is dropped", "\rab", "ab"},
    {"placeholder becomes CR LF", "a{$}b", "a\r\nb"},
    {"right quote becomes apostrophe", "a’b", "a'b"},
    {"apostrophe kept", "it's", "it's"},
    {"percent escapes are code units", "%20%41", " A"},
    {"percent escape below U+0100 converted alone", "%E9", "\xA8\xA6"},
    {"stray percent stays", "100%!", "100%!"},
    {"percent u with short digits stays", "%u12", "%u12"},
    {"u0000 ends the text", R"(ab\u0000cd)", "ab"},
    {"character outside the code page", R"(\ud83d\ude00)", "?"},
    {"zero-width space", R"(a\u200bb)", "a?b"},
    {"byte-order mark", R"(\ufeffok)", "?ok"},
    {"half-width arrow is no control byte", R"(\uffe9\uffee)", "??"},
    {"backslash-u inside a two-byte character is no escape", "\xB0\\u41", "\xB0\\u41"},
    {"a backslash escaped before u leaves a percent u", R"(\\u0041)", "A"},
    {"a percent sign from an escape is unescaped", R"(\x2541\%41\45\u0041)", "AA%A"},
    {"escapes that give {$}", R"(\x7b$\u007d)", "\r\n"},
    {"backslash before CR LF", "a\\\r\nb", "a\r\nb"},
    {"one-byte best fit among two-byte characters", R"(\u00e2\u4e2d\u00e9)", "a中\xA8\xA6"},
    {"a trail byte { starts no {$}", R"(\u4e84$})", "\x81\x7B$}"},
    // 80 is a character of its own to the converter, but the text rule reads 80 A1 as one
    // character, so the "’" after the euro sign is not turned back.
    {"euro sign before an apostrophe", R"(\u20ac')", "\x80\xA1\xAF"},
    {"backslash before LF continues the line", "a\\\nb", "ab"},
    {"empty", "", ""},
    // Two-byte characters in the reply itself, and high bytes the converter reads otherwise than
    // the text rule (UTF-8 bytes, a lone lead byte, 0x80, 0xFF).
    {"code-page characters among escapes", R"({"msg":"签到","r":"\u6210"})", R"({"msg":"签到","r":"成"})"},
    {"escapes around a code-page character", R"(\u7b7e到\u6210)", "签到成"},
    {"a code-page right quote becomes an apostrophe", "签\xA1\xAF到", "签'到"},
    {"a trail byte { of the reply starts no {$}", "\x81{$}", "\x81{$}"},
    {"a trail byte backslash escapes nothing", "\x81\\\\u0041", "\x81\\A"},
    {"a percent sign before a two-byte character stays", "%签", "%签"},
    {"a backslash before a two-byte character", "\\签", "签"},
    {"UTF-8 of odd length before a quote", "\xE4\xB8\xAD\"x", "\xE4\xB8?\"x"},
    {"UTF-8 of odd length before a percent escape", "\xE4\xB8\xAD%41", "\xE4\xB8?A"},
    {"UTF-8 of odd length before an apostrophe", "\xE4\xB8\xAD'", "\xE4\xB8?'"},
    {"UTF-8 of odd length before a control byte", "\xE4\xB8\xAD\x01x", "\xE4\xB8?\x01x"},
    {"a backslash is a trail byte after UTF-8 of odd length", "\xE4\xB8\xAD\\n", "\xE4\xB8\xAD\\n"},
    {"so is the backslash of a backslash u", "\xE4\xB8\xAD\\u0041", "\xE4\xB8\xAD\\u0041"},
    {"UTF-8 of odd length before }", "\xE4\xB8\xAD}", "\xE4\xB8\xAD}"},
    {"UTF-8 of odd length inside {$}", "{\xE4\xB8\xAD$}", "{\xE4\xB8?$}"},
    {"a lead byte at the end", "ab\xE4", "ab?"},
    {"a lead byte before 0xFF", "\x81\xFF", "?\xFF"},
    {"0x80 alone",
     "a\x80"
     "b",
     "a\x80"
     "b"},
    // The converter reads FF on its own and 81 with the "%" the backslash u became.
    {"0xFF before a lead byte and a backslash u", "\xFF\x81\\u0041", "\xFF?A"},
};

TEST(UnescapeUnicode, DecodesLikeAScriptString) {
  for (const auto& c : kUnescapeCases) {
    EXPECT_EQ(UnescapeUnicode(c.reply), c.decoded) << c.name;
  }
}

struct FailureCase {
  const char* name;
  std::string_view reply;
};

const FailureCase kFailures[] = {
    {"bare LF line ends", "{\"msg\":\"x\"}\n{\"result\":\"y\"}"},
    {"lone CR inside", "a\rb"},
    {"two leading CRs", "\r\rab"},
    {"trailing lone backslash", "abc\\"},
    {"a CR taken into a two-byte character leaves a bare LF", "\xE4\xB8\xAD\r\n"},
};

TEST(UnescapeUnicode, PercentEncodedUtf8StaysSeparateCharacters) {
  const Text decoded = UnescapeUnicode("%E4%B8%AD");
  EXPECT_NE(decoded, "中");
  EXPECT_EQ(FindText(decoded, "中"), -1);
  EXPECT_FALSE(decoded.empty());
}

TEST(UnescapeUnicode, TextThatIsNoScriptStringDecodesToNothing) {
  for (const auto& c : kFailures) {
    EXPECT_EQ(UnescapeUnicode(c.reply), "") << c.name;
  }
}

// Text with nothing to decode comes back as it was: every two-byte character of the code page
// that converts back to its own bytes, twice (read from the converter, then as seen before).
TEST(UnescapeUnicode, EveryTwoByteCharacterComesBackAsItWas) {
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    Text row;
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      const char bytes[] = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::string_view pair(bytes, 2);
      const std::u16string wide = AnsiToUtf16(pair);
      if (trail == 0x7F || pair == "’" || wide.size() != 1 || Utf16ToAnsi(wide) != pair) continue;
      row += pair;
    }
    const Text text = "\"" + row + "\"," + row + "\r\n";
    ASSERT_EQ(UnescapeUnicode(text), text) << std::hex << lead;
  }
}

}  // namespace
}  // namespace qinglan
