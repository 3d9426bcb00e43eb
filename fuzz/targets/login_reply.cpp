// The login reply's reading over any body, zero bytes included: the kind, the site's message and
// the session id against the classification written plainly (the markers sought in the whole
// body, one character at a time; the texts taken cut at their first zero byte).
#include <string>

#include "account/login.h"
#include "fuzz_input.h"
#include "reference_readers.h"

namespace {

int KindNumber(qinglan::LoginReply::Kind k) {
  return static_cast<int>(k);
}

std::string ShowReply(const qinglan::LoginReply& r) {
  return "kind " + std::to_string(KindNumber(r.kind)) + " message " + qinglan::fuzz::Show(r.message) +
         " session " + qinglan::fuzz::Show(r.captcha_session_id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qinglan;
  using namespace qinglan::fuzz;
  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::string args = "body " + Show(body);

  const LoginReply got = ReadLoginReply(body);
  const LoginReply expected = reference::ReadLoginReply(body);
  FUZZ_CHECK(got.kind == expected.kind && got.message == expected.message &&
                 got.captcha_session_id == expected.captcha_session_id,
             args + "\ngot " + ShowReply(got) + "\nexpected " + ShowReply(expected));

  // Texts never hold a zero byte; only a refusal carries a message; an empty start is no reply.
  FUZZ_CHECK(got.message.find('\0') == Text::npos && got.captcha_session_id.find('\0') == Text::npos, args);
  FUZZ_CHECK(got.kind == LoginReply::Kind::kRefused || got.message.empty(), args + "\n" + ShowReply(got));
  FUZZ_CHECK((got.kind == LoginReply::Kind::kNoReply) == (body.empty() || body[0] == '\0'), args);
  return 0;
}
