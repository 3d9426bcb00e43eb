// Byte-string primitives over code-page-936 text.
//
// Text is a std::string of code-page-936 bytes with no zero byte inside. Positions are 1-based
// byte positions; a search that finds nothing yields -1. Every scanning operation walks the text
// by characters (a byte >= 0x80 followed by another byte is a two-byte character), so a match never
// begins on a trail byte. Case folding touches only ASCII letters. Out-of-range arguments give
// empty results, never errors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qinglan {

using Text = std::string;
using TextList = std::vector<Text>;
using Pos = std::int64_t;

// A counted byte buffer that may hold zero bytes (reply bodies, picture files).
class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::string bytes) : bytes_(std::move(bytes)) {}
  Bytes(const char* data, std::size_t size) : bytes_(data, size) {}

  [[nodiscard]] std::size_t size() const { return bytes_.size(); }
  [[nodiscard]] bool empty() const { return bytes_.empty(); }
  [[nodiscard]] const char* data() const { return bytes_.data(); }
  [[nodiscard]] std::string_view view() const { return bytes_; }
  [[nodiscard]] const std::string& str() const& { return bytes_; }
  [[nodiscard]] std::string&& str() && { return std::move(bytes_); }
  void append(const char* data, std::size_t size) { bytes_.append(data, size); }
  void reserve(std::size_t n) { bytes_.reserve(n); }
  friend bool operator==(const Bytes&, const Bytes&) = default;

 private:
  std::string bytes_;
};

// --- Searching -----------------------------------------------------------------------------------

// Position of the first occurrence of sought at or after start, or -1.
Pos FindText(std::string_view text, std::string_view sought, Pos start = 1, bool ignore_case = false);

// Position of the last occurrence of sought lying wholly before position limit (no limit: the whole
// text), or -1. Searching again with the result as the new limit finds the occurrence before it.
Pos FindTextReverse(std::string_view text, std::string_view sought, std::optional<Pos> limit = std::nullopt,
                    bool ignore_case = false);

// Number of non-overlapping occurrences; ASCII case is folded unless case_sensitive. An empty
// sought text counts 0.
Pos CountOccurrences(std::string_view text, std::string_view sought, bool case_sensitive = false);

// The text between the first `before` at or after start and the first `after` behind it, or empty.
// "#引号" in either marker stands for a double quote.
Text TextBetween(std::string_view text, std::string_view before, std::string_view after, Pos start = 1,
                 bool ignore_case = false);

// --- Cutting and building ------------------------------------------------------------------------

Text LeftText(std::string_view text, Pos n);
Text RightText(std::string_view text, Pos n);
Text MidText(std::string_view text, Pos start, Pos n);
inline Pos TextLength(std::string_view text) {
  return static_cast<Pos>(text.size());
}

// Occurrences of sought at or after start replaced left to right without overlap, at most count of
// them (omitted: all; 0: none).
Text ReplaceText(std::string_view text, std::string_view sought, std::string_view replacement = {},
                 Pos start = 1, std::optional<Pos> count = std::nullopt, bool ignore_case = false);

TextList SplitText(std::string_view text, std::string_view delimiter);

// Spaces are 0x20 and the full-width space A1 A1; tabs and line ends are not.
Text TrimSpaces(std::string_view text);
Text RemoveSpaces(std::string_view text);

Text ToLowerText(std::string_view text);
Text ToUpperText(std::string_view text);

// Leading white space, optional sign, decimal digits; full-width forms read as ASCII; wraps to 32 bits.
std::int32_t TextToInt(std::string_view text);

Text CharFromCode(std::int64_t code);
Text BlankText(Pos n);

// --- Bytes ---------------------------------------------------------------------------------------

Bytes BlankBytes(Pos n);
Bytes LeftBytes(const Bytes& bytes, Pos n);
// Byte-wise replacement, without the character rule; at most count (omitted: all; 0 or less: none).
Bytes ReplaceBytes(const Bytes& bytes, std::string_view sought, std::string_view replacement = {},
                   Pos start = 1, std::optional<Pos> count = std::nullopt);
Bytes TextToBytes(std::string_view text);
// The bytes before the first zero byte, as text.
Text BytesToText(const Bytes& bytes);
Text BytesToText(Bytes&& bytes);

// --- Encodings -----------------------------------------------------------------------------------

// Percent-decoding by byte; "+" stays "+". With utf8, the decoded bytes are taken as UTF-8 and
// converted to code page 936.
Text UrlDecode(std::string_view text, bool utf8 = false);

// UTF-8 bytes to code page 936; characters the code page lacks take a best-fit form or "?".
Text Utf8ToAnsi(std::string_view utf8);

// --- Showing outside text ------------------------------------------------------------------------

// UTF-8 text with every control character (C0, DEL and C1) written as \xHH, so that what a site or
// a file holds never breaks a line, moves a terminal's cursor or ends a field where it is shown; a
// tab stays a tab when keep_tabs. Every other byte stays as it is.
std::string EscapeControls(std::string_view utf8, bool keep_tabs = false);

// A count of seconds as "5s" or "1m05s".
std::string MinutesSeconds(int seconds);

}  // namespace qinglan
