#include "tasks/reply.h"

#include <string>

#include "text/codepage.h"

namespace qinglan {
namespace {

constexpr std::string_view kLineBreakPlaceholder = "{$}";
constexpr std::string_view kApostropheStandIn = "’";  // A1 AF: keeps "'" out of the string reading

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool IsOctal(char16_t c) {
  return c >= u'0' && c <= u'7';
}

// Both readings below never write more code units than they read, so they rewrite the text in
// place: the write position never passes the read position, and nothing is copied or grown.

// Reads t as the body of a single-quoted ECMAScript string literal (with the legacy octal escapes)
// and leaves the string's value in t. False when t is no such body: a bare CR or LF, or a final
// backslash that escapes nothing.
bool ReadScriptString(std::u16string& t) {
  const std::size_t n = t.size();
  char16_t* const out = t.data();
  std::size_t w = 0;
  for (std::size_t i = 0; i < n;) {
    const char16_t c = t[i];
    if (c == u'\r' || c == u'\n') return false;
    if (c != u'\\') {
      out[w++] = c;
      ++i;
      continue;
    }
    if (i + 1 >= n) return false;
    const char16_t e = t[i + 1];
    i += 2;
    switch (e) {
      case u'b':
        out[w++] = u'\b';
        break;
      case u't':
        out[w++] = u'\t';
        break;
      case u'n':
        out[w++] = u'\n';
        break;
      case u'v':
        out[w++] = u'\v';
        break;
      case u'f':
        out[w++] = u'\f';
        break;
      case u'r':
        out[w++] = u'\r';
        break;
      // A backslash before a line end continues the line: nothing is added.
      case u'\r':
        if (i < n && t[i] == u'\n') ++i;
        break;
      case u'\n':
      case u'\u2028':
      case u'\u2029':
        break;
      case u'x':
        if (i + 1 < n && HexValue(t[i]) >= 0 && HexValue(t[i + 1]) >= 0) {
          out[w++] = static_cast<char16_t>(HexValue(t[i]) * 16 + HexValue(t[i + 1]));
          i += 2;
        } else {
          out[w++] = u'x';  // no two digits follow: the letter alone, like any other escape
        }
        break;
      default:
        if (IsOctal(e)) {
          // Up to three digits from 0-3, up to two from 4-7: the value never passes 255.
          int value = e - u'0';
          const int more = e <= u'3' ? 2 : 1;
          for (int k = 0; k < more && i < n && IsOctal(t[i]); ++k, ++i) value = value * 8 + (t[i] - u'0');
          out[w++] = static_cast<char16_t>(value);
        } else {
          out[w++] = e;
        }
    }
  }
  t.resize(w);
  return true;
}

// The script `unescape` function, on t: %uXXXX and %XX become code units; any other "%" stays.
void Unescape(std::u16string& t) {
  const std::size_t n = t.size();
  char16_t* const out = t.data();
  std::size_t w = 0;
  for (std::size_t i = 0; i < n;) {
    if (t[i] == u'%') {
      if (i + 6 <= n && t[i + 1] == u'u' && HexValue(t[i + 2]) >= 0 && HexValue(t[i + 3]) >= 0 &&
          HexValue(t[i + 4]) >= 0 && HexValue(t[i + 5]) >= 0) {
        out[w++] = static_cast<char16_t>((HexValue(t[i + 2]) << 12) | (HexValue(t[i + 3]) << 8) |
                                         (HexValue(t[i + 4]) << 4) | HexValue(t[i + 5]));
        i += 6;
        continue;
      }
      if (i + 3 <= n && HexValue(t[i + 1]) >= 0 && HexValue(t[i + 2]) >= 0) {
        out[w++] = static_cast<char16_t>((HexValue(t[i + 1]) << 4) | HexValue(t[i + 2]));
        i += 3;
        continue;
      }
    }
    out[w++] = t[i++];
  }
  t.resize(w);
}

}  // namespace

Text UnescapeUnicode(std::string_view text) {
  Text t = ReplaceText(text, "\r\n", kLineBreakPlaceholder);
  if (!t.empty() && t.front() == '\r') t.erase(0, 1);
  if (FindText(t, "\\u") != -1) t = ReplaceText(t, "\\u", "%u");
  t = ReplaceText(t, "'", kApostropheStandIn);

  std::u16string u = AnsiToUtf16(t);
  if (!ReadScriptString(u)) return {};
  Unescape(u);
  t = Utf16ToAnsi(u);

  t = ReplaceText(t, kApostropheStandIn, "'");
  return ReplaceText(t, kLineBreakPlaceholder, "\r\n");
}

void ShowReply(Controls& controls, std::string_view reply) {
  const Text decoded = UnescapeUnicode(reply);
  const Text msg = TextBetween(decoded, "\"msg\":\"", "\"");
  if (!msg.empty()) controls.SetStatusPart(0, "辅助状态：" + msg);
  Text result = TextBetween(decoded, "\"result\":\"", "\"");
  if (result.empty()) result = TextBetween(decoded, "\"template\":\"", "\"");
  controls.SetStatusPart(1, result);
}

}  // namespace qinglan
