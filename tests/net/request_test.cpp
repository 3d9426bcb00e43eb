// The request engine against the practice site: what goes on the wire, what comes back, and what
// happens to the cookie texts. Requests that pass no cookie text use the client's cookie store and
// go to "localhost", so the store never leaks into the cases that talk to 127.0.0.1.
#include "net/request.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "practice-site/site.h"
#include "support/loopback.h"

namespace qinglan {
namespace {

using practice::PracticeSite;
using practice::RecordedRequest;

// Ends with its own CRLF, as the default lines do, so expected wire text is built by plain
// concatenation. The wire cases expect it directly after the Host line when the extra headers name
// no agent.
constexpr std::string_view kAgentLine = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n";
// Their order matters because requests are compared as whole byte strings. A default is left out
// only when the extra headers hold that name in the same letters: "Content-Type: text/plain"
// suppresses ours, "content-type: x" does not. Given headers come first, and the defaults still
// missing follow in this order.
constexpr std::string_view kDefaultLines =
    "Accept: */*\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded\r\n";

using test_support::RefusingPort;

// The site is started once and shared by the suite, while gtest builds a new fixture object for
// each test. Every test therefore begins with a fresh client, and so with an empty cookie store,
// against a server that keeps running.
class RequestTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The ports are known only after Start, so the
  // address helpers below depend on it having succeeded.
  static void SetUpTestSuite() {
    site_ = new PracticeSite;
    ASSERT_TRUE(site_->Start());
  }
  static void TearDownTestSuite() {
    delete site_;
    site_ = nullptr;
  }
  // The recorded requests live in the shared site, so they would otherwise carry over from the
  // test before and confuse Last() and the request counts.
  void SetUp() override { site_->ClearRequests(); }

  static std::string Site(std::string_view path) { return site_->Address(path); }
  // Reaches the same listener as Site() under another host name. Cookies are kept by host, so what
  // the store picks up here does not apply to 127.0.0.1.
  static std::string Localhost(std::string_view path) {
    return "localhost:" + std::to_string(site_->port()) + std::string(path);
  }
  // A second listener of the same site, whose reply body is the request it received. Its different
  // port also makes it a different origin, which the redirect and cookie cases rely on.
  static std::string EchoHost() { return "127.0.0.1:" + std::to_string(site_->echo_port()); }
  // Returns a copy of the newest record, or a default one when nothing has arrived, because back()
  // on an empty vector is undefined. Code that needs to know whether a request came at all checks
  // the size of Requests() instead.
  static RecordedRequest Last() {
    auto requests = site_->Requests();
    return requests.empty() ? RecordedRequest{} : requests.back();
  }

  // Static because the suite hooks are static and run without a fixture object. The pointer owns
  // the site: created in SetUpTestSuite, deleted and cleared in TearDownTestSuite.
  static inline PracticeSite* site_ = nullptr;
  // Const is enough, since sending changes only the caller's cookie text and the store behind the
  // client. That store does change between calls, so the order of requests within one test can
  // matter.
  const WebClient client_;
};

// --- The request on the wire, byte for byte --------------------------------------------------------

struct WireCase {
  std::string name;
  Method method = Method::kGet;
  std::string post_text;
  // Optional, so that "no bytes given" differs from "zero bytes given". When set, the bytes are
  // expected on the wire and post_text is ignored.
  std::optional<std::string> post_bytes;
  std::string cookies;
  std::string extra_headers;
  std::string path;
  // Written without its line end; the loop adds the CRLF and the Host line, which depends on the
  // port of this run.
  std::string request_line;  // expected
  // Includes the empty line that ends the headers and, for a POST, the body, so an unexpected
  // extra header or a stray byte at the end fails the comparison.
  std::string after_host;    // every expected byte after the Host line
};

// Each row is sent to the echo listener and checked twice: against the bytes the site recorded and
// against the echoed body. One expected string thus covers both sending and receiving.
TEST_F(RequestTest, SendsTheHeaderBlockInOrder) {
  // Copied into std::string because the rows join these with operator+, which std::string
  // traditionally does not offer for a string_view.
  const std::string defaults(kDefaultLines);
  const std::string agent(kAgentLine);
  // A given agent line stays where the caller wrote it and no other is added. "X-User-Agent: Y" is
  // different: the agent is read from inside that line, so "User-Agent: Y" is sent as well as the
  // caller's own header. The byte rows pass a length of 3 because a plain literal would end at the
  // zero byte. The large body is 2 << 20 = 2097152 bytes, a size at which libcurl would add an
  // Expect line by itself.
  const WireCase cases[] = {
      {"plain GET: the three default lines, no Cookie line",
       Method::kGet,
       "",
       {},
       "",
       "",
       "/x",
       "GET /x HTTP/1.1",
       agent + defaults + "\r\n"},
      {"GET with a cookie text: exactly four lines",
       Method::kGet,
       "",
       {},
       "a=1; b=2",
       "",
       "/x?y=1",
       "GET /x?y=1 HTTP/1.1",
       agent + defaults + "Cookie: a=1; b=2\r\n\r\n"},
      {"Accept-Language given: Accept and Content-Type follow it",
       Method::kGet,
       "",
       {},
       "",
       "Accept-Language: en-us",
       "/",
       "GET / HTTP/1.1",
       agent + "Accept-Language: en-us\r\nAccept: */*\r\nContent-Type: "
               "application/x-www-form-urlencoded\r\n\r\n"},
      {"Accept and Content-Type given: nothing added but the language",
       Method::kGet,
       "",
       {},
       "",
       "Content-Type: text/plain\r\nAccept: text/html",
       "/",
       "GET / HTTP/1.1",
       agent + "Content-Type: text/plain\r\nAccept: text/html\r\nAccept-Language: zh-cn\r\n\r\n"},
      {"Content-Type in other letters is not ours: ours is added",
       Method::kGet,
       "",
       {},
       "",
       "content-type: x",
       "/",
       "GET / HTTP/1.1",
       agent + "content-type: x\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n"
               "Content-Type: application/x-www-form-urlencoded\r\n\r\n"},
      {"User-Agent line replaces the agent, in its place",
       Method::kGet,
       "",
       {},
       "",
       "User-Agent: Agent1\r\nReferer: r",
       "/",
       "GET / HTTP/1.1",
       "User-Agent: Agent1\r\nReferer: r\r\n" + defaults + "\r\n"},
      {"lower-case user-agent line",
       Method::kGet,
       "",
       {},
       "",
       "user-agent: X",
       "/",
       "GET / HTTP/1.1",
       "user-agent: X\r\n" + defaults + "\r\n"},
      {"agent taken from inside another header",
       Method::kGet,
       "",
       {},
       "",
       "X-User-Agent: Y\r\nReferer: r",
       "/",
       "GET / HTTP/1.1",
       "User-Agent: Y\r\nX-User-Agent: Y\r\nReferer: r\r\n" + defaults + "\r\n"},
      {"header with a blank value is sent as written",
       Method::kGet,
       "",
       {},
       "",
       "X-Empty:",
       "/",
       "GET / HTTP/1.1",
       agent + "X-Empty:\r\n" + defaults + "\r\n"},
      {"POST text",
       Method::kPost,
       "a=1&b=2",
       {},
       "s=1",
       "",
       "/p",
       "POST /p HTTP/1.1",
       agent + defaults + "Cookie: s=1\r\nContent-Length: 7\r\n\r\na=1&b=2"},
      {"POST bytes take the place of the text, zero byte and all", Method::kPost, "ignored",
       std::string("\x01\0\x02", 3), "", "", "/p", "POST /p HTTP/1.1",
       agent + defaults + "Content-Length: 3\r\n\r\n" + std::string("\x01\0\x02", 3)},
      {"empty POST sends length 0 and no Expect",
       Method::kPost,
       "",
       {},
       "",
       "",
       "/p",
       "POST /p HTTP/1.1",
       agent + defaults + "Content-Length: 0\r\n\r\n"},
      {"large POST: no Expect line either",
       Method::kPost,
       std::string(2 << 20, 'z'),
       {},
       "",
       "",
       "/p",
       "POST /p HTTP/1.1",
       agent + defaults + "Content-Length: 2097152\r\n\r\n" + std::string(2 << 20, 'z')},
      {"trailing blank of an address goes as %20",
       Method::kGet,
       "",
       {},
       "",
       "",
       "/plugin.php?id=1 ",
       "GET /plugin.php?id=1%20 HTTP/1.1",
       agent + defaults + "\r\n"},
      {"path bytes past ASCII are escaped",
       Method::kGet,
       "",
       {},
       "",
       "",
       "/q?k=\xC7\xE0",
       "GET /q?k=%C7%E0 HTTP/1.1",
       agent + defaults + "\r\n"},
  };
  for (const WireCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per row, so that the count of one below also shows that nothing was sent twice.
    site_->ClearRequests();
    RequestOptions options;
    options.method = c.method;
    options.post_text = c.post_text;
    options.cookies = c.cookies;
    options.extra_headers = c.extra_headers;
    // Assigned only when the row has bytes; otherwise the option keeps its default and the POST
    // text is used.
    if (c.post_bytes) options.post_bytes = *c.post_bytes;
    const Bytes body = client_.Send(EchoHost() + c.path, options).body;

    auto requests = site_->Requests();
    // Must stop the test on failure, because requests[0] is read next.
    ASSERT_EQ(requests.size(), 1u);
    const std::string expected = c.request_line + "\r\nHost: " + EchoHost() + "\r\n" + c.after_host;
    EXPECT_EQ(requests[0].raw, expected);
    EXPECT_EQ(body.str(), expected);  // the echo's body: the whole body came back
  }
}

// Whether an agent is given is judged without regard to case, but a line cut out exactly needs the
// spelling "User-Agent:" and a line end after it. Failing that, the value is whatever follows the
// first colon of the whole header text. For "user-agent: X" this gives "X"; for "Accept:
// a\r\nUser-Agent: B" it runs from "a" to the end. Outer blanks are trimmed, so "  A b " becomes
// "A b".
TEST(RequestAgent, FollowsTheUserAgentRule) {
  const struct {
    std::string_view extra_headers;
    std::string_view agent;
  } cases[] = {
      {"", "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"},
      {"Referer: r", "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"},
      {"User-Agent:  A b \r\nReferer: r", "A b"},
      {"user-agent: X", "X"},
      // The last line in exact case has no line end behind it: the text after the first colon of all.
      {"Accept: a\r\nUser-Agent: B", "a\r\nUser-Agent: B"},
  };
  for (const auto& c : cases) EXPECT_EQ(RequestAgent(c.extra_headers), c.agent) << c.extra_headers;
  // The split is at the first colon, so later colons belong to the value, and only the outer
  // blanks go: "  v: w " becomes "v: w". Text with no colon has no value and gives an empty
  // string.
  EXPECT_EQ(HeaderValue("Name:  v: w "), "v: w");
  EXPECT_EQ(HeaderValue("no colon"), "");
}

// --- Cookies back from the reply ------------------------------------------------------------------

TEST_F(RequestTest, CollectsEverySetCookieSpelling) {
  const Reply reply = client_.Send(Localhost("/cookies"));  // no cookie text: nothing merged
  const Text& returned_cookies = reply.cookies;
  const Text& returned_headers = reply.headers;

  EXPECT_EQ(reply.body.str(), "cookies");
  // Only the name=value part of each Set-Cookie line is kept, so "A=1; path=/" contributes "A=1".
  // The items are joined with "; " in reply order.
  EXPECT_EQ(returned_cookies, "A=1; B=2");
  // rfind with position 0 can match only at the start, so this is a starts-with check that does
  // not scan the whole text.
  EXPECT_EQ(returned_headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_NE(returned_headers.find("\r\nSet-Cookie: A=1; path=/\r\n"), std::string::npos);
  EXPECT_NE(returned_headers.find("\r\nSet-Cookie: B=2\r\n"), std::string::npos);
  // No lower-case spelling may be left in the headers handed out. ReplyHeaders, tested further
  // down, keeps "set-cookie" as it arrived, so a respelling has to happen after that step.
  EXPECT_EQ(returned_headers.find("set-cookie"), std::string::npos);
  EXPECT_TRUE(returned_headers.ends_with("\r\n\r\n"));
}

// Send reports the reply's cookies as they came, while FetchText folds them into the caller's
// text; each row asks for its path both ways. In the last row "old=1; k=2" meets "X=1; Y=v w;
// old=deleted": the reply's items go first, "v w" loses its space, "old" is removed by its marker,
// and "k=2" stays at the end. The query is percent-encoded, %3D for "=", %3B for ";" and %20 for a
// space.
TEST_F(RequestTest, MergesTheReplysCookiesIntoTheCookieText) {
  const struct {
    std::string name;
    std::string path;
    std::string cookies_before;
    std::string returned;  // the reply's cookies
    std::string cookies_after;
  } cases[] = {
      {"two spellings", "/cookies", "", "A=1; B=2", "A=1; B=2"},
      {"reply cookies first, old ones kept", "/cookies", "B=old; c=3", "A=1; B=2", "A=1; B=2; c=3"},
      {"no Set-Cookie: still rewritten in merged form", "/small", " a=1 ;b=2", "", "a=1; b=2"},
      {"attributes dropped, a line without ';' kept whole, deleted dropped",
       "/headers?SET-COOKIE=X%3D1%3B%20Path%3D%2F%3B%20HttpOnly&set-cookie=Y%3Dv%20w&Set-Cookie=old%"
       "3Ddeleted",
       "old=1; k=2", "X=1; Y=v w; old=deleted", "X=1; Y=vw; k=2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RequestOptions options;
    options.cookies = c.cookies_before;
    EXPECT_EQ(client_.Send(Site(c.path), options).cookies, c.returned);
    // A fresh copy, because FetchText rewrites the text it is given.
    Text cookies = c.cookies_before;
    client_.FetchText(Site(c.path), cookies);
    EXPECT_EQ(cookies, c.cookies_after);
  }
}

// With redirects followed, body, headers and cookies describe the last reply alone; with
// no_redirect the first reply is the last one. The same "/chain" path is used for both, so the
// difference comes from the option.
TEST_F(RequestTest, RedirectsShowOnlyTheFinalReply) {
  RequestOptions options;
  options.cookies = "s=1";
  Reply reply = client_.Send(Site("/chain"), options);
  EXPECT_EQ(reply.body.str(), "end");
  EXPECT_EQ(reply.cookies, "end=2");  // the hop's cookie is not seen with a cookie text
  // The scheme is filled in even though the request address had none.
  EXPECT_EQ(reply.final_address, "http://" + Site("/chain/end"));
  Text cookies = "s=1";
  EXPECT_EQ(client_.FetchText(Site("/chain"), cookies), "end");
  EXPECT_EQ(cookies, "end=2; s=1");

  // Now the 302 itself is the reply, so its own body, its Location line and the "hop=1" cookie
  // become visible.
  options.no_redirect = true;
  reply = client_.Send(Site("/chain"), options);
  EXPECT_EQ(reply.body.str(), "hop");
  EXPECT_EQ(reply.headers.rfind("HTTP/1.1 302", 0), 0u);
  EXPECT_NE(reply.headers.find("\r\nLocation: /chain/end\r\n"), std::string::npos);
  EXPECT_EQ(reply.cookies, "hop=1");

  // The Cookie line follows a redirect on the same host and port only: the session stays with its site.
  cookies = "s=1";
  client_.FetchText(Site("/redirect?to=/echo/same"), cookies);
  // Checked before the cookie, to show that the redirect was followed and that the record is the
  // second request, not the first.
  EXPECT_EQ(Last().target, "/echo/same");
  EXPECT_EQ(Last().Header("Cookie"), "s=1");
  // (With a scheme written: a scheme-less address would be read from the "http://" in its query.)
  client_.FetchText("http://" + Site("/redirect?to=http://" + EchoHost() + "/other"), cookies);
  EXPECT_EQ(Last().target, "/other");
  // Same IP address but another port, and that alone is enough to withhold the cookie text.
  EXPECT_EQ(Last().HeaderCount("Cookie"), 0u);

  // A redirect loop ends as a failure, not a hang.
  options.no_redirect = false;
  reply = client_.Send(Site("/loop"), options);
  EXPECT_TRUE(reply.body.empty());
  // A loop is reported like a request that got no reply: the blank filler stands in for the
  // headers, and nothing from the hops already made is handed out.
  EXPECT_EQ(reply.headers, BlankText(5000));
  EXPECT_EQ(reply.final_address, "");
}

TEST_F(RequestTest, ClientCookieStoreServesOnlyCallsWithoutCookieText) {
  // The redirect's hop sets a cookie too: the store keeps it, like the platform's.
  EXPECT_EQ(client_.Send(Localhost("/chain")).body.str(), "end");
  (void)client_.Send(Localhost("/echo/1"));
  // The two names are searched for separately, so the test does not depend on the order in which
  // the store lists its cookies.
  std::string sent = Last().Header("Cookie");
  EXPECT_NE(sent.find("hop=1"), std::string::npos) << sent;
  EXPECT_NE(sent.find("end=2"), std::string::npos) << sent;

  // A cookie text switches the store off both ways: nothing sent from it, nothing stored into it.
  Text cookies = "mine=1";
  client_.FetchText(Localhost("/echo/2"), cookies);
  EXPECT_EQ(Last().HeaderCount("Cookie"), 1u);
  EXPECT_EQ(Last().Header("Cookie"), "mine=1");
  // An empty cookie text is still a cookie text. FetchText then sends no Cookie line at all,
  // rather than falling back on the "hop" and "end" cookies in the store.
  cookies.clear();
  client_.FetchText(Localhost("/echo/3"), cookies);
  EXPECT_EQ(Last().HeaderCount("Cookie"), 0u);
  client_.FetchText(Localhost("/headers?Set-Cookie=kept%3Doutside"), cookies);
  EXPECT_EQ(cookies, "kept=outside");
  (void)client_.Send(Localhost("/echo/4"));
  // "kept" went into the caller's text only; a later call that does use the store must not send
  // it.
  EXPECT_EQ(Last().Header("Cookie").find("kept="), std::string::npos);

  // Each client has a store of its own: what one keeps, another never sends.
  const WebClient other;
  (void)other.Send(Localhost("/echo/5"));
  // The first client holds cookies for this same host by now, so a store shared between clients
  // would show up here as a Cookie line.
  EXPECT_EQ(Last().HeaderCount("Cookie"), 0u);
}

// --- Failures ---------------------------------------------------------------------------------------

TEST_F(RequestTest, FailedRequestsGiveEmptyBodyAndBlankHeaders) {
  const std::string refused = "127.0.0.1:" + std::to_string(RefusingPort());
  const std::string silent = "127.0.0.1:" + std::to_string(site_->silent_port());
  // A client of its own with a one-second limit, so the row with the silent host ends soon instead
  // of waiting out the default.
  const WebClient client({std::chrono::milliseconds(15000), std::chrono::seconds(1)});
  const struct {
    std::string name;
    std::string address;
  } cases[] = {
      {"connection refused", refused + "/x"},
      {"host that never answers: the stall limit ends it", silent + "/x"},
      {"https to a plain server: TLS fails", "https://" + site_->Address("/small")},
      {"port 0", "127.0.0.1:/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RequestOptions options;
    options.cookies = "b=2";
    const Reply reply = client.Send(c.address, options);
    EXPECT_TRUE(reply.body.empty());
    // Failure does not give empty headers but 5000 characters of filler, so callers cannot detect
    // it by testing the headers for emptiness.
    EXPECT_EQ(reply.headers, BlankText(5000));
    EXPECT_EQ(reply.cookies, "");
    EXPECT_EQ(reply.final_address, "");

    Text cookies = " b=2 ;a=1";
    EXPECT_EQ(client.FetchText(c.address, cookies), "");
    EXPECT_EQ(cookies, "b=2; a=1");  // kept, in merged form
  }
  // Slow but alive is not a failure.
  Text cookies;
  // Sent with the one-second client on purpose: 300 ms of silence is under its limit, so the reply
  // must still arrive.
  EXPECT_EQ(client.FetchText(Site("/slow?ms=300"), cookies), "slow");
}

// --- Odd replies ------------------------------------------------------------------------------------

TEST_F(RequestTest, LongReplyHeadersKeepTheirCookies) {
  RequestOptions options;
  options.cookies = "s=1";
  // 12000 bytes is well beyond the 5000 characters of the failure filler, which shows that this
  // figure is no ceiling for real headers.
  const Reply reply = client_.Send(Site("/big-headers?bytes=12000"), options);
  EXPECT_EQ(reply.body.str(), "big headers");
  EXPECT_GT(reply.headers.size(), 12000u);
  EXPECT_EQ(reply.cookies, "big=1");
  Text cookies = "s=1";
  EXPECT_EQ(client_.FetchText(Site("/big-headers?bytes=12000"), cookies), "big headers");
  EXPECT_EQ(cookies, "big=1; s=1");
}

// Send returns bytes with a length, so a zero byte is ordinary content: 6 + 1 + 5 = 12 bytes.
// FetchText returns text that ends at the first zero byte, leaving "before". Binary replies
// therefore have to be read through Send.
TEST_F(RequestTest, BodiesComeBackWhole) {
  const Bytes zero = client_.Send(Site("/zero-body")).body;
  EXPECT_EQ(zero.str(), std::string("before\0after", 12));
  Text cookies;
  EXPECT_EQ(client_.FetchText(Site("/zero-body"), cookies), "before");

  constexpr std::size_t kSize = 5'000'003;
  const Bytes large = client_.Send(Site("/large?bytes=" + std::to_string(kSize))).body;
  // The loop below reads kSize bytes from the buffer, so a shorter body has to end the test here.
  ASSERT_EQ(large.size(), kSize);
  std::size_t wrong = 0;
  // Byte i should be i % 251. As 251 is prime, the pattern does not line up with power-of-two
  // buffers: losing a block of 16384 bytes shifts it by 69, and the bytes after the gap no longer
  // match. The cast is needed because values above 127 would be negative where char is signed.
  // Mismatches are counted so that a bad body gives one message, not millions.
  for (std::size_t i = 0; i < kSize; ++i)
    wrong += static_cast<unsigned char>(large.data()[i]) != i % 251 ? 1 : 0;
  EXPECT_EQ(wrong, 0u);
}

// --- Schemes and proxies ---------------------------------------------------------------------------

TEST_F(RequestTest, HttpsMeansTlsAndIsFollowedFromHttp) {
  const std::string tls_target = "https://" + EchoHost() + "/secure";
  const struct {
    std::string name;
    std::string address;
  } cases[] = {
      {"https address", tls_target},
      {"HTTPS in capitals", "HTTPS://" + EchoHost() + "/secure"},
      {"redirect from http to https", Site("/redirect?to=" + tls_target)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a row that sent nothing could pass on the record left by the row before.
    site_->ClearRequests();
    Text cookies;
    // The echo listener speaks no TLS: the request fails once the hello has reached it.
    EXPECT_EQ(client_.FetchText(c.address, cookies), "");
    EXPECT_EQ(Last().listener, "echo");
    EXPECT_EQ(Last().method, "TLS");
  }
}

// The echo listener plays the proxy. Names under ".invalid" are reserved and do not resolve, so a
// request for one can only arrive if the client leaves the name to the proxy.
TEST_F(RequestTest, ProxyCarriesPlainHttpAndTunnelsHttps) {
  const std::string proxy = EchoHost();
  RequestOptions options;
  options.proxy = proxy;
  const Bytes body = client_.Send("site.invalid/plugin.php?id=1", options).body;
  EXPECT_EQ(Last().method, "GET");
  // A proxy gets the full address in the request line, not just the path, while the Host line
  // still names the site.
  EXPECT_EQ(Last().target, "http://site.invalid/plugin.php?id=1");
  EXPECT_EQ(Last().Header("Host"), "site.invalid");
  EXPECT_NE(body.view().find("GET http://site.invalid/plugin.php?id=1 HTTP/1.1\r\n"), std::string::npos);

  site_->ClearRequests();
  // The body is empty because no TLS server stands behind the tunnel. What counts is the record:
  // CONNECT with the default port written out, and no path shown to the proxy.
  EXPECT_TRUE(client_.Send("https://site.invalid/x", options).body.empty());
  EXPECT_EQ(Last().method, "CONNECT");
  EXPECT_EQ(Last().target, "site.invalid:443");
}

// --- Where a redirect may lead ---------------------------------------------------------------------

TEST(NextHop, BodiesStayWithTheirOriginAndNothingGoesFromHttpsToHttp) {
  // The values after the address are send_body, post and send_cookie, in that order.
  const RequestHop get{"https://a.example/x", false, false, true};
  const RequestHop post{"https://a.example/x", true, true, true};
  // A body and the POST method are separate flags, because a GET can carry a body too. On a 302
  // such a request keeps its body and may only stay within its origin, whereas a POST drops its
  // body and becomes a GET.
  const RequestHop get_with_body{"http://a.example/x", true, false, true};
  const std::string first = "https://a.example:443";
  const struct {
    const char* name;
    RequestHop from;
    long status;
    const char* location;
    // No value means the redirect must not be followed.
    std::optional<RequestHop> expected;
  } cases[] = {
      {"GET to another https host, no cookie line", get, 302, "https://b.example/y",
       RequestHop{"https://b.example/y", false, false, false}},
      {"GET back to the first origin, cookie line again",
       {"https://b.example/y", false, false, false},
       301,
       "https://A.EXAMPLE:443/z",
       RequestHop{"https://A.EXAMPLE:443/z", false, false, true}},
      {"GET from https to http", get, 302, "http://a.example/x", std::nullopt},
      {"POST from https to http, even as a GET", post, 303, "http://a.example/x", std::nullopt},
      {"POST 307 within the origin keeps its body", post, 307, "https://a.example/y",
       RequestHop{"https://a.example/y", true, true, true}},
      {"POST 308 to another host", post, 308, "https://b.example/y", std::nullopt},
      {"POST 307 to another port", post, 307, "https://a.example:8443/y", std::nullopt},
      {"POST 302 to another host becomes a GET", post, 302, "https://b.example/y",
       RequestHop{"https://b.example/y", false, false, false}},
      {"POST 301 becomes a GET", post, 301, "https://a.example/y",
       RequestHop{"https://a.example/y", false, false, true}},
      {"POST 303 becomes a GET", post, 303, "https://a.example/y",
       RequestHop{"https://a.example/y", false, false, true}},
      {"a body under GET keeps it on 302 within the origin", get_with_body, 302, "http://a.example/y",
       RequestHop{"http://a.example/y", true, false, false}},
      {"a body under GET, 302 to another host", get_with_body, 302, "http://b.example/y", std::nullopt},
      {"http to https is fine",
       {"http://a.example/x", false, false, true},
       302,
       "https://a.example/x",
       RequestHop{"https://a.example/x", false, false, true}},
      {"another scheme", get, 302, "ftp://a.example/x", std::nullopt},
      {"no host", get, 302, "https:///x", std::nullopt},
      // libcurl reads "%2e" in a host as "."; Qt reads no origin from it. Still https.
      {"from an https address without an origin to http",
       {"https://a%2eexample/x", false, false, false},
       302,
       "http://a.example/x",
       std::nullopt},
      {"from an https address without an origin to https",
       {"https://a%2eexample/x", false, false, false},
       302,
       "https://a.example/x",
       RequestHop{"https://a.example/x", false, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<RequestHop> next = NextHop(c.from, c.status, c.location, first);
    // Both must agree on whether there is a next hop; stopping here keeps the comparisons below
    // from reading an empty optional.
    ASSERT_EQ(next.has_value(), c.expected.has_value());
    if (!next) continue;
    EXPECT_EQ(next->url, c.expected->url);
    EXPECT_EQ(next->send_body, c.expected->send_body);
    EXPECT_EQ(next->post, c.expected->post);
    EXPECT_EQ(next->send_cookie, c.expected->send_cookie);
  }
}

TEST(AddressOrigin, SchemeHostAndPortLowerCased) {
  const std::pair<const char*, const char*> cases[] = {
      {"my.4399.com/jifen/x", "http://my.4399.com:80"},
      {"HTTPS://PtLogin.4399.com/a", "https://ptlogin.4399.com:443"},
      {"http://127.0.0.1:8080/a?b", "http://127.0.0.1:8080"},
      {"127.0.0.1:8080/ptlogin/login.do?v=1 ", "http://127.0.0.1:8080"},
      {"a.example?x=1", "http://a.example:80"},
      {"http://user:pw@a.example:81/", "http://a.example:81"},
      {"http://[::1]:81/", "http://[::1]:81"},
      {"ftp://a.example/", ""},
      {"http://a b/", ""},
  };
  for (const auto& [address, origin] : cases) EXPECT_EQ(AddressOrigin(address), origin) << address;
}

// A status line discards what was gathered and starts anew; an empty line, with or without CR, is
// kept and closes the block. Lines after it are ignored until another status line comes, so
// neither an interim reply nor a trailer can add a cookie.
TEST(ReplyHeaders, OnlyTheLastStatusBlockUpToItsBlankLineIsKept) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string kept;
  } cases[] = {
      {"an interim reply before the real one",
       {"HTTP/1.1 100 Continue\r\n", "Set-Cookie: early=1\r\n", "\r\n", "HTTP/1.1 200 OK\r\n",
        "Set-Cookie: a=1\r\n", "\r\n"},
       "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\n\r\n"},
      {"a proxy's answer to CONNECT, then the site's",
       {"HTTP/1.1 200 Connection established\r\n", "\r\n", "HTTP/2 302\r\n", "set-cookie: b=2\r\n", "\r\n"},
       "HTTP/2 302\r\nset-cookie: b=2\r\n\r\n"},
      {"trailers after the blank line are left out",
       {"HTTP/1.1 200 OK\n", "Set-Cookie: a=1\n", "\n", "Set-Cookie: late=1\n"},
       "HTTP/1.1 200 OK\nSet-Cookie: a=1\n\n"},
      {"lines before any status line count until one comes",
       {"X: 1\r\n", "\r\n", "Y: 2\r\n"},
       "X: 1\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object per row, since the gathered text and the open or closed state carry over
    // between Add calls.
    ReplyHeaders headers;
    // Add returns true exactly for status lines, which tells the caller that a new reply has
    // begun.
    for (const std::string& line : c.lines) EXPECT_EQ(headers.Add(line), line.starts_with("HTTP/")) << line;
    EXPECT_EQ(headers.text(), c.kept);
    EXPECT_EQ(ReturnedCookies(headers.text()).find("early="), std::string::npos);
  }
}

// --- The site as a program ------------------------------------------------------------------------

// What scripts and other tests rely on: "port N" on the first line, serving at once, and an end
// when the parent closes its end of the stdin pipe.
TEST(PracticeSiteProgram, PrintsItsPortAndStopsWithItsParent) {
  test_support::SiteProcess site;
  const int port = site.port();
  // Without a port there is no server to ask, so the rest would only fail in a less clear way.
  ASSERT_NE(port, 0);

  Text cookies;
  EXPECT_EQ(WebClient().FetchText("127.0.0.1:" + std::to_string(port) + "/small", cookies),
            "{\"result\":1,\"msg\":\"ok\"}");

  // Comes after the request, because it ends the program; 0 shows an orderly exit.
  EXPECT_EQ(site.Finish(), 0);
}

}  // namespace
}  // namespace qinglan
