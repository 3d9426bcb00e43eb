// Cuts one fuzz input into the arguments of a call, and the check that stops a run with the
// arguments that broke it.
//
// Small parameters (positions, counts, flags) come from the front of the input, one byte each. The
// texts follow, separated by zero bytes: a text never holds a zero byte, so each piece is a text as
// the program sees it. Bodies and files, which may hold zero bytes, take the rest whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "text/text.h"

namespace qinglan::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  // One parameter byte; 0 when the input is used up.
  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }

  bool Flag() { return (Byte() & 1) != 0; }

  // A position or count: mostly small values around the texts' lengths, including 0 and negatives,
  // now and then the extremes of the type.
  Pos Position() {
    const auto b = static_cast<std::int8_t>(Byte());
    if (b == std::numeric_limits<std::int8_t>::min()) return std::numeric_limits<Pos>::min();
    if (b == std::numeric_limits<std::int8_t>::max()) return std::numeric_limits<Pos>::max();
    return b;
  }

  // A position, or none (the argument omitted).
  std::optional<Pos> OptionalPosition() {
    if (Flag()) return std::nullopt;
    return Position();
  }

  // The bytes up to the next zero byte (dropped), or all that is left.
  Text NextText() {
    const std::size_t zero = rest_.find('\0');
    Text t(rest_.substr(0, zero));
    rest_.remove_prefix(zero == std::string_view::npos ? rest_.size() : zero + 1);
    return t;
  }

  // A counted piece that may hold zero bytes: two length bytes, then that many bytes (or fewer
  // when the input ends).
  std::string NextBody() {
    const std::size_t high = Byte();  // two statements: the order of the reads is fixed
    const std::size_t n = high << 8 | Byte();
    std::string b(rest_.substr(0, n));
    rest_.remove_prefix(b.size());
    return b;
  }

  std::string Rest() {
    std::string r(rest_);
    rest_ = {};
    return r;
  }

 private:
  std::string_view rest_;
};

// Printable form of a text for a failure report: printable ASCII as is, every other byte as \xNN.
inline std::string Show(std::string_view t) {
  std::string out = "\"";
  for (const char c : t) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && c != '\\' && c != '"') {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out + "\"";
}

[[noreturn]] inline void Fail(const char* file, int line, const char* what, const std::string& details) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n%s\n", file, line, what, details.c_str());
  std::abort();
}

// The targets' literals and the program's are code-page-936 bytes in every build of this folder,
// or nothing here means what it says: checked once as each target starts.
inline const bool kLiteralBytesChecked = [] {
  const bool own = std::string_view("中【") == "\xD6\xD0\xA1\xBE";
  // The program's "#引号" marker must be the same bytes as ours.
  const bool program = TextBetween("x\"y\"", "#引号", "#引号") == "y";
  if (!own || !program) {
    std::fprintf(stderr, "literals are not code page 936 in this build\n");
    std::abort();
  }
  return true;
}();

}  // namespace qinglan::fuzz

// Aborts (which the fuzzer records as a finding) with the failed condition and the details given,
// an expression building a std::string that is only evaluated on failure.
#define FUZZ_CHECK(condition, details)                                                  \
  do {                                                                                  \
    if (!(condition)) ::qinglan::fuzz::Fail(__FILE__, __LINE__, #condition, (details)); \
  } while (false)
