#include "text/text.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/codepage.h"

namespace qinglan {
namespace {

constexpr std::size_t npos = std::string_view::npos;

inline unsigned char Byte(char c) {
  return static_cast<unsigned char>(c);
}
inline bool IsHigh(char c) {
  return Byte(c) >= 0x80;
}

// Length of the character starting at i: a high byte followed by another byte is a lead byte.
inline std::size_t CharLen(std::string_view t, std::size_t i) {
  return IsHigh(t[i]) && i + 1 < t.size() ? 2 : 1;
}

inline bool IsFullWidthSpace(std::string_view t, std::size_t i) {
  return i + 1 < t.size() && Byte(t[i]) == 0xA1 && Byte(t[i + 1]) == 0xA1;
}

inline char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool EqualFolded(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

std::size_t ToIndex(Pos p) {
  return static_cast<std::size_t>(p);
}
Pos ToPos(std::size_t i) {
  return static_cast<Pos>(i);
}

// Whether p starts a character when characters are counted from known_start, a character start at
// or before p. The byte after any byte below 0x80 starts a character (that byte is a one-byte
// character or a trail byte, never a lead byte), and from a character start a run of high bytes
// pairs up, so p starts a character exactly when the high bytes between it and the nearest such byte
// (or known_start) are even in number.
bool StartsCharacter(const char* d, std::size_t known_start, std::size_t p) {
  std::size_t j = p;
  while (j > known_start && IsHigh(d[j - 1])) --j;
  return (p - j) % 2 == 0;
}

// The first byte of s[0..n) that is the lower-case letter `lower` or its upper case: b | 0x20 ==
// lower holds exactly for those two.
const char* FindFoldedByte(const char* s, std::size_t n, char lower) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i want = _mm_set1_epi8(lower);
  const __m128i case_bit = _mm_set1_epi8(0x20);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(v, case_bit), want));
    if (hits != 0) return s + i + __builtin_ctz(static_cast<unsigned>(hits));
  }
#endif
  for (; i < n; ++i) {
    if ((s[i] | 0x20) == lower) return s + i;
  }
  return nullptr;
}

// How often a byte turns up in the pages and replies the program reads, roughly: spaces, lower-case
// letters and the bytes of two-byte characters most, then capitals and digits, then punctuation
// (the markers' "<", quotes, brackets), then control bytes.
int Commonness(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b == ' ' || (b >= 'a' && b <= 'z') || b >= 0x80) return 3;
  if ((b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) return 2;
  return b < 0x20 ? 0 : 1;
}

// Candidates for a match: positions where sought's bytes are (exactly, or with ASCII case folded),
// whether or not they start a character. Like string_view::find, it looks for one byte of sought
// (with memchr, or a folded byte scan) and compares the whole there; the byte is sought's least
// common one, so that it turns up seldom (the " " that starts " <tr" is everywhere, the "<" is
// not). Where it keeps turning up without a match, the exact search hands the rest of the text to
// memmem, whose two-way search stays linear whatever the text.
class Candidates {
 public:
  Candidates(std::string_view text, std::string_view sought, std::size_t begin, bool ignore_case)
      : text_(text), sought_(sought), begin_(begin), ignore_case_(ignore_case) {
    for (std::size_t k = 1; k < sought.size(); ++k) {
      if (Commonness(sought[k]) < Commonness(sought[key_])) key_ = k;
    }
    const char key = sought[key_];
    folded_key_ = ignore_case && ((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z'));
    key_byte_ = folded_key_ ? static_cast<char>(key | 0x20) : key;
  }

  // Starts a new search at begin: the misses are counted afresh.
  void Restart(std::size_t begin) {
    begin_ = begin;
    misses_ = 0;
    two_way_ = false;
  }

  // The first candidate at or after from, or npos.
  std::size_t Next(std::size_t from) {
    const char* const d = text_.data();
    const std::size_t n = text_.size();
    const std::size_t m = sought_.size();
    while (from < n && n - from >= m) {
      if (two_way_) {
        const void* hit = memmem(d + from, n - from, sought_.data(), m);
        return hit == nullptr ? npos : static_cast<std::size_t>(static_cast<const char*>(hit) - d);
      }
      // The key byte of every match beginning from `from` on.
      const char* const keys = d + from + key_;
      const std::size_t room = n - from - m + 1;
      const char* hit = folded_key_ ? FindFoldedByte(keys, room, key_byte_)
                                    : static_cast<const char*>(std::memchr(keys, key_byte_, room));
      if (hit == nullptr) return npos;
      const std::size_t p = static_cast<std::size_t>(hit - d) - key_;
      if (ignore_case_ ? EqualFolded(d + p, sought_.data(), m) : std::memcmp(d + p, sought_.data(), m) == 0) {
        return p;
      }
      from = p + 1;
      // More than one key byte in 16 without a match: memmem is the faster, and linear.
      if (++misses_ > 64 && misses_ * 16 > from - begin_ && !ignore_case_) two_way_ = true;
    }
    return npos;
  }

 private:
  std::string_view text_;
  std::string_view sought_;
  std::size_t begin_;
  bool ignore_case_;
  std::size_t key_ = 0;  // where in sought the byte looked for stands
  bool folded_key_ = false;
  char key_byte_ = 0;
  bool two_way_ = false;
  std::size_t misses_ = 0;
};

// Finds a non-empty sought text in a text, once or again and again from where the last match ended.
class Search {
 public:
  Search(std::string_view text, std::string_view sought, bool ignore_case)
      : text_(text), candidates_(text, sought, 0, ignore_case) {}

  // First match at a character start at or after begin (0-based; begin is a character start by
  // definition), or npos. A candidate that turns out to begin on a trail byte moves the known
  // character start past it, so no byte is walked back over twice.
  std::size_t From(std::size_t begin) {
    candidates_.Restart(begin);
    std::size_t known_start = begin;
    std::size_t from = begin;
    while (true) {
      const std::size_t p = candidates_.Next(from);
      if (p == npos) return npos;
      if (StartsCharacter(text_.data(), known_start, p)) return p;
      // p is the trail byte of the character at p - 1; the next character starts at p + 1.
      known_start = p + 1;
      from = p + 1;
    }
  }

 private:
  std::string_view text_;
  Candidates candidates_;
};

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
  const std::size_t i = Search(text, sought, ignore_case).From(begin);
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
  Search search(part, sought, ignore_case);
  std::size_t from = 0;
  while (from < part.size()) {
    const std::size_t i = search.From(from);
    if (i == npos) break;
    last = ToPos(i) + 1;
    from = i + CharLen(part, i);
  }
  return last;
}

Pos CountOccurrences(std::string_view text, std::string_view sought, bool case_sensitive) {
  if (sought.empty()) return 0;
  Pos n = 0;
  Search search(text, sought, !case_sensitive);
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t i = search.From(from);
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
  Search search(text, sought, ignore_case);
  while (true) {
    const std::size_t i = search.From(pos);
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
  Search search(text, delimiter, false);
  while (pos < text.size()) {
    const std::size_t i = search.From(pos);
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

Text ToLowerText(std::string_view text) {
  return MapAsciiLetters(text, FoldAscii);
}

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

Text BlankText(Pos n) {
  return n <= 0 ? Text() : Text(ToIndex(n), ' ');
}

Bytes BlankBytes(Pos n) {
  return n <= 0 ? Bytes() : Bytes(std::string(ToIndex(n), '\0'));
}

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

Bytes TextToBytes(std::string_view text) {
  return Bytes(std::string(text));
}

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

Text Utf8ToAnsi(std::string_view utf8) {
  return Utf16ToAnsi(Utf8ToUtf16(utf8));
}

std::string EscapeControls(std::string_view utf8, bool keep_tabs) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(utf8.size());
  const auto escape = [&](unsigned char code) {
    out += "\\x";
    out += kHex[code >> 4];
    out += kHex[code & 0xF];
  };
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if ((b < 0x20 && !(keep_tabs && b == '\t')) || b == 0x7F) {
      escape(b);
    } else if (b == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F in UTF-8.
      escape(static_cast<unsigned char>(utf8[++i]));
    } else {
      out.push_back(utf8[i]);
    }
  }
  return out;
}

std::string MinutesSeconds(int seconds) {
  const int m = seconds / 60;
  const int s = seconds % 60;
  return m > 0 ? std::to_string(m) + "m" + (s < 10 ? "0" : "") + std::to_string(s) + "s"
               : std::to_string(s) + "s";
}

}  // namespace qinglan
