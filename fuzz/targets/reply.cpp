// UnescapeUnicode on any reply, and on the reply folded into ASCII, against a reference that
// writes out each step from its table (the escape reading, the script unescape). Two checks with a
// known answer besides: a text written wholly as \uXXXX escapes decodes to the text itself, and a
// text with nothing to decode (no backslash, no "%", no line end) comes back as it was. Both only
// with text that is valid code page 936, since how other bytes convert is the converter's choice;
// and in both "’" and "{$}" come back as "'" and CR LF, the stand-ins the decoding uses.
#include "tasks/reply.h"

#include <cstdio>
#include <string>

#include "fuzz_input.h"
#include "reference.h"
#include "text/codepage.h"

namespace {

qinglan::Text WithStandInsResolved(const qinglan::Text& t) {
  return qinglan::reference::ReplaceText(qinglan::reference::ReplaceText(t, "’", "'"), "{$}", "\r\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qinglan;
  using namespace qinglan::fuzz;
  FuzzInput in(data, size);
  const Text text = in.NextText();
  const std::string args = "text " + Show(text);

  const Text decoded = UnescapeUnicode(text);
  const Text reference_decoded = reference::UnescapeUnicode(text);
  FUZZ_CHECK(decoded == reference_decoded,
             args + "\ndecoded " + Show(decoded) + ", expected " + Show(reference_decoded));
  FUZZ_CHECK(decoded.find('\0') == Text::npos, args + "\ndecoded " + Show(decoded));

  // The same text folded into ASCII (a zero byte becomes a backslash), so that the decoding's one
  // pass for ASCII replies meets whatever escapes the fuzzer makes, not only replies without a
  // high byte.
  Text ascii = text;
  for (char& c : ascii) c = (c & 0x7F) == 0 ? '\\' : static_cast<char>(c & 0x7F);
  const Text ascii_decoded = UnescapeUnicode(ascii);
  const Text ascii_expected = reference::UnescapeUnicode(ascii);
  FUZZ_CHECK(ascii_decoded == ascii_expected, "text " + Show(ascii) + "\ndecoded " + Show(ascii_decoded) +
                                                  ", expected " + Show(ascii_expected));

  const std::u16string wide = AnsiToUtf16(text);
  if (text.empty() || wide.find(u'\uFFFD') != std::u16string::npos || Utf16ToAnsi(wide) != text) return 0;
  const Text expected = WithStandInsResolved(text);

  Text escaped;
  for (const char16_t unit : wide) {
    char buffer[7];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(unit));
    escaped += buffer;
  }
  const Text unescaped = UnescapeUnicode(escaped);
  FUZZ_CHECK(unescaped == expected,
             args + "\nescaped " + escaped + "\ndecoded " + Show(unescaped) + ", expected " + Show(expected));

  // Only where the text primitives and the converter see the same characters: the primitives'
  // character rule takes the one-byte characters 0x80 and 0xFF for lead bytes.
  if (wide.find_first_of(u"\\%\r\n") == std::u16string::npos &&
      text.find_first_of("\x80\xFF") == Text::npos) {
    FUZZ_CHECK(decoded == expected, args + "\ndecoded " + Show(decoded) + ", expected " + Show(expected));
  }
  return 0;
}
