// MergeCookies and the cookie collection from raw reply headers against references written from
// their documented steps, and the merged form's own promises.
#include "net/cookies.h"

#include <string>

#include "fuzz_input.h"
#include "net/request.h"
#include "reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qinglan;
  using namespace qinglan::fuzz;
  FuzzInput in(data, size);
  const Text cookies_in = in.NextText();
  const Text returned_in = in.NextText();
  const Text headers_in = in.NextText();
  const std::string args = "cookies " + Show(cookies_in) + "\nreturned " + Show(returned_in);

  Text cookies = cookies_in;
  Text returned = returned_in;
  const Text merged = MergeCookies(cookies, returned);
  Text cookies_expected = cookies_in;
  Text returned_expected = returned_in;
  const Text merged_expected = reference::MergeCookies(cookies_expected, returned_expected);
  FUZZ_CHECK(merged == merged_expected,
             args + "\nmerged " + Show(merged) + ", expected " + Show(merged_expected));
  FUZZ_CHECK(cookies == merged, args + "\ncookies " + Show(cookies));
  FUZZ_CHECK(returned == returned_expected, args + "\nreturned after " + Show(returned));

  // Stepping by characters: the only spaces are single blanks right after ";", no item is a deleted
  // cookie, and no item is there twice.
  for (std::size_t i = 0; i < merged.size();) {
    const std::size_t len = static_cast<unsigned char>(merged[i]) >= 0x80 && i + 1 < merged.size() ? 2 : 1;
    const bool blank = len == 1 && merged[i] == ' ';
    const bool wide_blank = len == 2 && merged.compare(i, 2, "\xA1\xA1") == 0;
    FUZZ_CHECK(!wide_blank && (!blank || (i > 0 && merged[i - 1] == ';')), args + "\nmerged " + Show(merged));
    i += len;
  }
  const TextList items = SplitText(merged, "; ");
  for (std::size_t i = 0; i < items.size(); ++i) {
    FUZZ_CHECK(RightText(items[i], 8) != "=deleted", args + "\nmerged " + Show(merged));
    for (std::size_t j = 0; j < i; ++j) FUZZ_CHECK(items[i] != items[j], args + "\nmerged " + Show(merged));
  }
  // A second merge with nothing returned keeps the merged text, unless two items share a name (the
  // reply set one cookie twice) or an item ends in a byte that takes the ";" after it as its trail
  // byte (then a separator is not where the bytes show one).
  std::size_t separators = 0;
  for (std::size_t at = merged.find("; "); at != Text::npos; at = merged.find("; ", at + 1)) ++separators;
  bool clean = separators + 1 == items.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) clean = clean && CookieName(items[i]) != CookieName(items[j]);
  }
  if (clean) {
    Text again = merged;
    Text none;
    FUZZ_CHECK(MergeCookies(again, none) == merged,
               args + "\nmerged " + Show(merged) + "\nagain " + Show(again));
  }

  // The reply's cookies, after the header names are brought to one letter case as the engine does.
  const Text headers = ReplaceText(headers_in, "Set-Cookie", "Set-Cookie", 1, std::nullopt, true);
  const Text headers_expected =
      reference::ReplaceText(headers_in, "Set-Cookie", "Set-Cookie", 1, std::nullopt, true);
  FUZZ_CHECK(headers == headers_expected, "headers " + Show(headers_in));
  const Text list = ReturnedCookies(headers);
  const Text list_expected = reference::ReturnedCookies(headers);
  FUZZ_CHECK(list == list_expected,
             "headers " + Show(headers) + "\nreturned " + Show(list) + ", expected " + Show(list_expected));
  return 0;
}
