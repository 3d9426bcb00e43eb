// The server-info parsing: the check's own sequence of TextBetween calls over three reply bodies
// (the check itself needs the network and the window, so its steps are repeated here as it takes
// them), against the same sequence over the reference primitives, and the outcome's promises.
#include <string>

#include "fuzz_input.h"
#include "reference.h"
#include "text/text.h"

namespace {

using qinglan::Text;

struct Outcome {
  enum { Ended, Locked, Open } kind = Ended;
  Text announcement;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

template <typename Between>
Outcome Check(const Text (&bodies)[3], Between between) {
  auto version = [&](const Text& t) { return between(t, "版本【", "】"); };
  Text info = bodies[0];
  if (version(info).empty()) info = bodies[1];
  if (version(info).empty()) info = between(bodies[2], "青岚游戏助手", "-------------------------");
  if (info.empty()) return {};
  if (version(info) != "0.3") return {Outcome::Locked, {}};
  return {Outcome::Open, between(info, "公告【", "】")};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qinglan;
  using namespace qinglan::fuzz;
  FuzzInput in(data, size);
  std::string raw[3] = {in.NextBody(), in.NextBody(), in.Rest()};
  // Reply bodies become text up to their first zero byte.
  const Text bodies[3] = {BytesToText(Bytes(raw[0])), BytesToText(Bytes(raw[1])), BytesToText(Bytes(raw[2]))};
  const std::string args = "sources " + Show(bodies[0]) + "\n" + Show(bodies[1]) + "\n" + Show(bodies[2]);

  const Outcome got = Check(
      bodies, [](const Text& t, std::string_view b, std::string_view a) { return TextBetween(t, b, a); });
  const Outcome expected = Check(bodies, [](const Text& t, std::string_view b, std::string_view a) {
    return reference::TextBetween(t, b, a);
  });
  FUZZ_CHECK(got == expected, args + "\noutcome " + std::to_string(got.kind) + " " + Show(got.announcement) +
                                  ", expected " + std::to_string(expected.kind) + " " +
                                  Show(expected.announcement));
  // An announcement never holds the bracket that closes it.
  FUZZ_CHECK(FindText(got.announcement, "】") == -1, args);
  return 0;
}
