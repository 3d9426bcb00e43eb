#include "text/codepage.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <string_view>
#include <utility>

namespace qinglan {
namespace {

// Owns one ICU converter.
class Converter {
 public:
  explicit Converter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    converter_ = ucnv_open(name, &status);
    if (U_FAILURE(status)) {
      converter_ = nullptr;
      return;
    }
    // Best-fit mappings where the table has them, "?" where it has none.
    ucnv_setFallback(converter_, true);
    if (std::string_view(name) == "windows-936") ucnv_setSubstChars(converter_, "?", 1, &status);
  }
  ~Converter() {
    if (converter_ != nullptr) ucnv_close(converter_);
  }
  Converter(Converter&& other) noexcept : converter_(std::exchange(other.converter_, nullptr)) {}
  Converter& operator=(Converter&&) = delete;
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Bytes to UTF-16; bad input becomes U+FFFD. Streams, so no length limit of ICU's int32 calls.
  [[nodiscard]] std::u16string ToUnicode(std::string_view in) const {
    std::u16string out;
    if (converter_ == nullptr || in.empty()) return out;
    out.resize(in.size() + 16);  // one unit per byte at most for the converters used here
    const char* src = in.data();
    const char* const src_end = in.data() + in.size();
    std::size_t written = 0;
    while (true) {
      UChar* dst = reinterpret_cast<UChar*>(out.data()) + written;
      UChar* const dst_end = reinterpret_cast<UChar*>(out.data()) + out.size();
      UErrorCode status = U_ZERO_ERROR;
      ucnv_toUnicode(converter_, &dst, dst_end, &src, src_end, nullptr, true, &status);
      written = static_cast<std::size_t>(dst - reinterpret_cast<UChar*>(out.data()));
      if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(out.size() * 2);
        continue;
      }
      if (U_FAILURE(status)) written = 0;
      break;
    }
    ucnv_resetToUnicode(converter_);
    out.resize(written);
    return out;
  }

  // UTF-16 to bytes; what the target cannot hold takes a best fit or the substitute.
  [[nodiscard]] std::string FromUnicode(std::u16string_view in) const {
    std::string out;
    if (converter_ == nullptr || in.empty()) return out;
    out.resize(in.size() * 2 + 16);
    const UChar* src = reinterpret_cast<const UChar*>(in.data());
    const UChar* const src_end = src + in.size();
    std::size_t written = 0;
    while (true) {
      char* dst = out.data() + written;
      char* const dst_end = out.data() + out.size();
      UErrorCode status = U_ZERO_ERROR;
      ucnv_fromUnicode(converter_, &dst, dst_end, &src, src_end, nullptr, true, &status);
      written = static_cast<std::size_t>(dst - out.data());
      if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(out.size() * 2);
        continue;
      }
      if (U_FAILURE(status)) written = 0;
      break;
    }
    ucnv_resetFromUnicode(converter_);
    out.resize(written);
    return out;
  }

 private:
  UConverter* converter_ = nullptr;
};

constexpr const char* kCp936 = "windows-936";
constexpr const char* kUtf8 = "UTF-8";

}  // namespace

std::u16string AnsiToUtf16(std::string_view ansi) { return Converter(kCp936).ToUnicode(ansi); }

std::string Utf16ToAnsi(std::u16string_view text) {
  text = text.substr(0, text.find(u'\0'));
  std::string out = Converter(kCp936).FromUnicode(text);
  // Text never holds a zero byte.
  out.resize(std::min(out.size(), out.find('\0')));
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) { return Converter(kUtf8).ToUnicode(utf8); }

std::string Utf16ToUtf8(std::u16string_view text) { return Converter(kUtf8).FromUnicode(text); }

}  // namespace qinglan
