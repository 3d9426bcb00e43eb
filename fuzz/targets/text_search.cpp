// FindText, FindTextReverse, CountOccurrences and TextBetween against the character-stepping
// reference, with the arguments at and beyond their edges.
#include <string>

#include "fuzz_input.h"
#include "reference.h"
#include "text/text.h"

namespace qinglan::fuzz {
namespace {

// The start shown is the position the failing call used: the forward start, the reverse limit, the
// current hit of the backward walk, or a fixed 1 for the count.
std::string Args(const Text& text, const Text& sought, Pos start, bool ignore_case) {
  return "text " + Show(text) + "\nsought " + Show(sought) + "\nstart " + std::to_string(start) +
         (ignore_case ? " ignoring case" : "");
}

}  // namespace
}  // namespace qinglan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qinglan;
  using namespace qinglan::fuzz;
  FuzzInput in(data, size);
  const Pos start = in.Position();
  const std::optional<Pos> limit = in.OptionalPosition();
  const bool ignore_case = in.Flag();
  const bool case_sensitive = in.Flag();
  const Text text = in.NextText();
  const Text sought = in.NextText();
  const Text after = in.NextText();

  const Pos found = FindText(text, sought, start, ignore_case);
  const Pos expected = reference::FindText(text, sought, start, ignore_case);
  FUZZ_CHECK(found == expected, Args(text, sought, start, ignore_case) + "\ngot " + std::to_string(found) +
                                    ", expected " + std::to_string(expected));
  // A hit is a real occurrence at a character start (stepping from the begin position).
  if (found > 0 && !sought.empty() && !ignore_case) {
    // Positions count from 1, so a hit at 3 is compared from byte offset 2. The guard keeps out a
    // miss, whose -1 would wrap to a huge offset and make compare throw, and searches ignoring
    // case, where a hit may differ from the sought bytes.
    FUZZ_CHECK(text.compare(static_cast<std::size_t>(found - 1), sought.size(), sought) == 0,
               Args(text, sought, start, ignore_case));
  }

  const Pos last = FindTextReverse(text, sought, limit, ignore_case);
  const Pos last_expected = reference::FindTextReverse(text, sought, limit, ignore_case);
  // Here -999 only marks an absent limit in the message; the searches themselves get the empty
  // optional.
  FUZZ_CHECK(last == last_expected, Args(text, sought, limit.value_or(-999), ignore_case) + "\nreverse got " +
                                        std::to_string(last) + ", expected " + std::to_string(last_expected));
  // Walking backwards with the found position as the next limit ends, and each step goes back.
  if (!sought.empty()) {
    // Starts without a limit, whatever the input drew, to begin at the last hit. With "a" sought
    // in "abab" the walk goes from 3 to 1 to -1, two steps against a bound of four bytes.
    Pos at = FindTextReverse(text, sought, std::nullopt, ignore_case);
    std::size_t steps = 0;
    while (at != -1) {
      const Pos before = FindTextReverse(text, sought, at, ignore_case);
      // A limit must exclude the hit it names, or the walk would stay in place; the final -1 is
      // below a hit and passes too.
      FUZZ_CHECK(before < at, Args(text, sought, at, ignore_case));
      at = before;
      FUZZ_CHECK(++steps <= text.size(), Args(text, sought, at, ignore_case));
    }
  }

  // This flag has the opposite sense of ignore_case, hence the negation in the message.
  const Pos count = CountOccurrences(text, sought, case_sensitive);
  const Pos count_expected = reference::CountOccurrences(text, sought, case_sensitive);
  FUZZ_CHECK(count == count_expected, Args(text, sought, 1, !case_sensitive) + "\ncount " +
                                          std::to_string(count) + ", expected " +
                                          std::to_string(count_expected));

  // The sought text is the opening mark here and after the closing one.
  const Text between = TextBetween(text, sought, after, start, ignore_case);
  const Text between_expected = reference::TextBetween(text, sought, after, start, ignore_case);
  FUZZ_CHECK(between == between_expected, Args(text, sought, start, ignore_case) + "\nafter " + Show(after) +
                                              "\nbetween " + Show(between) + ", expected " +
                                              Show(between_expected));
  return 0;
}
