#include "text/text.h"

#include <algorithm>
#include <cstring>

#include "text/codepage.h"

namespace qinglan {
namespace {

constexpr std::size_t npos = std::string_view::npos;

inline unsigned char Byte(char c) { return static_cast<unsigned char>(c); }
inline bool IsHigh(char c) { return Byte(c) >= 0x80; }

// Length of the character starting at i: a high byte followed by another byte is a lead byte.
inline std::size_t CharLen(std::string_view t, std::size_t i) {
  return IsHigh(t[i]) && i + 1 < t.size() ? 2 : 1;
}

inline bool IsFullWidthSpace(std::string_view t, std::size_t i) {
  return i + 1 < t.size() && Byte(t[i]) == 0xA1 && Byte(t[i + 1]) == 0xA1;
}

inline char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool EqualFolded(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

std::size_t ToIndex(Pos p) { return static_cast<std::size_t>(p); }
Pos ToPos(std::size_t i) { return static_cast<Pos>(i); }

// First match of a non-empty sought at a character start at or after begin (0-based; begin is a
// character start by definition). Exact matches use memmem and then check the candidate's parity:
// the byte after any byte below 0x80 starts a character (that byte is a one-byte character or a trail
// byte), so a candidate starts a character exactly when the run of high bytes before it, counted
// back to such a byte or to a known character start, has even length. The known start only moves
// forward, so every byte is looked at a bounded number of times.
std::size_t FindFrom(std::string_view text, std::string_view sought, std::size_t begin, bool ignore_case) {
  const std::size_t n = text.size();
  const std::size_t m = sought.size();
  if (ignore_case) {
    for (std::size_t i = begin; i < n && n - i >= m; i += CharLen(text, i)) {
      if (EqualFolded(text.data() + i, sought.data(), m)) return i;
    }
    return npos;
  }
  std::size_t known_start = begin;
  std::size_t from = begin;
  while (from < n && n - from >= m) {
    const void* hit = memmem(text.data() + from, n - from, sought.data(), m);
    if (hit == nullptr) return npos;
    const std::size_t p = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    std::size_t j = p;
    while (j > known_start && IsHigh(text[j - 1])) --j;
    if ((p - j) % 2 == 0) return p;
    // p is the trail byte of the character at p - 1; the next character starts at p + 1.
    known_start = p + 1;
    from = p + 1;
  }
  return npos;
}

Text ReplaceQuoteMarker(std::string_view marker) {
  static constexpr std::string_view kQuoteMarker = "#引号";
  if (marker.find('#') == npos) return Text(marker);
  return ReplaceText(marker, kQuoteMarker, "\"");
}

}  // namespace

Pos FindText(std::string_view text, std::string_view sought, Pos start, bool ignore_case) {
  const std::size_t begin = start <= 1 ? 0 : ToIndex(start - 1);
  if (begin >= text.size()) return -1;
  if (sought.empty()) return 1;
  const std::size_t i = FindFrom(text, sought, begin, ignore_case);
  return i == npos ? -1 : ToPos(i) + 1;
}

Pos FindTextReverse(std::string_view text, std::string_view sought, std::optional<Pos> limit,
                    bool ignore_case) {
  std::string_view part = text;
  if (limit) {
    if (*limit <= 1) return -1;  // not `*limit - 1 <= 0`: that overflows for the lowest limit
    part = text.substr(0, std::min(ToIndex(*limit - 1), text.size()));
  }
  if (sought.empty()) return part.empty() ? -1 : 1;
  Pos last = -1;
  std::size_t from = 0;
  while (from < part.size()) {
    const std::size_t i = FindFrom(part, sought, from, ignore_case);
    if (i == npos) break;
    last = ToPos(i) + 1;
    from = i + CharLen(part, i);
  }
  return last;
}

Pos CountOccurrences(std::string_view text, std::string_view sought, bool case_sensitive) {
  if (sought.empty()) return 0;
  Pos n = 0;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t i = FindFrom(text, sought, from, !case_sensitive);
    if (i == npos) break;
    ++n;
    from = i + sought.size();
  }
  return n;
}

Text TextBetween(std::string_view text, std::string_view before, std::string_view after, Pos start,
                 bool ignore_case) {
  const Text b = ReplaceQuoteMarker(before);
  const Text a = ReplaceQuoteMarker(after);
  Pos p = FindText(text, b, start, ignore_case);
  if (p == -1) return {};
  p += TextLength(b);
  const Pos q = FindText(text, a, p, ignore_case);
  if (q == -1) return {};
  return MidText(text, p, q - p);
}

Text LeftText(std::string_view text, Pos n) {
  if (n <= 0) return {};
  return Text(text.substr(0, ToIndex(n)));
}

Text RightText(std::string_view text, Pos n) {
  if (n <= 0) return {};
  if (ToIndex(n) >= text.size()) return Text(text);
  return Text(text.substr(text.size() - ToIndex(n)));
}

Text MidText(std::string_view text, Pos start, Pos n) {
  if (start < 1 || ToIndex(start) > text.size() || n <= 0) return {};
  return Text(text.substr(ToIndex(start - 1), ToIndex(n)));
}

Text ReplaceText(std::string_view text, std::string_view sought, std::string_view replacement, Pos start,
                 std::optional<Pos> count, bool ignore_case) {
  const std::size_t begin = start <= 1 ? 0 : ToIndex(start - 1);
  if (text.empty() || sought.empty() || begin >= text.size() || (count && *count == 0)) return Text(text);
  Pos left = count.value_or(-1);
  Text out;
  out.reserve(text.size());
  out.append(text.substr(0, begin));
  std::size_t pos = begin;
  while (true) {
    const std::size_t i = FindFrom(text, sought, pos, ignore_case);
    if (i == npos) break;
    out.append(text.substr(pos, i - pos));
    out.append(replacement);
    pos = i + sought.size();
    if (left > 0 && --left == 0) break;
  }
  out.append(text.substr(pos));
  return out;
}

TextList SplitText(std::string_view text, std::string_view delimiter) {
  TextList items;
  if (text.empty()) return items;
  if (delimiter.empty()) {
    items.emplace_back(text);
    return items;
  }
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t i = FindFrom(text, delimiter, pos, false);
    if (i == npos) break;
    items.emplace_back(text.substr(pos, i - pos));
    pos = i + delimiter.size();
  }
  if (pos < text.size()) items.emplace_back(text.substr(pos));
  return items;
}

Text TrimSpaces(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t begin = 0;
  while (begin < n) {
    if (text[begin] == ' ') {
      ++begin;
    } else if (IsFullWidthSpace(text, begin)) {
      begin += 2;
    } else {
      break;
    }
  }
  // The end of the last character that is neither a space nor a lone lead byte closing the text.
  std::size_t end = begin;
  for (std::size_t i = begin; i < n;) {
    const std::size_t len = CharLen(text, i);
    const bool space = text[i] == ' ' || IsFullWidthSpace(text, i);
    const bool lone_lead = IsHigh(text[i]) && i + 1 == n;
    if (!space && !lone_lead) end = i + len;
    i += len;
  }
  return Text(text.substr(begin, end - begin));
}

Text RemoveSpaces(std::string_view text) {
  Text out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = CharLen(text, i);
    if (text[i] != ' ' && !IsFullWidthSpace(text, i)) out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

namespace {
template <typename Map>
Text MapAsciiLetters(std::string_view text, Map map) {
  Text out(text);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t len = CharLen(out, i);
    if (len == 1) out[i] = map(out[i]);
    i += len;
  }
  return out;
}
}  // namespace

Text ToLowerText(std::string_view text) { return MapAsciiLetters(text, FoldAscii); }

Text ToUpperText(std::string_view text) {
  return MapAsciiLetters(text, [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
}

std::int32_t TextToInt(std::string_view text) {
  // Full-width forms (row A3) read as their ASCII characters and the full-width space as a space,
  // character by character, without building the converted text.
  std::size_t i = 0;
  auto next = [&]() -> int {
    if (i >= text.size()) return -1;
    const std::size_t len = CharLen(text, i);
    int c = Byte(text[i]);
    if (len == 2) {
      const unsigned char trail = Byte(text[i + 1]);
      if (c == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
        c = trail - 0x80;
      } else if (c == 0xA1 && trail == 0xA1) {
        c = ' ';
      } else {
        c = 0x100;  // any other two-byte character: neither space, sign nor digit
      }
    }
    i += len;
    return c;
  };
  int c = next();
  while (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') c = next();
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = next();
  }
  std::uint32_t value = 0;
  while (c >= '0' && c <= '9') {
    value = value * 10u + static_cast<std::uint32_t>(c - '0');
    c = next();
  }
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

Text CharFromCode(std::int64_t code) {
  const auto b = static_cast<unsigned char>(code & 0xFF);
  if (b == 0) return {};
  return Text(1, static_cast<char>(b));
}

Text BlankText(Pos n) { return n <= 0 ? Text() : Text(ToIndex(n), ' '); }

Bytes BlankBytes(Pos n) { return n <= 0 ? Bytes() : Bytes(std::string(ToIndex(n), '\0')); }

Bytes LeftBytes(const Bytes& bytes, Pos n) {
  if (n <= 0) return {};
  return Bytes(std::string(bytes.view().substr(0, ToIndex(n))));
}

Bytes ReplaceBytes(const Bytes& bytes, std::string_view sought, std::string_view replacement, Pos start,
                   std::optional<Pos> count) {
  const std::size_t begin = start <= 1 ? 0 : ToIndex(start - 1);
  if (bytes.empty() || sought.empty() || begin >= bytes.size() || (count && *count <= 0)) return bytes;
  const std::string_view in = bytes.view();
  Pos left = count.value_or(-1);
  std::string out;
  out.reserve(in.size());
  std::size_t pos = begin;
  out.append(in.substr(0, begin));
  while (left != 0) {
    const std::size_t i = in.find(sought, pos);
    if (i == npos) break;
    out.append(in.substr(pos, i - pos));
    out.append(replacement);
    pos = i + sought.size();
    if (left > 0) --left;
  }
  out.append(in.substr(pos));
  return Bytes(std::move(out));
}

Bytes TextToBytes(std::string_view text) { return Bytes(std::string(text)); }

Text BytesToText(const Bytes& bytes) {
  const std::string_view v = bytes.view();
  return Text(v.substr(0, v.find('\0')));
}

Text BytesToText(Bytes&& bytes) {
  std::string s = std::move(bytes).str();
  const std::size_t zero = s.find('\0');
  if (zero != npos) s.resize(zero);
  return s;
}

Text UrlDecode(std::string_view text, bool utf8) {
  static constexpr std::string_view kDigits = "0123456789ABCDEF";
  const std::size_t n = text.size();
  // A digit past the end counts 0, a byte that is no hexadecimal digit counts -2.
  auto digit = [&](std::size_t j) -> int {
    if (j >= n) return 0;
    const char c = text[j] >= 'a' && text[j] <= 'z' ? static_cast<char>(text[j] - 32) : text[j];
    const std::size_t d = kDigits.find(c);
    return d == npos ? -2 : static_cast<int>(d);
  };
  Text out;
  out.reserve(n);
  for (std::size_t i = 0; i < n;) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      ++i;
      continue;
    }
    out.append(CharFromCode(16 * digit(i + 1) + digit(i + 2)));
    i += 3;
  }
  return utf8 ? Utf8ToAnsi(out) : out;
}

Text Utf8ToAnsi(std::string_view utf8) { return Utf16ToAnsi(Utf8ToUtf16(utf8)); }

}  // namespace qinglan
