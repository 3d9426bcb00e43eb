// ReplaceText, SplitText, TrimSpaces, RemoveSpaces, the case mappings, TextToInt and the cutting
// operations against the character-stepping reference.
#include <string>

#include "fuzz_input.h"
#include "reference.h"
#include "text/text.h"

namespace {

// Writes the list for a failure message with a space after each item, so an empty list shows as []
// and stays distinct from a list holding one empty item.
std::string Items(const qinglan::TextList& items) {
  std::string out = "[";
  for (const auto& i : items) out += qinglan::fuzz::Show(i) + " ";
  return out + "]";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qinglan;
  using namespace qinglan::fuzz;
  // The order of these reads settles which input bytes feed which argument, so reordering them
  // gives a saved input another meaning.
  FuzzInput in(data, size);
  const Pos start = in.Position();
  const Pos n = in.Position();
  // An absent count is a case of its own, passed on as an empty optional and shown as "none", not
  // as zero.
  const std::optional<Pos> count = in.OptionalPosition();
  const bool ignore_case = in.Flag();
  const Text text = in.NextText();
  const Text sought = in.NextText();
  const Text replacement = in.NextText();
  const std::string args = "text " + Show(text) + "\nsought " + Show(sought) + "\nreplacement " +
                           Show(replacement) + "\nstart " + std::to_string(start) + " n " +
                           std::to_string(n) + " count " + (count ? std::to_string(*count) : "none") +
                           (ignore_case ? " ignoring case" : "");

  const Text replaced = ReplaceText(text, sought, replacement, start, count, ignore_case);
  const Text replaced_expected = reference::ReplaceText(text, sought, replacement, start, count, ignore_case);
  FUZZ_CHECK(replaced == replaced_expected,
             args + "\nreplace " + Show(replaced) + ", expected " + Show(replaced_expected));

  const TextList items = SplitText(text, sought);
  const TextList items_expected = reference::SplitText(text, sought);
  FUZZ_CHECK(items == items_expected,
             args + "\nsplit " + Items(items) + ", expected " + Items(items_expected));
  // Joined again at the delimiter, the items give the text back, but for a final delimiter.
  if (!sought.empty() && !items.empty()) {
    // The delimiter goes in front of each item but the first. If "a,b," splits into a and b,
    // joined is "a,b" and only joined + sought matches the text. Either form passes here; the
    // comparison with the reference above settles which one is right.
    Text joined;
    for (std::size_t i = 0; i < items.size(); ++i) joined += (i == 0 ? "" : sought) + items[i];
    FUZZ_CHECK(joined == text || joined + sought == text, args + "\njoined " + Show(joined));
  }

  FUZZ_CHECK(TrimSpaces(text) == reference::TrimSpaces(text), args + "\ntrim " + Show(TrimSpaces(text)));
  FUZZ_CHECK(RemoveSpaces(text) == reference::RemoveSpaces(text),
             args + "\nremove " + Show(RemoveSpaces(text)));
  FUZZ_CHECK(ToLowerText(text) == reference::ToLowerText(text), args);
  FUZZ_CHECK(ToUpperText(text) == reference::ToUpperText(text), args);
  FUZZ_CHECK(TextToInt(text) == reference::TextToInt(text),
             args + "\nint " + std::to_string(TextToInt(text)) + ", expected " +
                 std::to_string(reference::TextToInt(text)));

  // The length n goes in as drawn, with no clamping here, so both sides must agree on lengths
  // outside the text.
  FUZZ_CHECK(LeftText(text, n) == reference::LeftText(text, n), args);
  FUZZ_CHECK(RightText(text, n) == reference::RightText(text, n), args);
  FUZZ_CHECK(MidText(text, start, n) == reference::MidText(text, start, n),
             args + "\nmid " + Show(MidText(text, start, n)));
  return 0;
}
