// Byte-exact behaviour of the code-page-936 text primitives. Every narrow literal here is compiled
// to code page 936, so "中" is the two bytes D6 D0; byte sequences that matter are written as escapes.
#include "text/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace qinglan {
namespace {

std::string Hex(std::string_view s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 0x0F];
    }
  }
  return "\"" + out + "\"";
}

std::string Hex(const TextList& list) {
  std::string out = "{";
  for (const auto& item : list) out += Hex(item) + ",";
  return out + "}";
}

// ---------------------------------------------------------------------------------------------------
// FindText

struct FindCase {
  std::string_view text;
  std::string_view sought;
  Pos start;
  bool ignore_case;
  Pos expected;
};

TEST(FindText, Table) {
  const FindCase cases[] = {
      {"abcabc", "c", 1, false, 3},
      {"abcabc", "c", 4, false, 6},
      {"abcabc", "c", 0, false, 3},
      {"abcabc", "c", -5, false, 3},
      {"abcabc", "c", 6, false, 6},
      {"abcabc", "c", 7, false, -1},
      {"abcabc", "abcabcx", 1, false, -1},
      {"abcabc", "bca", 1, false, 2},
      // The empty sought text: found at 1 while anything is left to search.
      {"abc", "", 1, false, 1},
      {"abc", "", 3, false, 1},
      {"abc", "", 4, false, -1},
      {"", "", 1, false, -1},
      {"", "a", 1, false, -1},
      // ASCII-only case folding.
      {"abc", "B", 1, true, 2},
      {"abc", "B", 1, false, -1},
      {"xAbC", "abc", 1, true, 2},
      {"x\xE1", "\xC1", 1, true, -1},
      // Character stepping: D6 D0 is one character, so D0 41 cannot start on its trail byte.
      {"\xD6\xD0"
       "A",
       "\xD0"
       "A",
       1, false, -1},
      {"\xD6\xD0"
       "A",
       "A", 1, false, 3},
      {"\xD6\xD0"
       "A",
       "\xD6\xD0", 1, false, 1},
      // A trail byte in the ASCII range is still a trail byte.
      {"\xB0\x41"
       "A",
       "A", 1, false, 3},
      {"\xB0\x41"
       "A",
       "AA", 1, false, -1},
      {"\xB0\x41"
       "a",
       "A", 1, true, 3},
      {"\x81\x40@", "@", 1, false, 3},
      // Any byte after a lead byte is its trail, even another high byte.
      {"\xD6\xD6\xD0", "\xD6\xD0", 1, false, -1},
      {"\xD6\xD6\xD0", "\xD0", 1, false, 3},
      // A lead byte as the last byte is a character of its own.
      {"ab\xD6", "\xD6", 1, false, 3},
      {"\xD6", "\xD6", 1, false, 1},
      // Stepping starts where the search starts.
      {"\xD6\xD0"
       "A",
       "\xD0"
       "A",
       2, false, 2},
      {"中文中文", "文", 1, false, 3},
      {"中文中文", "文", 5, false, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.text) + " / " + Hex(c.sought) + " start " + std::to_string(c.start) +
                 (c.ignore_case ? " ignore case" : ""));
    EXPECT_EQ(FindText(c.text, c.sought, c.start, c.ignore_case), c.expected);
  }
  EXPECT_EQ(FindText("abcabc", "c"), 3) << "defaults: from 1, exact";
}

// ---------------------------------------------------------------------------------------------------
// FindTextReverse

struct ReverseCase {
  std::string_view text;
  std::string_view sought;
  std::optional<Pos> limit;
  bool ignore_case;
  Pos expected;
};

TEST(FindTextReverse, Table) {
  const ReverseCase cases[] = {
      {"a.b.c", ".", std::nullopt, false, 4},
      {"a.b.c", ".", 4, false, 2},
      {"a.b.c", ".", 5, false, 4},
      {"a.b.c", ".", 2, false, -1},
      {"a.b.c", ".", 1, false, -1},
      {"a.b.c", ".", 0, false, -1},
      {"a.b.c", ".", -3, false, -1},
      {"a.b.c", ".", std::numeric_limits<Pos>::min(), false, -1},
      {"a.b.c", ".", 100, false, 4},
      {"abc", "bc", 3, false, -1},
      {"abc", "bc", 4, false, 2},
      {"abc", "", std::nullopt, false, 1},
      {"abc", "", 2, false, 1},
      {"abc", "", 1, false, -1},
      {"", "", std::nullopt, false, -1},
      {"", "a", std::nullopt, false, -1},
      {"aXbx", "X", std::nullopt, true, 4},
      {"aXbx", "X", std::nullopt, false, 2},
      {"\xD6\xD0"
       "A",
       "\xD0"
       "A",
       std::nullopt, false, -1},
      {"\xB0\x41"
       "A",
       "A", std::nullopt, false, 3},
      {"\xB0\x41"
       "A",
       "A", 3, false, -1},
      {"\xD6\xD6\xD0", "\xD0", std::nullopt, false, 3},
      // The limit can cut a character; the lead byte left at the end of the part stands alone.
      {"a\xD6\xD0", "\xD6", 3, false, 2},
      {"中文中文", "中", std::nullopt, false, 5},
      {"中文中文", "中", 5, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.text) + " / " + Hex(c.sought) + " limit " +
                 (c.limit ? std::to_string(*c.limit) : std::string("none")) +
                 (c.ignore_case ? " ignore case" : ""));
    EXPECT_EQ(FindTextReverse(c.text, c.sought, c.limit, c.ignore_case), c.expected);
  }
}

TEST(FindTextReverse, WalksBackwardsThroughOccurrences) {
  const std::string_view text = "k=1; k=2; \xB0\x6B k=3";  // B0 6B is a character, not a "k"
  std::vector<Pos> found;
  std::optional<Pos> limit;
  for (Pos p = FindTextReverse(text, "k"); p != -1; p = FindTextReverse(text, "k", limit)) {
    found.push_back(p);
    limit = p;
  }
  EXPECT_EQ(found, (std::vector<Pos>{14, 6, 1}));
}

// ---------------------------------------------------------------------------------------------------
// Cutting

TEST(LeftRightMid, CountBytesAndClampToTheText) {
  EXPECT_EQ(LeftText("abc", 2), "ab");
  EXPECT_EQ(LeftText("abc", 5), "abc");
  EXPECT_EQ(LeftText("abc", 0), "");
  EXPECT_EQ(LeftText("abc", -1), "");
  EXPECT_EQ(LeftText("\xD6\xD0", 1), "\xD6") << "may cut a character in half";

  EXPECT_EQ(RightText("abc", 2), "bc");
  EXPECT_EQ(RightText("abc", 5), "abc");
  EXPECT_EQ(RightText("abc", 0), "");
  EXPECT_EQ(RightText("abc", -3), "");
  EXPECT_EQ(RightText("\xD6\xD0", 1), "\xD0");

  EXPECT_EQ(MidText("abc", 0, 2), "");
  EXPECT_EQ(MidText("abc", -1, 2), "");
  EXPECT_EQ(MidText("abc", 2, 5), "bc");
  EXPECT_EQ(MidText("abc", 3, 1), "c");
  EXPECT_EQ(MidText("abc", 4, 1), "");
  EXPECT_EQ(MidText("abc", 1, 0), "");
  EXPECT_EQ(MidText("abc", 1, -2), "");
  EXPECT_EQ(MidText("", 1, 1), "");
  EXPECT_EQ(MidText("\xD6\xD0\xCE\xC4", 2, 2), "\xD0\xCE");

  EXPECT_EQ(TextLength("中文a"), 5);
  EXPECT_EQ(TextLength(""), 0);
}

// ---------------------------------------------------------------------------------------------------
// ReplaceText

struct ReplaceCase {
  std::string_view text;
  std::string_view sought;
  std::string_view replacement;
  Pos start;
  std::optional<Pos> count;  // none: all
  bool ignore_case;
  std::string_view expected;
};

TEST(ReplaceText, Table) {
  const ReplaceCase cases[] = {
      {"aaa", "a", "b", 1, std::nullopt, false, "bbb"},
      {"a-b-c", "-", "", 1, std::nullopt, false, "abc"},
      // The replacement is never searched again; occurrences do not overlap.
      {"aaa", "a", "aa", 1, std::nullopt, false, "aaaaaa"},
      {"aaaa", "aa", "b", 1, std::nullopt, false, "bb"},
      {"aaa", "aa", "b", 1, std::nullopt, false, "ba"},
      {"abab", "ab", "b", 1, std::nullopt, false, "bb"},
      // start
      {"abab", "a", "x", 2, std::nullopt, false, "abxb"},
      {"abab", "a", "x", 0, std::nullopt, false, "xbxb"},
      {"abab", "a", "x", -4, std::nullopt, false, "xbxb"},
      {"abab", "b", "x", 4, std::nullopt, false, "abax"},
      {"abab", "b", "x", 5, std::nullopt, false, "abab"},
      // count
      {"aaa", "a", "b", 1, 1, false, "baa"},
      {"aaa", "a", "b", 2, 1, false, "aba"},
      {"aaa", "a", "b", 1, 2, false, "bba"},
      {"aaa", "a", "b", 1, 5, false, "bbb"},
      {"aaa", "a", "b", 1, 0, false, "aaa"},
      // case
      {"AbA", "a", "x", 1, std::nullopt, true, "xbx"},
      {"AbA", "a", "x", 1, std::nullopt, false, "AbA"},
      {"Cookie: x", "COOKIE:", "Set:", 1, std::nullopt, true, "Set: x"},
      // nothing to do
      {"abc", "", "x", 1, std::nullopt, false, "abc"},
      {"", "a", "x", 1, std::nullopt, false, ""},
      {"abc", "cd", "x", 1, std::nullopt, false, "abc"},
      // character stepping
      {"\xB0\x41"
       "A",
       "A", "x", 1, std::nullopt, false,
       "\xB0\x41"
       "x"},
      {"\xD6\xD0"
       "A",
       "\xD0"
       "A",
       "x", 1, std::nullopt, false,
       "\xD6\xD0"
       "A"},
      {"\xD6\xD0"
       "A",
       "\xD0"
       "A",
       "x", 2, std::nullopt, false,
       "\xD6"
       "x"},
      {"a\xD6", "\xD6", "x", 1, std::nullopt, false, "ax"},
      {"中文中文", "文", "字", 1, std::nullopt, false, "中字中字"},
      {"中文中文", "文", "", 5, 1, false, "中文中"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.text) + " / " + Hex(c.sought) + " -> " + Hex(c.replacement) + " start " +
                 std::to_string(c.start) + " count " +
                 (c.count ? std::to_string(*c.count) : std::string("all")) +
                 (c.ignore_case ? " ignore case" : ""));
    EXPECT_EQ(Hex(ReplaceText(c.text, c.sought, c.replacement, c.start, c.count, c.ignore_case)),
              Hex(c.expected));
  }
  EXPECT_EQ(ReplaceText("a b", " "), "ab") << "default replacement is empty";
}

// ---------------------------------------------------------------------------------------------------
// SplitText

struct SplitCase {
  std::string_view text;
  std::string_view delimiter;
  TextList expected;
};

TEST(SplitText, Table) {
  const SplitCase cases[] = {
      {"a;;b;", ";", {"a", "", "b"}},
      {";a", ";", {"", "a"}},
      {"", ";", {}},
      {"", "", {}},
      {"abc", "", {"abc"}},
      {"abc", ";", {"abc"}},
      {";", ";", {""}},
      {";;", ";", {"", ""}},
      {"a; b; c", "; ", {"a", "b", "c"}},
      {"a--b---c", "--", {"a", "b", "-c"}},
      {"\xB0"
       "AxAy",
       "A",
       {"\xB0"
        "Ax",
        "y"}},
      {"\xB0;x", ";", {"\xB0;x"}},
      {"a;\xD6", ";", {"a", "\xD6"}},
      {"中，文，", "，", {"中", "文"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.text) + " at " + Hex(c.delimiter));
    EXPECT_EQ(Hex(SplitText(c.text, c.delimiter)), Hex(c.expected));
  }
}

// ---------------------------------------------------------------------------------------------------
// Spaces and case

TEST(TrimSpaces, OnlyAsciiAndFullWidthSpaces) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"  a b  ", "a b"},
      {"\t a ", "\t a"},
      {"\r\na\r\n", "\r\na\r\n"},
      {"\xA1\xA1词\xA1\xA1", "词"},
      {" \xA1\xA1 词 \xA1\xA1 ", "词"},
      {"   ", ""},
      {"\xA1\xA1", ""},
      {"", ""},
      {"a\xD6", "a"},
      // B0 A1 is a character and the final A1 stands alone: no full-width space at the end.
      {"\xB0\xA1\xA1", "\xB0\xA1"},
      // A1 A1 at the start of the text is a space even when followed by a character.
      {"\xA1\xA1\xB0\xA1", "\xB0\xA1"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(Hex(in));
    EXPECT_EQ(Hex(TrimSpaces(in)), Hex(out));
  }
}

TEST(RemoveSpaces, DropsEverySpaceCharacter) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {" a b\xA1\xA1"
       "c ",
       "abc"},
      {"a\tb\r\n", "a\tb\r\n"},
      {"   ", ""},
      {"", ""},
      // B0 A1 and A1 78 are characters: the bytes A1 A1 across them are no space.
      {"\xB0\xA1\xA1x", "\xB0\xA1\xA1x"},
      {"中 文\xA1\xA1字", "中文字"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(Hex(in));
    EXPECT_EQ(Hex(RemoveSpaces(in)), Hex(out));
  }
}

TEST(CaseMapping, OnlyOneByteAsciiLetters) {
  EXPECT_EQ(ToLowerText("AbC-Z@[`"), "abc-z@[`");
  EXPECT_EQ(ToUpperText("aBc-z@[`{"), "ABC-Z@[`{");
  EXPECT_EQ(Hex(ToLowerText("\xB0\x41")), Hex("\xB0\x41"));
  EXPECT_EQ(Hex(ToUpperText("\xB0\x61")), Hex("\xB0\x61"));
  EXPECT_EQ(Hex(ToLowerText("X\xC1")), Hex("x\xC1"));
  EXPECT_EQ(Hex(ToUpperText("x\xE1"
                            "a")),
            Hex("X\xE1"
                "a"))
      << "E1 61 is one character";
  EXPECT_EQ(ToLowerText("中A文B"), "中a文b");
  EXPECT_EQ(ToUpperText(""), "");
}

// ---------------------------------------------------------------------------------------------------
// TextToInt

TEST(TextToInt, Table) {
  const std::pair<std::string_view, std::int32_t> cases[] = {
      {"80", 80},
      {"\xA3\xB8\xA3\xB0", 80},  // full-width 8 0
      {"1\xA3\xB2", 12},
      {"\xA3\xAD\xA3\xB5", -5},  // full-width minus five
      {"\xA3\xAB"
       "7",
       7},  // full-width plus
      {"\xA1\xA1"
       "9",
       9},  // full-width space
      {"12ab", 12},
      {"12 3", 12},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"+", 0},
      {"  -42", -42},
      {"+7", 7},
      {"\t\n\v\f\r 5", 5},
      {"+ 5", 0},
      {"--5", 0},
      {"007", 7},
      {"2147483647", 2147483647},
      {"2147483648", -2147483647 - 1},
      {"4294967295", -1},
      {"4294967296", 0},
      {"-2147483649", 2147483647},
      {"12345678901", -539222987},
      {"99999999999999999999", 1661992959},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(Hex(in));
    EXPECT_EQ(TextToInt(in), out);
  }
}

// ---------------------------------------------------------------------------------------------------
// TextBetween and CountOccurrences

struct BetweenCase {
  std::string_view text;
  std::string_view before;
  std::string_view after;
  Pos start;
  bool ignore_case;
  std::string_view expected;
};

TEST(TextBetween, Table) {
  const BetweenCase cases[] = {
      {"k=1;x=2", "k=", ";", 1, false, "1"},
      {"k=1;x=2", "x=", ";", 1, false, ""},
      {"k=1;x=2", "y=", ";", 1, false, ""},
      {"k=1;x=2;", "=", ";", 1, false, "1"},
      {"k=1;x=2;", "=", ";", 3, false, "2"},
      {"a=1;a=2;", "a=", ";", 2, false, "2"},
      {"id=\"42\" x", "id=#引号", "#引号", 1, false, "42"},
      {"<a href=\"/p?id=7\">", "href=#引号/p?id=", "#引号>", 1, false, "7"},
      // The after marker is looked for from the end of the before marker.
      {"x=ab=c", "=", "=", 1, false, "ab"},
      {"aXa", "a", "a", 1, false, "X"},
      {"aa", "a", "a", 1, false, ""},
      // Empty markers.
      {"abc;", "", ";", 1, false, "abc"},
      {"abc;", "", ";", 3, false, "abc"},
      {"abc;", "a", "", 1, false, ""},
      {"", "", "", 1, false, ""},
      // Case.
      {"Name=Bob;", "name=", ";", 1, true, "Bob"},
      {"Name=Bob;", "name=", ";", 1, false, ""},
      // Character stepping: B0 3D is one character, so the first "=" is the one at position 4.
      {"\xB0=x=y;", "=", ";", 1, false, "y"},
      {"版本【0.3】", "版本【", "】", 1, false, "0.3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.text) + " between " + Hex(c.before) + " and " + Hex(c.after) + " start " +
                 std::to_string(c.start));
    EXPECT_EQ(Hex(TextBetween(c.text, c.before, c.after, c.start, c.ignore_case)), Hex(c.expected));
  }
}

TEST(CountOccurrences, NonOverlappingAndCaseFoldedByDefault) {
  EXPECT_EQ(CountOccurrences("aaaa", "aa"), 2);
  EXPECT_EQ(CountOccurrences("aaaaa", "aa"), 2);
  EXPECT_EQ(CountOccurrences("aAaA", "aa"), 2);
  EXPECT_EQ(CountOccurrences("aAaA", "aa", true), 0);
  EXPECT_EQ(CountOccurrences("aAaA", "aA", true), 2);
  EXPECT_EQ(CountOccurrences("abc", "x"), 0);
  EXPECT_EQ(CountOccurrences("", "x"), 0);
  EXPECT_EQ(CountOccurrences("\xB0\x41"
                             "A",
                             "a"),
            1);
  EXPECT_EQ(CountOccurrences("中文中文中", "中"), 3);
}

// ---------------------------------------------------------------------------------------------------
// UrlDecode

TEST(UrlDecode, Table) {
  const struct {
    std::string_view in;
    bool utf8;
    std::string_view out;
  } cases[] = {
      {"%E4%BD%A0", true, "\xC4\xE3"},
      {"%e4%bd%a0%E5%A5%BD", true, "你好"},
      {"%D6%D0", false, "\xD6\xD0"},
      {"%41%", false, "A"},
      {"%4", false, "@"},    // a missing digit counts 0
      {"%00x", false, "x"},  // a decoded zero byte adds nothing
      {"a+b", false, "a+b"},
      {"%2B", false, "+"},
      {"%4a", false, "J"},
      {"%G1", false, "\xE1"},  // 16 * -2 + 1
      {"%1G", false, "\x0E"},  // 16 * 1 - 2
      {"%%41", false,
       "\xE4"
       "1"},  // 16 * -2 + 4, then the "1" is plain
      {"中%20文", false, "中 文"},
      {"", false, ""},
      {"", true, ""},
      {"plain", true, "plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.in) + (c.utf8 ? " utf8" : ""));
    EXPECT_EQ(Hex(UrlDecode(c.in, c.utf8)), Hex(c.out));
  }
}

// ---------------------------------------------------------------------------------------------------
// Small builders and byte buffers

TEST(CharFromCode, LowEightBits) {
  EXPECT_EQ(CharFromCode(65), "A");
  EXPECT_EQ(CharFromCode(0x141), "A");
  EXPECT_EQ(CharFromCode(0), "");
  EXPECT_EQ(CharFromCode(256), "");
  EXPECT_EQ(Hex(CharFromCode(-1)), Hex("\xFF"));
  EXPECT_EQ(Hex(CharFromCode(0xD6)), Hex("\xD6"));
}

TEST(BlankText, SpacesAndZeroBytes) {
  EXPECT_EQ(BlankText(3), "   ");
  EXPECT_EQ(BlankText(0), "");
  EXPECT_EQ(BlankText(-2), "");
  EXPECT_EQ(BlankBytes(3), Bytes(std::string(3, '\0')));
  EXPECT_TRUE(BlankBytes(0).empty());
  EXPECT_TRUE(BlankBytes(-1).empty());
}

TEST(ByteBuffers, LeftBytesAndConversions) {
  const Bytes b(std::string("a\0b", 3));
  EXPECT_EQ(LeftBytes(b, 2), Bytes(std::string("a\0", 2)));
  EXPECT_EQ(LeftBytes(b, 10), b);
  EXPECT_TRUE(LeftBytes(b, 0).empty());
  EXPECT_TRUE(LeftBytes(b, -1).empty());

  EXPECT_EQ(TextToBytes("中a"), Bytes(std::string("\xD6\xD0"
                                                  "a")));
  EXPECT_TRUE(TextToBytes("").empty());

  EXPECT_EQ(BytesToText(Bytes(std::string("ab\0cd", 5))), "ab");
  EXPECT_EQ(BytesToText(Bytes(std::string("\0x", 2))), "");
  EXPECT_EQ(BytesToText(Bytes(std::string("abc"))), "abc");
  const Bytes kept(std::string("xy\0z", 4));
  EXPECT_EQ(BytesToText(kept), "xy");
  EXPECT_EQ(kept.size(), 4u);
}

TEST(ReplaceBytes, Table) {
  const struct {
    std::string_view bytes;
    std::string_view sought;
    std::string_view replacement;
    Pos start;
    std::optional<Pos> count;  // none: all
    std::string_view expected;
  } cases[] = {
      {std::string_view("a\0b\0", 4), std::string_view("\0", 1), "-", 1, std::nullopt, "a-b-"},
      // Byte-wise: no character rule.
      {"\xD6\xD0"
       "A",
       "\xD0"
       "A",
       "x", 1, std::nullopt,
       "\xD6"
       "x"},
      {"aXaXa", "a", "b", 2, std::nullopt, "aXbXb"},
      {"abc", "c", "x", 3, std::nullopt, "abx"},
      {"abc", "c", "x", 4, std::nullopt, "abc"},
      {"aXaXa", "a", "b", 1, 1, "bXaXa"},
      {"aXaXa", "a", "b", 1, 0, "aXaXa"},
      {"aXaXa", "a", "b", 1, -1, "aXaXa"},
      {"abc", "", "x", 1, std::nullopt, "abc"},
      {"", "a", "x", 1, std::nullopt, ""},
      {"aaa", "aa", "b", 1, std::nullopt, "ba"},
      {"aa", "a", "aa", 1, std::nullopt, "aaaa"},
      {"AbA", "a", "x", 1, std::nullopt, "AbA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.bytes) + " / " + Hex(c.sought) + " start " + std::to_string(c.start) + " count " +
                 (c.count ? std::to_string(*c.count) : std::string("all")));
    const Bytes in{std::string(c.bytes)};
    EXPECT_EQ(Hex(ReplaceBytes(in, c.sought, c.replacement, c.start, c.count).view()), Hex(c.expected));
  }
  // With start and count left out, every occurrence is replaced.
  EXPECT_EQ(ReplaceBytes(Bytes(std::string("a\0b\0", 4)), std::string_view("\0", 1), "-"),
            Bytes(std::string("a-b-")));
  EXPECT_EQ(ReplaceBytes(Bytes(std::string("a, b")), " "), Bytes(std::string("a,b")));
}

// ---------------------------------------------------------------------------------------------------
// Utf8ToAnsi

TEST(Utf8ToAnsi, ValidTextConvertsExactly) {
  EXPECT_EQ(Hex(Utf8ToAnsi("\xE4\xBD\xA0\xE5\xA5\xBD")), Hex("你好"));
  EXPECT_EQ(Hex(Utf8ToAnsi("\xE4\xBD\xA0")), Hex("\xC4\xE3"));
  EXPECT_EQ(Utf8ToAnsi("abc 123"), "abc 123");
  EXPECT_EQ(Utf8ToAnsi(""), "");
  // 青岚助手：签到！ (full-width colon and exclamation mark)
  EXPECT_EQ(Hex(Utf8ToAnsi("\xE9\x9D\x92\xE5\xB2\x9A\xE5\x8A\xA9\xE6\x89\x8B\xEF\xBC\x9A"
                           "\xE7\xAD\xBE\xE5\x88\xB0\xEF\xBC\x81")),
            Hex("青岚助手：签到！"));
}

TEST(Utf8ToAnsi, CharacterOutsideTheCodePageTakesAStandIn) {
  // U+0E01 (Thai) and U+1F600 (outside the basic plane) have no code-page-936 form.
  for (std::string_view middle : {std::string_view("\xE0\xB8\x81"), std::string_view("\xF0\x9F\x98\x80")}) {
    SCOPED_TRACE(Hex(middle));
    const Text out = Utf8ToAnsi("a" + std::string(middle) + "b");
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out.front(), 'a');
    EXPECT_EQ(out.back(), 'b');
    const std::string_view stand_in = std::string_view(out).substr(1, out.size() - 2);
    EXPECT_LE(stand_in.size(), 2u) << Hex(out);
    EXPECT_EQ(stand_in.find('\0'), std::string_view::npos);
  }
}

// Characters without a best fit become "?", also those ICU deems default-ignorable, and none becomes
// a control byte.
TEST(Utf8ToAnsi, CharacterWithoutBestFitBecomesQuestionMark) {
  const std::string_view cases[] = {
      "\xE2\x80\x8B",      // U+200B zero-width space
      "\xE2\x80\x8D",      // U+200D zero-width joiner
      "\xE2\x80\x8F",      // U+200F right-to-left mark
      "\xEF\xB8\x8F",      // U+FE0F variation selector 16
      "\xEF\xBB\xBF",      // U+FEFF byte-order mark
      "\xE3\x85\xA4",      // U+3164 Hangul filler
      "\xEF\xBF\xB0",      // U+FFF0
      "\xEF\xBF\xA9",      // U+FFE9 half-width leftwards arrow
      "\xEF\xBF\xAE",      // U+FFEE half-width white circle
      "\xF3\xA0\x81\x81",  // U+E0041 tag letter A
  };
  for (std::string_view c : cases) {
    EXPECT_EQ(Hex(Utf8ToAnsi("a" + std::string(c) + "b")), Hex("a?b")) << Hex(c);
  }
  // A zero-width joiner inside a name: 青<ZWJ>岚.
  EXPECT_EQ(Hex(Utf8ToAnsi("\xE9\x9D\x92\xE2\x80\x8D\xE5\xB2\x9A")), Hex("青?岚"));
  // Through the percent-decoding too.
  EXPECT_EQ(Hex(UrlDecode("x%E2%80%8By", true)), Hex("x?y"));
}

TEST(Utf8ToAnsi, InvalidInputDoesNotBreak) {
  const std::string_view cases[] = {
      "\xFF\xFE",
      "\xE4\xBD",
      "\xC0\x80"
      "x",
      "\xED\xA0\x80",
      "\x80"
      "abc",
      "ab\xF4\x90\x80\x80",
      "\xE4"
      "a\xE4",
      "\xF0\x9F\x98",
  };
  for (std::string_view in : cases) {
    SCOPED_TRACE(Hex(in));
    const Text out = Utf8ToAnsi(in);
    EXPECT_EQ(out.find('\0'), std::string::npos);
    EXPECT_LE(out.size(), 2 * in.size() + 2);
  }
}

// ---------------------------------------------------------------------------------------------------
// Randomized agreement with a slow reference that steps by characters and compares bytes.

namespace ref {

bool Lead(std::string_view t, std::size_t i) {
  return static_cast<unsigned char>(t[i]) >= 0x80 && i + 1 < t.size();
}

char Fold(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool MatchAt(std::string_view t, std::size_t i, std::string_view s, bool ignore_case) {
  if (i + s.size() > t.size()) return false;
  for (std::size_t k = 0; k < s.size(); ++k) {
    const char a = t[i + k];
    const char b = s[k];
    if (ignore_case ? Fold(a) != Fold(b) : a != b) return false;
  }
  return true;
}

std::vector<std::size_t> CharStarts(std::string_view t, std::size_t from) {
  std::vector<std::size_t> starts;
  for (std::size_t i = from; i < t.size(); i += Lead(t, i) ? 2 : 1) starts.push_back(i);
  return starts;
}

Pos Find(std::string_view t, std::string_view s, Pos start, bool ic) {
  const std::size_t from = start <= 1 ? 0 : static_cast<std::size_t>(start - 1);
  if (from >= t.size()) return -1;
  if (s.empty()) return 1;
  for (std::size_t i : CharStarts(t, from)) {
    if (MatchAt(t, i, s, ic)) return static_cast<Pos>(i) + 1;
  }
  return -1;
}

Pos FindReverse(std::string_view t, std::string_view s, std::optional<Pos> limit, bool ic) {
  std::string_view part = t;
  if (limit) {
    if (*limit - 1 <= 0) return -1;
    part = t.substr(0, std::min<std::size_t>(static_cast<std::size_t>(*limit - 1), t.size()));
  }
  if (s.empty()) return part.empty() ? -1 : 1;
  Pos last = -1;
  for (std::size_t i : CharStarts(part, 0)) {
    if (MatchAt(part, i, s, ic)) last = static_cast<Pos>(i) + 1;
  }
  return last;
}

Pos Count(std::string_view t, std::string_view s, bool case_sensitive) {
  Pos n = 0;
  for (Pos p = Find(t, s, 1, !case_sensitive); p != -1; p = Find(t, s, p + TextLength(s), !case_sensitive))
    ++n;
  return n;
}

TextList Split(std::string_view t, std::string_view d) {
  if (t.empty()) return {};
  if (d.empty()) return {Text(t)};
  TextList out;
  std::size_t item = 0;
  std::size_t i = 0;
  while (i < t.size()) {
    if (MatchAt(t, i, d, false)) {
      out.emplace_back(t.substr(item, i - item));
      i += d.size();
      item = i;
    } else {
      i += Lead(t, i) ? 2 : 1;
    }
  }
  if (item < t.size()) out.emplace_back(t.substr(item));
  return out;
}

Text Replace(std::string_view t, std::string_view s, std::string_view r, Pos start, std::optional<Pos> count,
             bool ic) {
  if (t.empty() || s.empty() || count == 0) return Text(t);
  const std::size_t from = start <= 1 ? 0 : static_cast<std::size_t>(start - 1);
  if (from >= t.size()) return Text(t);
  Text out(t.substr(0, from));
  std::size_t i = from;
  while (i < t.size()) {
    if (count != 0 && MatchAt(t, i, s, ic)) {
      out += r;
      i += s.size();
      if (count) --*count;
    } else {
      const std::size_t n = Lead(t, i) ? 2 : 1;
      out += t.substr(i, n);
      i += n;
    }
  }
  return out;
}

}  // namespace ref

class RandomText {
 public:
  explicit RandomText(std::uint32_t seed) : rng_(seed) {}

  // ASCII, two-byte characters (some with ASCII-range trail bytes) and now and then a lone lead at the end.
  Text Make(std::size_t max_bytes) {
    static const char ascii[] = {'a', 'b', 'A', 'B', ';', '@', ' ', '='};
    static const unsigned char leads[] = {0x81, 0xA1, 0xB0, 0xD6};
    static const unsigned char trails[] = {0x40, 0x41, 0x61, 0x3B, 0xA1, 0xD0, 0xD6};
    const std::size_t want = Below(max_bytes + 1);
    Text t;
    while (t.size() + 2 <= want) {
      if (Below(2) == 0) {
        t += ascii[Below(sizeof ascii)];
      } else {
        t += static_cast<char>(leads[Below(sizeof leads)]);
        t += static_cast<char>(trails[Below(sizeof trails)]);
      }
    }
    if (Below(4) == 0) t += static_cast<char>(leads[Below(sizeof leads)]);
    return t;
  }

  // Either a few random bytes or a piece of the text cut at any byte (often mid-character).
  Text Sought(const Text& text) {
    if (!text.empty() && Below(2) == 0) {
      const std::size_t at = Below(text.size());
      return text.substr(at, 1 + Below(3));
    }
    return Make(3);
  }

  std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

 private:
  std::mt19937 rng_;
};

TEST(SearchFamily, AgreesWithCharacterSteppingReference) {
  RandomText gen(20240607);
  for (int round = 0; round < 4000; ++round) {
    const Text text = gen.Make(64);
    const Text sought = gen.Sought(text);
    const Text replacement = gen.Make(3);
    const bool ic = gen.Below(2) == 0;
    const Pos start = static_cast<Pos>(gen.Below(text.size() + 4)) - 1;
    const std::optional<Pos> limit =
        gen.Below(3) == 0 ? std::nullopt
                          : std::optional<Pos>(static_cast<Pos>(gen.Below(text.size() + 4)) - 1);
    const std::optional<Pos> count =
        gen.Below(2) == 0 ? std::nullopt : std::optional<Pos>(static_cast<Pos>(gen.Below(3)));
    SCOPED_TRACE("round " + std::to_string(round) + ": " + Hex(text) + " / " + Hex(sought) + " start " +
                 std::to_string(start) + " limit " + (limit ? std::to_string(*limit) : std::string("none")) +
                 " count " + (count ? std::to_string(*count) : std::string("all")) +
                 (ic ? " ignore case" : ""));

    const Pos found = FindText(text, sought, start, ic);
    ASSERT_EQ(found, ref::Find(text, sought, start, ic));
    if (found != -1 && !sought.empty()) {
      const auto starts = ref::CharStarts(text, start <= 1 ? 0 : static_cast<std::size_t>(start - 1));
      ASSERT_NE(std::find(starts.begin(), starts.end(), static_cast<std::size_t>(found - 1)), starts.end())
          << "match begins on a trail byte";
    }
    ASSERT_EQ(FindTextReverse(text, sought, std::nullopt, ic),
              ref::FindReverse(text, sought, std::nullopt, ic));
    ASSERT_EQ(FindTextReverse(text, sought, limit, ic), ref::FindReverse(text, sought, limit, ic));
    if (!sought.empty()) {
      ASSERT_EQ(CountOccurrences(text, sought, !ic), ref::Count(text, sought, !ic));
    }
    ASSERT_EQ(Hex(SplitText(text, sought)), Hex(ref::Split(text, sought)));
    ASSERT_EQ(Hex(ReplaceText(text, sought, replacement, start, count, ic)),
              Hex(ref::Replace(text, sought, replacement, start, count, ic)));
  }
}

// Long texts where the byte the search looks for (the sought text's least common one) turns up at
// almost every other byte without a match, so the search goes on with memmem, whose hits include
// trail bytes.
TEST(SearchFamily, LongTextsFullOfTheByteLookedForAgreeWithTheReference) {
  std::mt19937 rng(936);
  const std::string_view pieces[] = {"a",
                                     "ac",
                                     "\xB0"
                                     "a",
                                     "\xB0\xB0",
                                     "\xB0;",
                                     "c"};
  const std::string_view rare[] = {"ab",
                                   "\xB0"
                                   "ab",
                                   "aab",
                                   "A\xB0"
                                   "a",
                                   "a;",
                                   "\xB0"
                                   "a;"};
  const std::string_view sought_texts[] = {"ab",
                                           "aab",
                                           "a\xB0"
                                           "a",
                                           "\xB0"
                                           "a",
                                           "Ab",
                                           "ca",
                                           "a;",
                                           ";a"};
  for (int round = 0; round < 96; ++round) {
    Text text;
    while (text.size() < 3000) text += rng() % 40 == 0 ? rare[rng() % 6] : pieces[rng() % 6];
    const std::string_view sought = sought_texts[round % 8];
    const bool ic = round % 16 >= 8;
    const Pos start = static_cast<Pos>(rng() % 100);
    SCOPED_TRACE("round " + std::to_string(round) + ": " + Hex(sought) + (ic ? " ignoring case" : ""));
    ASSERT_EQ(FindText(text, sought, start, ic), ref::Find(text, sought, start, ic));
    ASSERT_EQ(FindTextReverse(text, sought, std::nullopt, ic),
              ref::FindReverse(text, sought, std::nullopt, ic));
    ASSERT_EQ(CountOccurrences(text, sought, !ic), ref::Count(text, sought, !ic));
    ASSERT_EQ(Hex(SplitText(text, sought)), Hex(ref::Split(text, sought)));
    ASSERT_EQ(Hex(ReplaceText(text, sought, "#", start, std::nullopt, ic)),
              Hex(ref::Replace(text, sought, "#", start, std::nullopt, ic)));
  }
}

// Outside text as it is shown: every control character of UTF-8 as \xHH, C1 ones (C2 80 to C2 9F)
// included, and nothing else touched (a two-byte character whose second byte is in that range only
// after C2 is a control; other lead bytes keep theirs).
TEST(EscapeControls, WritesEveryControlAsHexAndNothingElse) {
  struct Case {
    std::string_view utf8;
    bool keep_tabs;
    std::string_view shown;
  };
  const Case cases[] = {
      {"plain text", false, "plain text"},
      {"", false, ""},
      {"a\nb\r\n", false, "a\\x0ab\\x0d\\x0a"},
      {"\x1b[2Jbell\x07", false, "\\x1b[2Jbell\\x07"},
      {"tab\there", false, "tab\\x09here"},
      {"tab\there", true, "tab\there"},
      {"del\x7f", false, "del\\x7f"},
      {"c1\xc2\x85\xc2\x9b", false, "c1\\x85\\x9b"},
      {"\xc2\xa0nbsp \xc2\xbfq", false, "\xc2\xa0nbsp \xc2\xbfq"},
      {"\xe4\xb8\x85\xc3\x85", false, "\xe4\xb8\x85\xc3\x85"},  // 丅 and Å: trail bytes in 80-9F
      {"end\xc2", false, "end\xc2"},
      {std::string_view("nul\0x", 5), false, "nul\\x00x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.utf8));
    EXPECT_EQ(EscapeControls(c.utf8, c.keep_tabs), c.shown);
  }
}

TEST(MinutesSeconds, ShowsMinutesOnlyWhenThereAreAny) {
  const std::pair<int, std::string_view> cases[] = {
      {0, "0s"}, {5, "5s"}, {59, "59s"}, {60, "1m00s"}, {65, "1m05s"}, {75, "1m15s"}, {3600, "60m00s"}};
  for (const auto& [seconds, shown] : cases) EXPECT_EQ(MinutesSeconds(seconds), shown) << seconds;
}

}  // namespace
}  // namespace qinglan
