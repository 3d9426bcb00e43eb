// Conversions between code page 936, UTF-8 and UTF-16, through ICU's "windows-936" converter: its
// best fits for what the code page cannot hold, else "?" (never nothing, never a control byte). The
// window converts at its edge with these.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace qinglan {

// Code page 936 to UTF-16. Bytes that are not valid code page 936 become U+FFFD.
std::u16string AnsiToUtf16(std::string_view ansi);

// UTF-16 to code page 936, ending before the first U+0000. A character the code page lacks takes
// its best-fit form where there is one, else "?"; only a control character gives a control byte.
std::string Utf16ToAnsi(std::u16string_view text);

// Utf16ToAnsi with one converter kept open, for many short conversions.
class AnsiEncoder {
 public:
  AnsiEncoder();
  ~AnsiEncoder();
  AnsiEncoder(const AnsiEncoder&) = delete;
  AnsiEncoder& operator=(const AnsiEncoder&) = delete;

  [[nodiscard]] std::string operator()(std::u16string_view text) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// AnsiToUtf16 with one converter kept open, for many short conversions. Each call starts afresh:
// a lead byte left at the end of one is no part of the next.
class AnsiDecoder {
 public:
  AnsiDecoder();
  ~AnsiDecoder();
  AnsiDecoder(const AnsiDecoder&) = delete;
  AnsiDecoder& operator=(const AnsiDecoder&) = delete;

  [[nodiscard]] std::u16string operator()(std::string_view ansi) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Code page 936 to UTF-8, as AnsiToUtf16 reads it.
std::string AnsiToUtf8(std::string_view ansi);

}  // namespace qinglan
