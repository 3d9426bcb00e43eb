#include "text/codepage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace qinglan {
namespace {

constexpr const char* kCp936 = "windows-936";
constexpr const char* kUtf8 = "UTF-8";

bool IsControlByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F;
}

// What the code page gives a character it cannot hold: the converter's best fit where it has one,
// else "?". ICU's own substitution leaves out the characters it deems default-ignorable (zero-width
// spaces and joiners, bidirectional marks, variation selectors, the byte-order mark, ...), and its
// fallback table sends five half-width forms (U+FFE9-FFEC, U+FFEE) to control bytes; the code page
// gives "?" for all of them. So the encoder runs without fallbacks, and this callback asks a second
// converter that has them, taking its answer only when it is one and no control byte.
struct StandIn {
  UConverter* best_fit = nullptr;  // opened at the first character that needs it

  ~StandIn() {
    if (best_fit != nullptr) ucnv_close(best_fit);
  }

  // The converter's best fit for c, or 0 bytes.
  int32_t BestFit(UChar32 c, char* out, int32_t capacity) {
    UErrorCode status = U_ZERO_ERROR;
    if (best_fit == nullptr) {
      best_fit = ucnv_open(kCp936, &status);
      if (U_FAILURE(status)) {
        best_fit = nullptr;
        return 0;
      }
      ucnv_setFallback(best_fit, true);
      ucnv_setFromUCallBack(best_fit, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
    UChar units[2];
    int32_t n = 0;
    if (c <= 0xFFFF) {
      units[n++] = static_cast<UChar>(c);
    } else {
      units[n++] = static_cast<UChar>(0xD7C0 + (c >> 10));
      units[n++] = static_cast<UChar>(0xDC00 | (c & 0x3FF));
    }
    const int32_t length = ucnv_fromUChars(best_fit, out, capacity, units, n, &status);
    if (U_FAILURE(status) || std::any_of(out, out + length, IsControlByte)) return 0;
    return length;
  }
};

void U_CALLCONV WriteStandIn(const void* context, UConverterFromUnicodeArgs* args, const UChar*, int32_t,
                             UChar32 code_point, UConverterCallbackReason reason, UErrorCode* status) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  auto* stand_in = static_cast<StandIn*>(const_cast<void*>(context));
  *status = U_ZERO_ERROR;
  char bytes[8];
  const int32_t length = reason == UCNV_UNASSIGNED ? stand_in->BestFit(code_point, bytes, sizeof bytes) : 0;
  if (length > 0) {
    ucnv_cbFromUWriteBytes(args, bytes, length, 0, status);
  } else {
    ucnv_cbFromUWriteSub(args, 0, status);
  }
}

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
    ucnv_setFallback(converter_, true);
    if (std::string_view(name) == kCp936) {
      // Into the code page: best fits and "?" come from the stand-in callback.
      ucnv_setFallback(converter_, false);
      ucnv_setSubstChars(converter_, "?", 1, &status);
      ucnv_setFromUCallBack(converter_, WriteStandIn, &stand_in_, nullptr, nullptr, &status);
    }
  }
  ~Converter() {
    if (converter_ != nullptr) ucnv_close(converter_);
  }
  Converter(Converter&&) = delete;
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
  StandIn stand_in_;
};

}  // namespace

std::u16string AnsiToUtf16(std::string_view ansi) {
  return Converter(kCp936).ToUnicode(ansi);
}

std::string Utf16ToAnsi(std::u16string_view text) {
  return AnsiEncoder()(text);
}

struct AnsiEncoder::Impl {
  Converter converter{kCp936};
};

AnsiEncoder::AnsiEncoder() : impl_(std::make_unique<Impl>()) {}

AnsiEncoder::~AnsiEncoder() = default;

std::string AnsiEncoder::operator()(std::u16string_view text) const {
  text = text.substr(0, text.find(u'\0'));
  std::string out = impl_->converter.FromUnicode(text);
  // Text never holds a zero byte.
  out.resize(std::min(out.size(), out.find('\0')));
  return out;
}

struct AnsiDecoder::Impl {
  Converter converter{kCp936};
};

AnsiDecoder::AnsiDecoder() : impl_(std::make_unique<Impl>()) {}

AnsiDecoder::~AnsiDecoder() = default;

std::u16string AnsiDecoder::operator()(std::string_view ansi) const {
  return impl_->converter.ToUnicode(ansi);
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  return Converter(kUtf8).ToUnicode(utf8);
}

std::string Utf16ToUtf8(std::u16string_view text) {
  return Converter(kUtf8).FromUnicode(text);
}

std::string AnsiToUtf8(std::string_view ansi) {
  return Utf16ToUtf8(AnsiToUtf16(ansi));
}

}  // namespace qinglan
