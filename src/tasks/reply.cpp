#include "tasks/reply.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// --- The reply in one pass over its bytes ------------------------------------------------------
//
// The site writes its replies in ASCII, every other character as a \u escape, and now and then a
// message in code-page characters. For such a reply the steps of UnescapeUnicode below reduce to
// one walk over the bytes, with no UTF-16 copy of the reply; only the characters beyond ASCII go
// through the code page converters, kept open for the reply, and each escaped unit and each
// two-byte character only the first time it turns up. What each step comes to:
// - CR LF becomes "{$}" and, at the end, CR LF again: the walk copies the pair. A first lone CR is
//   dropped; any other bare CR or LF fails the string reading, so the result is empty.
// - "\u" becomes "%u": a backslash before "u" starts a percent escape.
// - "'" becomes "’" (U+2019), which the converter writes as A1 AF and the end turns into "'" again:
//   the walk copies "'". So does every U+2019 an escape or a two-byte character gives.
// - The string reading and the script unescape run together: a backslash escape is read where it
//   stands; a percent sign looks at the bytes after it for "uXXXX" or "XX".
// - Code units below 0x80 are their own bytes; the converter gives the others theirs, and a
//   character of the code page converts on its own as it does among others.
// - High bytes: the text primitives read a high byte and the byte after it as one character, the
//   converter reads the code page (0x81-0xFE lead a pair whose second byte is 0x40-0x7E or
//   0x80-0xFE; 0x80 and 0xFF stand alone). Where both read pairs, each pair is one unit, kept per
//   reply. Other high bytes are converted as a run with the byte after it; the readings may then
//   disagree about that byte, which matters only where the steps before the conversion change it
//   (CR, LF, a backslash, "'").
// - "{$}" in the result becomes CR LF: the walk checks at every "}" it writes that the "{" before
//   it is no trail byte.
// Where it cannot be sure to give what the steps give, it gives nothing and the steps run as
// written: a zero byte or a U+0000 (the end of the text, but the rest must still read as a string),
// a surrogate (its pair is read across the units), a backslash escape among the digits of a
// percent escape, a backslash before a high byte, a run of high bytes where the readings disagree
// about a byte the steps change, and a converted character that is one high byte (the primitives
// would read the byte after it with it) or one of "{", "$", "}".

constexpr std::array<std::int8_t, 256> kHexDigits = [] {
  std::array<std::int8_t, 256> digits{};
  digits.fill(-1);
  for (int c = 0; c < 10; ++c) digits['0' + c] = static_cast<std::int8_t>(c);
  for (int c = 0; c < 6; ++c) {
    digits['a' + c] = static_cast<std::int8_t>(10 + c);
    digits['A' + c] = static_cast<std::int8_t>(10 + c);
  }
  return digits;
}();

// Bytes the walk must look at: the escape and percent signs, line ends, "}", every high byte, and a
// zero byte (where the converted text would end), which it leaves to the steps.
constexpr std::array<bool, 256> kStops = [] {
  std::array<bool, 256> stops{};
  for (const char c : {'\\', '%', '\r', '\n', '}', '\0'}) stops[static_cast<unsigned char>(c)] = true;
  for (int c = 0x80; c < 0x100; ++c) stops[c] = true;
  return stops;
}();

class OnePassReply {
 public:
  explicit OnePassReply(std::string_view text) : in_(text), n_(text.size()) {}

  // The decoded reply, or nothing where the steps must run as written.
  std::optional<Text> Decode() {
    out_.resize(n_);  // nothing the walk writes is longer than what it read for it
    o_ = out_.data();
    std::size_t i = 0;
    if (n_ > 0 && in_[0] == '\r' && !(n_ > 1 && in_[1] == '\n')) i = 1;
    while (i < n_) {
      i = CopyPlain(i);
      if (i == n_) break;
      const char c = in_[i];
      // The usual escapes first: "\u" and four hexadecimal digits, often several in a row.
      if (c == '\\') {
        const std::size_t from = i;
        while (i + 6 <= n_ && in_[i] == '\\' && in_[i + 1] == 'u') {
          const int value = FourHex(i + 2);
          if (value < 0) break;
          Unit(static_cast<unsigned>(value));
          if (failed_) return std::nullopt;
          i += 6;
        }
        if (i != from) continue;
      }
      switch (c) {
        case '}':
          Put('}');
          ++i;
          break;
        case '\r':
          if (i + 1 < n_ && in_[i + 1] == '\n') {
            o_[w_++] = '\r';
            o_[w_++] = '\n';
            i += 2;
            break;
          }
          return Text();  // a bare CR: no string
        case '\n':
          return Text();
        case '%':
          if (!Percent(i + 1, i)) return std::nullopt;
          break;
        case '\\':
          if (i + 1 >= n_) return Text();  // a final backslash escapes nothing
          if (!Escape(i)) return std::nullopt;
          break;
        default:
          if (c == '\0' || !HighBytes(i)) return std::nullopt;
      }
      if (failed_) return std::nullopt;
    }
    out_.resize(w_);
    return std::move(out_);
  }

 private:
  // What the converter gave a unit beyond ASCII (unit 0: nothing yet).
  struct Converted {
    char16_t unit = 0;
    std::uint8_t length = 0;
    char bytes[2] = {};
  };

  static unsigned char Byte(char c) { return static_cast<unsigned char>(c); }
  int Hex(std::size_t at) const { return at < n_ ? kHexDigits[Byte(in_[at])] : -1; }
  // The value of the four hexadecimal digits at `at` (all within the reply), or -1.
  int FourHex(std::size_t at) const {
    const int a = kHexDigits[Byte(in_[at])];
    const int b = kHexDigits[Byte(in_[at + 1])];
    const int c = kHexDigits[Byte(in_[at + 2])];
    const int d = kHexDigits[Byte(in_[at + 3])];
    if ((a | b | c | d) < 0) return -1;
    return (a << 12) | (b << 8) | (c << 4) | d;
  }

  // Whether the byte at `at` is a backslash that escapes a character (not the "\u" of "%u"): the
  // unit the reading gives for it is not known without reading on.
  bool EscapesAt(std::size_t at) const {
    return at < n_ && in_[at] == '\\' && !(at + 1 < n_ && in_[at + 1] == 'u');
  }

  // Copies the bytes from i up to the next one that needs a look; returns where that one is.
  std::size_t CopyPlain(std::size_t i) {
    const char* const in = in_.data();
    char* const out = o_;
    std::size_t w = w_;
#if defined(__SSE2__)
    // Sixteen bytes at a time, copied before they are looked at: the result is never longer than
    // what was read, so they fit.
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i percent = _mm_set1_epi8('%');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i brace = _mm_set1_epi8('}');
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n_) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + w), v);
      const __m128i hits = _mm_or_si128(
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, percent)),
                       _mm_cmpeq_epi8(v, zero)),
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, brace)));
      // movemask also takes the high bit of every byte, so a byte from 0x80 up stops the copy too.
      const auto stop = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(hits, v)));
      if (stop != 0) {
        const auto k = static_cast<std::size_t>(__builtin_ctz(stop));
        w_ = w + k;
        return i + k;
      }
      i += 16;
      w += 16;
    }
#endif
    while (i < n_ && !kStops[Byte(in[i])]) out[w++] = in[i++];
    w_ = w;
    return i;
  }

  // Writes one byte of the result, turning a "{$}" it completes into CR LF.
  void Put(char c) {
    if (c == '}' && w_ >= 2 && o_[w_ - 2] == '{' && o_[w_ - 1] == '$' && pair_end_ != w_ - 1) {
      o_[w_ - 2] = '\r';
      o_[w_ - 1] = '\n';
      return;
    }
    o_[w_++] = c;
  }

  // Writes one code unit of the result.
  void Unit(unsigned value) {
    if (value < 0x80) {
      if (value == 0) {
        failed_ = true;
      } else {
        Put(static_cast<char>(value));
      }
      return;
    }
    const Converted* const c = Encoded(value);
    if (c == nullptr) {
      failed_ = true;
      return;
    }
    // Both bytes, though the second may be of no use: every escape that gives a unit from 0x80 up
    // is at least three bytes long, so there is room.
    const std::size_t w = w_;
    std::memcpy(o_ + w, c->bytes, 2);
    w_ = w + c->length;
    if (c->length == 2) pair_end_ = w + 2;
  }

  // Writes what a unit from 0x80 up gave, where the room is not known: false when there is none.
  bool Write(const Converted& c) {
    if (w_ + c.length > n_) return false;
    o_[w_] = c.bytes[0];
    if (c.length == 2) {
      o_[w_ + 1] = c.bytes[1];
      pair_end_ = w_ + 2;
    }
    w_ += c.length;
    return true;
  }

  // The bytes of a unit from 0x80 up, or null where the walk cannot use them.
  const Converted* Encoded(unsigned value) {
    Converted& c = converted_[value % converted_.size()];
    if (c.unit != value && !Convert(value, c)) return nullptr;
    return &c;
  }

  // Asks the converter for the bytes of a unit from 0x80 up; false where the walk cannot use them.
  bool Convert(unsigned value, Converted& c) {
    if (value >= 0xD800 && value <= 0xDFFF) return false;
    const auto unit = static_cast<char16_t>(value);
    if (!encoder_) encoder_.emplace();
    const std::string bytes = (*encoder_)(std::u16string_view(&unit, 1));
    if (bytes == "\xA1\xAF") {  // "’", which the end turns into "'"
      c = {unit, 1, {'\'', 0}};
    } else if (bytes.size() == 2 && Byte(bytes[0]) >= 0x80) {
      c = {unit, 2, {bytes[0], bytes[1]}};
    } else if (bytes.size() == 1 && Byte(bytes[0]) < 0x80 && bytes[0] != '{' && bytes[0] != '$' &&
               bytes[0] != '}') {
      c = {unit, 1, {bytes[0], 0}};
    } else {
      return false;
    }
    return true;
  }

  static bool IsLead(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
  }
  static bool IsTrail(unsigned char b) {
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
  }
  // Whether a pair that both readings take for one character starts at `at`.
  bool PairAt(std::size_t at) const {
    return at + 1 < n_ && IsLead(Byte(in_[at])) && IsTrail(Byte(in_[at + 1]));
  }

  // The characters from the high byte at i up to an ASCII byte where both readings start a
  // character again; i moves there. False where the walk cannot give what the steps give.
  bool HighBytes(std::size_t& i) {
    if (!seen_) seen_ = std::make_unique<HighBytesSeen>();
    while (PairAt(i)) {
      const auto lead = static_cast<std::uint8_t>(in_[i]);
      const auto trail = static_cast<std::uint8_t>(in_[i + 1]);
      Converted& known = seen_->Pair(lead, trail);
      if (known.length == 0) {
        const std::u16string units = seen_->decoder(in_.substr(i, 2));
        const Converted* const c = units.size() == 1 && units[0] >= 0x80 ? Encoded(units[0]) : nullptr;
        if (c == nullptr) return false;
        known = *c;
      }
      // A pair gives two bytes at most.
      const std::size_t w = w_;
      std::memcpy(o_ + w, known.bytes, 2);
      w_ = w + known.length;
      if (known.length == 2) pair_end_ = w + 2;
      i += 2;
    }
    if (i == n_ || Byte(in_[i]) < 0x80) return true;
    if (i + 1 < n_ && Byte(in_[i + 1]) < 0x80) return OddByte(i);
    return OddRun(i);
  }

  // The byte after a run of high bytes, as the run is converted with it.
  struct Next {
    char shown = 0;        // what the converter reads there: a letter in place of a byte the steps change
    bool changed = false;  // both readings must then start a character at it
  };
  static Next NextByte(char next) {
    // The steps change CR, LF, "\\" and "'" before the conversion, and a control byte could be
    // taken for what the converter gives for bytes it cannot read: in their place a letter shows
    // whether the converter would read the run on.
    const bool changed = Byte(next) < 0x20 || next == '\\' || next == '\'';
    return {changed ? 'A' : next, changed};
  }

  // One high byte the readings do not both take for a pair, before an ASCII byte: the usual end of
  // an odd number of high bytes (UTF-8 text read as the code page), so what it gives is kept. The
  // primitives take the ASCII byte for its second: harmless only where the steps leave that byte
  // as it is.
  bool OddByte(std::size_t& i) {
    const auto byte = static_cast<std::uint8_t>(in_[i]);
    const char next = in_[i + 1];
    if (next == '\0' || NextByte(next).changed) return false;
    HighBytesSeen::Odd& known = seen_->odd[(byte * 31u + Byte(next)) % seen_->odd.size()];
    if (known.byte != byte || known.next != next) {
      const char bytes[2] = {static_cast<char>(byte), next};
      const std::u16string units = seen_->decoder(std::string_view(bytes, 2));
      // One unit for both bytes, or one for the high byte and the next byte's own.
      const bool read = units.size() == 1 || (units.size() == 2 && units[1] == static_cast<char16_t>(next));
      if (!read) return false;
      const Converted* const c = units[0] >= 0x80 ? Encoded(units[0]) : nullptr;
      if (c == nullptr) return false;
      known = {byte, next, units.size() == 1, *c};
    }
    if (!Write(known.bytes)) return false;
    i += known.taken ? 2 : 1;
    return w_ <= i;  // the walk writes no further than it has read
  }

  // High bytes from i on that the readings do not both take for pairs (0x80, 0xFF, a lead byte
  // before 0xFF or a byte below 0x40), converted with the byte after them, which the converter
  // may read with the last of them and the primitives may take for that one's second byte.
  bool OddRun(std::size_t& i) {
    std::size_t end = i;
    while (end < n_ && Byte(in_[end]) >= 0x80) ++end;
    std::string bytes(in_.substr(i, end - i));
    bool taken = false;
    if (end < n_) {
      if (in_[end] == '\0') return false;
      const Next next = NextByte(in_[end]);
      bytes += next.shown;
      std::u16string units = seen_->decoder(bytes);
      if (units.empty()) return false;
      taken = units.back() != static_cast<char16_t>(next.shown);
      if (next.changed && (taken || (end - i) % 2 == 1)) return false;
      if (!taken) units.pop_back();
      if (!WriteUnits(units)) return false;
    } else if (!WriteUnits(seen_->decoder(bytes))) {
      return false;
    }
    i = taken ? end + 1 : end;
    return w_ <= i;
  }

  // Writes units a run of high bytes gave.
  bool WriteUnits(std::u16string_view units) {
    if (units.empty()) return false;
    for (const char16_t unit : units) {
      const Converted* const c = unit < 0x80 ? nullptr : Encoded(unit);
      if (c == nullptr || !Write(*c)) return false;
    }
    return true;
  }

  // A percent sign of the string's value, whose next units come from the bytes at p: the script
  // unescape of "%uXXXX" or "%XX", else the sign itself. i moves past what was read. False where a
  // backslash escape stands among the digits.
  bool Percent(std::size_t p, std::size_t& i) {
    if (p < n_ && in_[p] == 'u') {
      unsigned value = 0;
      std::size_t k = 1;
      for (; k <= 4; ++k) {
        const int d = Hex(p + k);
        if (d < 0) break;
        value = value * 16 + static_cast<unsigned>(d);
      }
      if (k > 4) {
        Unit(value);
        i = p + 5;
        return true;
      }
      if (EscapesAt(p + k)) return false;
    } else {
      const int high = Hex(p);
      const int low = Hex(p + 1);
      if (high >= 0 && low >= 0) {
        Unit(static_cast<unsigned>(high * 16 + low));
        i = p + 2;
        return true;
      }
      if (EscapesAt(high < 0 ? p : p + 1)) return false;
    }
    Put('%');
    i = p;
    return true;
  }

  // A unit the string reading gave, the bytes after it starting at next: a "%" is still to be
  // unescaped.
  bool Read(unsigned value, std::size_t next, std::size_t& i) {
    if (value == '%') return Percent(next, i);
    Unit(value);
    i = next;
    return true;
  }

  // The backslash escape at i (a byte follows it).
  bool Escape(std::size_t& i) {
    const char e = in_[i + 1];
    switch (e) {
      case 'u':  // "\u" became "%u"
        return Percent(i + 1, i);
      case '\\':
        // The escaped character is the "%" of a following "\u"...
        if (i + 2 < n_ && in_[i + 2] == 'u') return Percent(i + 2, i);
        Put('\\');
        break;
      case '%':
        return Percent(i + 2, i);
      case 'b':
        Put('\b');
        break;
      case 't':
        Put('\t');
        break;
      case 'n':
        Put('\n');
        break;
      case 'v':
        Put('\v');
        break;
      case 'f':
        Put('\f');
        break;
      case 'r':
        Put('\r');
        break;
      case '\r':
        if (i + 2 < n_ && in_[i + 2] == '\n') {  // the "{" of "{$}" escaped: "{$}" still
          o_[w_++] = '\r';
          o_[w_++] = '\n';
          i += 3;
          return true;
        }
        break;  // a line continuation
      case '\n':
        break;
      case 'x': {
        const int high = Hex(i + 2);
        const int low = Hex(i + 3);
        if (high >= 0 && low >= 0) return Read(static_cast<unsigned>(high * 16 + low), i + 4, i);
        Put('x');
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          unsigned value = static_cast<unsigned>(e - '0');
          std::size_t at = i + 2;
          for (int more = e <= '3' ? 2 : 1; more > 0 && at < n_ && in_[at] >= '0' && in_[at] <= '7'; --more) {
            value = value * 8 + static_cast<unsigned>(in_[at++] - '0');
          }
          return Read(value, at, i);
        }
        if (Byte(e) >= 0x80 || e == '\0') return false;
        Put(e);  // the character alone, "'" for "’" included
    }
    i += 2;
    return true;
  }

  std::string_view in_;
  std::size_t n_;
  Text out_;
  char* o_ = nullptr;
  std::size_t w_ = 0;
  bool failed_ = false;
  std::size_t pair_end_ = 0;                // where the last two-byte character written ends
  std::array<Converted, 256> converted_{};  // by unit, what this reply's units gave so far
  std::optional<AnsiEncoder> encoder_;      // opened at the first unit beyond ASCII
  // What this reply's high bytes gave so far, made at the first of them.
  struct HighBytesSeen {
    struct Odd {
      std::uint8_t byte = 0;
      char next = 0;
      bool taken = false;  // the converter reads the next byte with it
      Converted bytes;
    };
    using PairRow = std::array<Converted, 0xFF - 0x40>;  // by trail byte; length 0: not seen yet

    // What the pair gave, or length 0 when it is new.
    Converted& Pair(std::uint8_t lead, std::uint8_t trail) {
      std::unique_ptr<PairRow>& row = pairs[lead - 0x81];
      if (!row) row = std::make_unique<PairRow>();
      return (*row)[trail - 0x40];
    }

    AnsiDecoder decoder;
    std::array<std::unique_ptr<PairRow>, 0xFF - 0x81> pairs;  // by lead byte, made as they turn up
    std::array<Odd, 256> odd{};
  };
  std::unique_ptr<HighBytesSeen> seen_;
};

}  // namespace

Text UnescapeUnicode(std::string_view text) {
  if (std::optional<Text> decoded = OnePassReply(text).Decode()) return std::move(*decoded);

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

ShownReply ReadShownReply(std::string_view reply) {
  const Text decoded = UnescapeUnicode(reply);
  ShownReply shown{TextBetween(decoded, "\"msg\":\"", "\""), TextBetween(decoded, "\"result\":\"", "\"")};
  if (shown.result.empty()) shown.result = TextBetween(decoded, "\"template\":\"", "\"");
  return shown;
}

}  // namespace qinglan
