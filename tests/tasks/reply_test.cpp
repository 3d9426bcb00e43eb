#include "tasks/reply.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qinglan
