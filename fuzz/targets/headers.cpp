// The reply header handling of the request engine: the final reply's block gathered line by line
// as libcurl hands the lines over (several status blocks: interim replies, a proxy's answer), its
// cookies collected after the Set-Cookie names are brought to one case; and the redirect rules,
// NextHop and AddressOrigin, against the rules written plainly and their promises.
#include <climits>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "net/request.h"
#include "reference.h"
#include "reference_readers.h"

namespace {

using qinglan::Text;
using qinglan::fuzz::Show;

std::string ShowHop(const std::optional<qinglan::RequestHop>& h) {
  if (!h) return "none";
  return Show(h->url) + " body " + std::to_string(h->send_body) + " post " + std::to_string(h->post) +
         " cookie " + std::to_string(h->send_cookie);
}

bool SameHop(const std::optional<qinglan::RequestHop>& a, const std::optional<qinglan::RequestHop>& b) {
  if (!a || !b) return !a && !b;
  return a->url == b->url && a->send_body == b->send_body && a->post == b->post &&
         a->send_cookie == b->send_cookie;
}

// "scheme://host:port": http or https, a host, a decimal port 0 to 65535 written without leading zeros.
bool OriginShaped(const Text& o) {
  std::size_t host_at = 0;
  if (o.rfind("http://", 0) == 0) {
    host_at = 7;
  } else if (o.rfind("https://", 0) == 0) {
    host_at = 8;
  } else {
    return false;
  }
  const std::size_t colon = o.rfind(':');
  if (colon == std::string::npos || colon <= host_at) return false;
  const std::string host = o.substr(host_at, colon - host_at);
  const std::string port = o.substr(colon + 1);
  if (host.find_first_of("/?#@ \t\r\n") != std::string::npos) return false;
  for (const char c : host) {
    if (c >= 'A' && c <= 'Z') return false;
  }
  if (port.empty() || port.size() > 5 || (port.size() > 1 && port[0] == '0')) return false;
  if (port.find_first_not_of("0123456789") != std::string::npos) return false;
  return std::stol(port) <= 65535;
}

void CheckOrigin(const std::string& address) {
  const Text o = qinglan::AddressOrigin(address);
  if (o.empty()) return;
  FUZZ_CHECK(OriginShaped(o), "address " + Show(address) + "\norigin " + Show(o));
  const Text again = qinglan::AddressOrigin(o);
  FUZZ_CHECK(again == o, "address " + Show(address) + "\norigin " + Show(o) + "\nits origin " + Show(again));
}

constexpr long kStatuses[16] = {301, 302, 303, 307, 308, 300, 304,      305,
                                306, 200, 0,   399, 400, -1,  LONG_MAX, LONG_MIN};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qinglan;
  using namespace qinglan::fuzz;
  FuzzInput in(data, size);
  const long status = kStatuses[in.Byte() % 16];
  const std::uint8_t flags = in.Byte();
  RequestHop hop;
  hop.send_body = (flags & 1) != 0;
  hop.post = (flags & 2) != 0;
  hop.send_cookie = (flags & 4) != 0;
  const bool raw_first_origin = (flags & 8) != 0;
  hop.url = in.NextText();
  const Text location = in.NextText();
  const Text first = in.NextText();
  const std::string stream = in.Rest();

  // --- Origins ---
  for (const std::string& a : {hop.url, location, first}) CheckOrigin(a);

  // --- Redirects ---
  // The engine passes the first address's origin; now and then any text stands in for it.
  const Text first_origin = raw_first_origin ? first : AddressOrigin(first);
  const std::string args = "hop " + ShowHop(hop) + "\nstatus " + std::to_string(status) + "\nlocation " +
                           Show(location) + "\nfirst origin " + Show(first_origin);
  const std::optional<RequestHop> next = NextHop(hop, status, location, first_origin);
  const std::optional<RequestHop> expected = reference::NextHop(hop, status, location, first_origin);
  FUZZ_CHECK(SameHop(next, expected), args + "\nnext " + ShowHop(next) + "\nexpected " + ShowHop(expected));
  if (next) {
    const Text from = AddressOrigin(hop.url);
    const Text to = AddressOrigin(next->url);
    FUZZ_CHECK(next->url == location && !to.empty(), args + "\nnext " + ShowHop(next));
    // Never from https to http, whether the address or its origin says https.
    FUZZ_CHECK(!(reference::IsHttps(hop.url) || reference::IsHttps(from)) || reference::IsHttps(to),
               args + "\nnext " + ShowHop(next));
    // A body goes only where the one before went.
    FUZZ_CHECK(!next->send_body || (to == from && !from.empty()), args + "\nnext " + ShowHop(next));
    FUZZ_CHECK(next->send_cookie == (to == first_origin), args + "\nnext " + ShowHop(next));
    // POST is never without its body, when it was not before.
    if (!hop.post || hop.send_body)
      FUZZ_CHECK(!next->post || next->send_body, args + "\nnext " + ShowHop(next));
  }

  // --- The final reply's headers and their cookies ---
  // libcurl hands over one line at a time, each with its LF.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t lf = stream.find('\n', at);
    const std::size_t end = lf == std::string::npos ? stream.size() : lf + 1;
    lines.push_back(stream.substr(at, end - at));
    at = end;
  }
  ReplyHeaders headers;
  for (const std::string& line : lines) {
    const bool fresh = headers.Add(line);
    FUZZ_CHECK(fresh == line.starts_with("HTTP/"), "line " + Show(line));
  }
  const std::string block = reference::FinalReplyHeaders(lines);
  FUZZ_CHECK(headers.text() == block,
             "stream " + Show(stream) + "\nheaders " + Show(headers.text()) + "\nexpected " + Show(block));
  // The engine's returned headers and cookies: only the final block's Set-Cookie lines count.
  const Text returned = ReplaceText(headers.text(), "Set-Cookie", "Set-Cookie", 1, std::nullopt, true);
  const Text returned_expected =
      reference::ReplaceText(block, "Set-Cookie", "Set-Cookie", 1, std::nullopt, true);
  FUZZ_CHECK(returned == returned_expected, "stream " + Show(stream) + "\nreturned " + Show(returned));
  const Text cookies = ReturnedCookies(returned);
  const Text cookies_expected = reference::ReturnedCookies(returned_expected);
  FUZZ_CHECK(cookies == cookies_expected, "stream " + Show(stream) + "\ncookies " + Show(cookies) +
                                              "\nexpected " + Show(cookies_expected));
  return 0;
}
