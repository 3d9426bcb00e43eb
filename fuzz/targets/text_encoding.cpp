// UrlDecode against the by-byte reference, and the code-page conversions on any bytes: no zero byte
// in a result, and text that is valid code page 936 comes back unchanged through UTF-16 and UTF-8.
#include <string>

#include "fuzz_input.h"
#include "reference.h"
#include "text/codepage.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qinglan;
  using namespace qinglan::fuzz;
  FuzzInput in(data, size);
  const bool utf8 = in.Flag();
  const Text text = in.NextText();
  const std::string args = "text " + Show(text) + (utf8 ? " as UTF-8" : "");

  const Text decoded = UrlDecode(text, utf8);
  const Text bytes = reference::UrlDecode(text);
  const Text expected = utf8 ? Utf8ToAnsi(bytes) : bytes;
  FUZZ_CHECK(decoded == expected, args + "\ndecoded " + Show(decoded) + ", expected " + Show(expected));
  FUZZ_CHECK(decoded.find('\0') == Text::npos, args);

  const Text ansi = Utf8ToAnsi(text);
  FUZZ_CHECK(ansi.find('\0') == Text::npos, args + "\nansi " + Show(ansi));
  const std::u16string wide = AnsiToUtf16(text);
  const Text back = Utf16ToAnsi(wide);
  FUZZ_CHECK(back.find('\0') == Text::npos, args);
  // Valid code page 936 (nothing became U+FFFD) survives both round trips.
  if (wide.find(u'\uFFFD') == std::u16string::npos) {
    FUZZ_CHECK(back == text, args + "\nthrough UTF-16 " + Show(back));
    const Text through_utf8 = Utf8ToAnsi(Utf16ToUtf8(wide));
    FUZZ_CHECK(through_utf8 == text, args + "\nthrough UTF-8 " + Show(through_utf8));
  }
  // UTF-8 that is valid comes back from UTF-16 unchanged.
  const std::u16string from_utf8 = Utf8ToUtf16(text);
  if (from_utf8.find(u'\uFFFD') == std::u16string::npos) {
    FUZZ_CHECK(Utf16ToUtf8(from_utf8) == text, args);
  }
  return 0;
}
