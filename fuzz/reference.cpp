/*
 * Restates the program's text rules in plain loops over code-page-936 bytes, with URL, cookie and
 * page readers built on top of them. The scanning functions step from one character start to the
 * next through CharLen and compare bytes with MatchAt, so a match never begins on the second byte
 * of a character the scan has stepped over. Positions passed between functions count bytes from 1,
 * and -1 means not found; offsets inside the loops count from 0. Most of the higher functions are
 * chains of FindText, TextBetween, ReplaceText and LeftText, and lean on how these treat empty
 * texts and out-of-range positions. Nothing is kept between calls, but MergeCookies and the
 * bounded AccountNames also write to their arguments.
 */
#include "reference.h"

#include <algorithm>
#include <string>

#include "text/codepage.h"

namespace qinglan::reference {
namespace {

bool High(char c) {
  return static_cast<unsigned char>(c) >= 0x80;
}

// A byte of 0x80 or above followed by another byte starts a two-byte character.
std::size_t CharLen(std::string_view t, std::size_t i) {
  // A length of 2 guarantees that t[i + 1] exists, which IsSpaceAt and TextToInt rely on. A high
  // byte at the very end has length 1.
  return High(t[i]) && i + 1 < t.size() ? 2 : 1;
}

char Fold(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Needs i <= t.size(), or the subtraction wraps. Only the start of a match is tied to a character:
// its end may fall inside one. Folding works on single bytes, so with ignore_case the pairs 81 41
// and 81 61 also compare equal.
bool MatchAt(std::string_view t, std::size_t i, std::string_view s, bool ignore_case) {
  if (t.size() - i < s.size()) return false;
  for (std::size_t k = 0; k < s.size(); ++k) {
    const char a = t[i + k];
    const char b = s[k];
    if (ignore_case ? Fold(a) != Fold(b) : a != b) return false;
  }
  return true;
}

bool IsSpaceAt(std::string_view t, std::size_t i, std::size_t len) {
  if (len == 1) return t[i] == ' ';
  return static_cast<unsigned char>(t[i]) == 0xA1 && static_cast<unsigned char>(t[i + 1]) == 0xA1;
}

// The size as a signed number, so that Length(x) - 2 on an empty text is -2, which LeftText turns
// into an empty result, instead of a huge unsigned value.
Pos Length(std::string_view t) {
  return static_cast<Pos>(t.size());
}

}  // namespace

// Walks from the front, because a byte alone does not tell whether it is a first or second one.
// For D6 D0 41 the offsets 0, 2 and 3 are starts and 1 is not. The offset must not exceed the
// text's size.
bool IsCharacterStart(std::string_view text, std::size_t offset) {
  std::size_t i = 0;
  while (i < offset) i += CharLen(text, i);
  return i == offset;
}

Pos FindText(std::string_view text, std::string_view sought, Pos start, bool ignore_case) {
  const Pos begin = start <= 1 ? 1 : start;
  // Tested before the empty sought text, so an empty text gives -1 even when nothing is sought.
  if (begin - 1 >= Length(text)) return -1;
  // The answer is 1 whatever the start. UrlDecode and AccountNames depend on this.
  if (sought.empty()) return 1;
  // The begin position counts as a character start, whatever lies before it.
  for (auto i = static_cast<std::size_t>(begin - 1); i < text.size(); i += CharLen(text, i)) {
    if (text.size() - i < sought.size()) return -1;
    if (MatchAt(text, i, sought, ignore_case)) return static_cast<Pos>(i) + 1;
  }
  return -1;
}

// With a limit, a match has to end before that position, as only the limit - 1 bytes in front of
// it are searched. The scan still runs forward and keeps the last hit, since character starts can
// only be found from the front.
Pos FindTextReverse(std::string_view text, std::string_view sought, std::optional<Pos> limit,
                    bool ignore_case) {
  std::string_view part = text;
  if (limit) {
    // Also keeps *limit - 1 below from overflowing at the smallest Pos.
    if (*limit <= 1) return -1;
    part = text.substr(0, static_cast<std::size_t>(std::min(*limit - 1, Length(text))));
  }
  if (sought.empty()) return part.empty() ? -1 : 1;
  Pos last = -1;
  for (std::size_t i = 0; i < part.size(); i += CharLen(part, i)) {
    if (MatchAt(part, i, sought, ignore_case)) last = static_cast<Pos>(i) + 1;
  }
  return last;
}

Pos CountOccurrences(std::string_view text, std::string_view sought, bool case_sensitive) {
  // Without this exit the loop would never end: FindText would return 1 each time and the next
  // start would again be 1.
  if (sought.empty()) return 0;  // left open by the rules; the program counts 0
  Pos n = 0;
  // The search resumes behind each match, so matches do not overlap: "aa" occurs once in "aaa".
  for (Pos p = FindText(text, sought, 1, !case_sensitive); p != -1;
       p = FindText(text, sought, p + Length(sought), !case_sensitive)) {
    ++n;
  }
  return n;
}

// Counts bytes, not characters, so the cut may split a two-byte character. Zero and negative
// counts give an empty text, which callers use when they take a trailing delimiter off an empty
// list.
Text LeftText(std::string_view text, Pos n) {
  if (n <= 0) return {};
  return Text(text.substr(0, static_cast<std::size_t>(std::min(n, Length(text)))));
}

Text RightText(std::string_view text, Pos n) {
  if (n <= 0) return {};
  if (n >= Length(text)) return Text(text);
  return Text(text.substr(text.size() - static_cast<std::size_t>(n)));
}

Text MidText(std::string_view text, Pos start, Pos n) {
  if (start < 1 || start > Length(text) || n <= 0) return {};
  // Clamping n to what is left means start + n is never computed, so the largest Pos is a valid
  // count.
  const Pos available = Length(text) - (start - 1);
  return Text(
      text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(std::min(n, available))));
}

// The marker #引号 stands for a double quote in both delimiters. For x"y" with the marker on both
// sides, the first quote is at 2, p becomes 3, the closing quote is at 4, and MidText takes 1
// byte: y. An empty after is found at 1, so q - p is never positive and the result is empty.
Text TextBetween(std::string_view text, std::string_view before, std::string_view after, Pos start,
                 bool ignore_case) {
  const Text b = ReplaceText(before, "#引号", "\"");
  const Text a = ReplaceText(after, "#引号", "\"");
  Pos p = FindText(text, b, start, ignore_case);
  if (p != -1) p += Length(b);
  const Pos q = p == -1 ? -1 : FindText(text, a, p, ignore_case);
  if (p == -1 || q == -1) return {};
  return MidText(text, p, q - p);
}

Text ReplaceText(std::string_view text, std::string_view sought, std::string_view replacement, Pos start,
                 std::optional<Pos> count, bool ignore_case) {
  // A count of 0 replaces nothing, while no count or a negative one replaces every match, because
  // the countdown below only runs for positive values.
  if (text.empty() || sought.empty() || (count && *count == 0)) return Text(text);
  const Pos begin = start < 1 ? 1 : start;
  if (begin - 1 >= Length(text)) return Text(text);
  Text out(text.substr(0, static_cast<std::size_t>(begin - 1)));
  Pos left = count.value_or(0);
  std::size_t i = static_cast<std::size_t>(begin - 1);
  while (i < text.size()) {
    if (text.size() - i < sought.size()) {
      out.append(text.substr(i));
      return out;
    }
    if (MatchAt(text, i, sought, ignore_case)) {
      // The scan goes on in the source text, so the replacement is never searched itself.
      // Replacing "aa" by "b" in "aaaa" with a count of 1 gives "baa".
      out.append(replacement);
      i += sought.size();
      if (count && left > 0 && --left == 0) {
        out.append(text.substr(i));
        return out;
      }
      continue;
    }
    const std::size_t len = CharLen(text, i);
    out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

// Leading and doubled delimiters give empty items, a trailing one does not: ";a;;b;" splits into
// "", "a", "" and "b". An empty text has no items, and an empty delimiter gives the whole text as
// one.
TextList SplitText(std::string_view text, std::string_view delimiter) {
  TextList items;
  if (text.empty()) return items;
  if (delimiter.empty()) return {Text(text)};
  std::size_t item_start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (MatchAt(text, i, delimiter, false)) {
      items.emplace_back(text.substr(item_start, i - item_start));
      i += delimiter.size();
      item_start = i;
    } else {
      i += CharLen(text, i);
    }
  }
  if (item_start < text.size()) items.emplace_back(text.substr(item_start));
  return items;
}

// Cuts the text into characters first, so that the end can be trimmed by whole characters. Both
// the ASCII space and the full-width A1 A1 count as spaces.
Text TrimSpaces(std::string_view text) {
  struct Char {
    std::size_t at, len;
    bool space, lone_lead;
  };
  std::vector<Char> chars;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = CharLen(text, i);
    chars.push_back({i, len, IsSpaceAt(text, i, len), High(text[i]) && len == 1});
    i += len;
  }
  std::size_t first = 0;
  while (first < chars.size() && chars[first].space) ++first;
  // A lone lead byte can only be the last character. It is dropped like a space, and spaces before
  // it go too: "a", a space and a single D6 give "a". At the front only spaces are removed.
  std::size_t last = chars.size();
  while (last > first && (chars[last - 1].space || chars[last - 1].lone_lead)) --last;
  if (first == last) return {};
  return Text(text.substr(chars[first].at, chars[last - 1].at + chars[last - 1].len - chars[first].at));
}

Text RemoveSpaces(std::string_view text) {
  Text out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = CharLen(text, i);
    if (!IsSpaceAt(text, i, len)) out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

Text ToLowerText(std::string_view text) {
  Text out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = CharLen(text, i);
    // Two-byte characters are copied whole, because their second byte may have the value of an
    // ASCII letter.
    out += len == 1 ? Text(1, Fold(text[i])) : Text(text.substr(i, 2));
    i += len;
  }
  return out;
}

Text ToUpperText(std::string_view text) {
  Text out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = CharLen(text, i);
    const char c = text[i];
    out += len == 1 ? Text(1, c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c)
                    : Text(text.substr(i, 2));
    i += len;
  }
  return out;
}

std::int32_t TextToInt(std::string_view text) {
  // First the full-width forms (row A3) and the full-width space become ASCII...
  Text t;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = CharLen(text, i);
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto trail = len == 2 ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (len == 2 && lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
      // Full-width A3 B1 becomes 31, the digit 1; the range A1 to FE maps onto 21 to 7E, so
      // full-width signs work too.
      t += static_cast<char>(trail - 0x80);
    } else if (len == 2 && lead == 0xA1 && trail == 0xA1) {
      t += ' ';
    } else {
      t.append(text.substr(i, len));
    }
    i += len;
  }
  // ...then white space, a sign and digits, byte by byte.
  std::size_t i = 0;
  while (i < t.size() && std::string_view(" \t\n\v\f\r").find(t[i]) != std::string_view::npos) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  // Kept modulo 2^32 after each digit, so long numbers wrap instead of overflowing: 4294967297
  // reads as 1 and 2147483648 as -2147483648. Without digits the result is 0.
  std::uint64_t value = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
    value = (value * 10 + static_cast<unsigned>(t[i] - '0')) & 0xFFFFFFFFu;
  if (negative) value = (0x100000000u - value) & 0xFFFFFFFFu;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

Text UrlDecode(std::string_view text) {
  const Pos n = Length(text);
  auto digit = [&](Pos i) -> Pos {
    // The byte at position i, upper-cased, looked up in the digits; past the end it is the empty
    // text, which is found at position 1.
    const Text byte = i <= n ? ToUpperText(text.substr(static_cast<std::size_t>(i - 1), 1)) : Text();
    // A digit gives 0 to 15, a byte that is no digit gives -1 - 1 = -2, and a position past the
    // end gives 1 - 1 = 0.
    return FindText("0123456789ABCDEF", byte) - 1;
  };
  Text out;
  for (Pos i = 1; i <= n; ++i) {
    if (text[static_cast<std::size_t>(i - 1)] != '%') {
      out += text[static_cast<std::size_t>(i - 1)];
      continue;
    }
    // Malformed escapes are calculated as well: "%4" at the end gives 64, an @, and "%G1" gives 16
    // * -2 + 1 = -31, whose low byte is E1. A result of zero adds nothing to the output, and all
    // three positions are consumed either way.
    const Pos code = 16 * digit(i + 1) + digit(i + 2);
    const auto b = static_cast<char>(code & 0xFF);
    if (b != '\0') out += b;
    i += 2;
  }
  return out;
}

Text UrlHost(std::string_view address, bool keep_port) {
  Text t = ToLowerText(address);
  // TextBetween needs a closing slash, or an address without a path would give an empty host.
  if (RightText(t, 1) != "/") t += "/";
  if (LeftText(t, 8) == "https://") {
    t = TextBetween(t, "https://", "/");
  } else {
    if (FindText(t, "http://") == -1) t = "http://" + t;
    t = TextBetween(t, "http://", "/");
  }
  if (!keep_port) {
    const Pos p = FindText(t, ":");
    if (p != -1) t = LeftText(t, p - 1);
  }
  return t;
}

std::int32_t UrlPort(std::string_view address) {
  const Text h = UrlHost(address, true);
  const Pos p = FindTextReverse(h, ":");
  // Without a colon in the host the scheme decides. With one, "host:81" has p = 5 and the last 7 -
  // 5 = 2 bytes are read; nothing after the colon reads as 0.
  if (p == -1) return ToLowerText(LeftText(address, 5)) == "https" ? 443 : 80;
  return TextToInt(RightText(h, Length(h) - p));
}

Text UrlPath(std::string_view address) {
  const Text h = UrlHost(address);
  const Pos a = FindText(address, h, 1, true);
  const Pos s = FindText(address, "/", a, true);
  if (s == -1) return "/";
  return RightText(address, Length(address) - s + 1);
}

Text CookieName(std::string_view item) {
  const Pos eq = FindText(item, "=");
  return TrimSpaces(eq == -1 ? Text(item) : LeftText(item, eq - 1));
}

namespace {

bool HasCookieNamed(const TextList& items, std::string_view name) {
  return std::any_of(items.begin(), items.end(), [&](const Text& i) { return CookieName(i) == name; });
}

Pos IndexOfItem(const TextList& items, std::string_view text) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) return static_cast<Pos>(i) + 1;
  }
  return -1;
}

// Keeps the first of equal items, in order. Each kept item is followed by the delimiter, so the
// last delimiter is cut off at the end.
Text RemoveDuplicateItems(std::string_view text, std::string_view delimiter) {
  TextList seen;
  Text out;
  for (const Text& i : SplitText(text, delimiter)) {
    if (IndexOfItem(seen, i) == -1) {
      seen.push_back(i);
      out += i;
      out += delimiter;
    }
  }
  return LeftText(out, Length(out) - Length(delimiter));
}

}  // namespace

// Strips spaces from both arguments, then stores the merged list in cookies as well as returning
// it. Returned cookies come first and win over old ones of the same name. Old "a=1; b=2" with
// returned "a=deleted; c=3" gives "c=3; b=2".
Text MergeCookies(Text& cookies, Text& returned) {
  cookies = RemoveSpaces(cookies);
  returned = RemoveSpaces(returned);
  const TextList old = SplitText(cookies, ";");
  TextList merged = SplitText(returned, ";");
  for (const Text& o : old) {
    // The names are compared exactly, case included. Old items already added count too, so the
    // first of several old ones with the same name stays.
    if (!HasCookieNamed(merged, CookieName(o))) merged.push_back(o);
  }
  Text text;
  for (const Text& m : merged) {
    // Deleted cookies are dropped only now: during the merge they had to be present to keep the
    // old cookie of that name out.
    if (RightText(m, 8) != "=deleted") text += m + "; ";
  }
  text = LeftText(text, Length(text) - 2);
  text = RemoveDuplicateItems(text, "; ");
  cookies = text;
  return text;
}

// Takes one name=value pair from each Set-Cookie line and leaves out the attributes behind the
// first semicolon. "Set-Cookie: a=1; path=/" followed by a line "Set-Cookie: b=2" gives "a=1;
// b=2".
Text ReturnedCookies(std::string_view returned_headers) {
  Text list;
  for (const Text& line : SplitText(returned_headers, "\r\n")) {
    if (FindText(line, "Set-Cookie") == -1) continue;
    if (FindText(line, ";") != -1) {
      list += TrimSpaces(TextBetween(line, "Set-Cookie:", ";"));
    } else {
      list += TrimSpaces(ReplaceText(line, "Set-Cookie:", "", 1, std::nullopt, true));
    }
    list += "; ";
  }
  return LeftText(list, Length(list) - 2);
}

namespace {

int Hex(char16_t c) {
  const std::u16string_view digits = u"0123456789abcdef";
  const char16_t lower = c >= u'A' && c <= u'F' ? static_cast<char16_t>(c - u'A' + u'a') : c;
  const std::size_t d = digits.find(lower);
  return d == std::u16string_view::npos ? -1 : static_cast<int>(d);
}

bool Octal(std::u16string_view t, std::size_t k) {
  return k < t.size() && t[k] >= u'0' && t[k] <= u'7';
}

// The body of a single-quoted string literal, with the legacy octal escapes: \ZeroToThree with up
// to two more octal digits, \FourToSeven with up to one. A backslash before a line end continues
// the line; \x without two digits is the letter x (the program's choice where the rules leave it).
bool ReadStringBody(std::u16string_view t, std::u16string& out) {
  for (std::size_t k = 0; k < t.size(); ++k) {
    const char16_t c = t[k];
    // A raw line end is not allowed in the literal, which is why UnescapeUnicode hides \r\n before
    // calling.
    if (c == u'\r' || c == u'\n') return false;
    if (c != u'\\') {
      out += c;
      continue;
    }
    if (++k == t.size()) return false;
    const char16_t e = t[k];
    const std::u16string_view simple_from = u"btnvfr";
    const std::u16string_view simple_to = u"\b\t\n\v\f\r";
    if (const std::size_t s = simple_from.find(e); s != std::u16string_view::npos) {
      out += simple_to[s];
    } else if (e == u'\r') {
      if (k + 1 < t.size() && t[k + 1] == u'\n') ++k;
    } else if (e == u'\n' || e == u'\u2028' || e == u'\u2029') {
      // line continuation: nothing
    } else if (e == u'x' && k + 2 < t.size() && Hex(t[k + 1]) >= 0 && Hex(t[k + 2]) >= 0) {
      out += static_cast<char16_t>(Hex(t[k + 1]) * 16 + Hex(t[k + 2]));
      k += 2;
    } else if (e >= u'0' && e <= u'7') {
      int value = e - u'0';
      // The limit keeps the value within 255: \101 is (1 * 8 + 0) * 8 + 1 = 65, while \477 is 4 *
      // 8 + 7 = 39 followed by a plain 7.
      const std::size_t most = e <= u'3' ? 2 : 1;
      for (std::size_t d = 0; d < most && Octal(t, k + 1); ++d) value = value * 8 + (t[++k] - u'0');
      out += static_cast<char16_t>(value);
    } else {
      out += e;
    }
  }
  return true;
}

// ECMA-262 Annex B `unescape`, step by step.
std::u16string ScriptUnescape(std::u16string_view s) {
  std::u16string r;
  const std::size_t length = s.size();
  for (std::size_t k = 0; k < length; ++k) {
    char16_t c = s[k];
    if (c == u'%') {
      // The length test comes first, so no unit past the end is read. %u4E2D gives 4 * 4096 + 14 *
      // 256 + 2 * 16 + 13 = 20013. A percent sign that starts no complete escape is copied, and
      // decoded output is not scanned again: %2541 becomes %41.
      if (k + 6 <= length && s[k + 1] == u'u' && Hex(s[k + 2]) >= 0 && Hex(s[k + 3]) >= 0 &&
          Hex(s[k + 4]) >= 0 && Hex(s[k + 5]) >= 0) {
        c = static_cast<char16_t>(Hex(s[k + 2]) * 4096 + Hex(s[k + 3]) * 256 + Hex(s[k + 4]) * 16 +
                                  Hex(s[k + 5]));
        k += 5;
      } else if (k + 3 <= length && Hex(s[k + 1]) >= 0 && Hex(s[k + 2]) >= 0) {
        c = static_cast<char16_t>(Hex(s[k + 1]) * 16 + Hex(s[k + 2]));
        k += 2;
      }
    }
    r += c;
  }
  return r;
}

}  // namespace

Text UnescapeUnicode(std::string_view text) {
  Text t = ReplaceText(text, "\r\n", "{$}");
  if (!t.empty() && t.front() == '\r') t.erase(0, 1);
  if (FindText(t, "\\u") != -1) t = ReplaceText(t, "\\u", "%u");
  t = ReplaceText(t, "'", "’");
  std::u16string read;
  if (!ReadStringBody(AnsiToUtf16(t), read)) return {};
  t = Utf16ToAnsi(ScriptUnescape(read));
  t = ReplaceText(t, "’", "'");
  return ReplaceText(t, "{$}", "\r\n");
}

Text ParsePoints(std::string_view page) {
  const Pos p = FindText(page, " <tr class=\"odd\"> ");
  // The offset counts from the start of the row marker, not its end. When the marker is absent p
  // is -1 and the search starts at 61.
  return TextBetween(page, " <td>", "</td>", p + 62);
}

Text ExtractItemId(std::string_view page) {
  const std::string_view m =
      "input type=\"text\" maxlength=\"300\" placeholder=\"\" class=\"emoji_input_cmt\">";
  const Pos last = FindTextReverse(page, m);
  // The limit makes this match end before the last one begins, so block is what lies between the
  // final two markers. With fewer than two markers TextBetween finds no closing one, and the
  // result is empty.
  const Pos second_last = FindTextReverse(page, m, last - 2);
  const Text block = TextBetween(page, m, m, second_last - 2);
  return TextBetween(block, "data-pid=\"", "\"");
}

// Makes one pass for each "]". A pass looks up the previous name and takes the next bracketed text
// from there: in "[a]x[b]y" the name a is found at 2, so the next "[" is the one at 5. The empty
// first name is found at 1. A name is looked up at its first place in the file, so an earlier
// occurrence leads the walk back and names may repeat; n bounds its length.
TextList AccountNames(std::string_view file_text) {
  TextList names;
  const Pos n = CountOccurrences(file_text, "]");
  Text previous;
  for (Pos i = 0; i < n; ++i) {
    const Pos at = FindText(file_text, previous);
    Text name = TextBetween(file_text, "[", "]", at);
    names.push_back(name);
    previous = std::move(name);
  }
  return names;
}

TextList AccountNames(std::string_view file_text, std::size_t max_names, std::size_t max_bytes, bool& cut) {
  const TextList walk = AccountNames(file_text);
  TextList names;
  std::size_t bytes = 0;
  cut = false;
  for (const Text& name : walk) {
    // cut is set only when a name is really left out; a list that exactly fills either limit is
    // complete. Only the bytes of the names count, and the limits apply after the full walk.
    if (names.size() == max_names || bytes + name.size() > max_bytes) {
      cut = true;
      break;
    }
    bytes += name.size();
    names.push_back(name);
  }
  return names;
}

}  // namespace qinglan::reference
