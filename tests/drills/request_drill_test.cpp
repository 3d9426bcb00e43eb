// The request engine against replies that break off, never end or are far bigger than the site's:
// each is either read whole or is a failed request (empty body), and the caller's cookie text
// keeps its items either way.
#include <gtest/gtest.h>

#include "drill_support.h"
#include "net/cookies.h"
#include "net/request.h"
#include "practice-site/site.h"

namespace qinglan {
namespace {

using drills::Fault;
using drills::FaultHost;

class RequestDrill : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(site_.Start()); }

  const WebClient client_{drills::kDrillLimits};
  practice::PracticeSite site_;
};

TEST_F(RequestDrill, BrokenRepliesAreFailedRequestsWithinTheLimits) {
  const struct {
    const char* name;
    Fault fault;
    std::string path;
  } cases[] = {
      {"connection refused", Fault::kRefused, "/x"},
      {"accepts and never answers", Fault::kSilent, "/x"},
      {"cut off halfway through the body", Fault::kCutOff, "/x?bytes=200000"},
      {"redirects to itself", Fault::kRedirectLoop, "/x"},
      {"trickles four bytes a second for two minutes", Fault::kTrickle, "/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Text cookies = "keep=1; also=2";
    RequestOptions options;
    options.method = Method::kPost;
    options.post_text = "a=1";
    options.cookies = cookies;
    Reply reply;
    const auto took =
        drills::TimeOf([&] { reply = client_.Send(FaultHost(site_, c.fault) + c.path, options); });
    EXPECT_TRUE(reply.body.empty()) << reply.body.size() << " bytes";
    EXPECT_LT(took, drills::kFreezeBound);
    EXPECT_EQ(reply.cookies, "");
    MergeCookies(cookies, reply.cookies);
    EXPECT_EQ(cookies, "keep=1; also=2");
  }
}

// Replies past the size limit are failed requests, read no further than the limit.
TEST_F(RequestDrill, RepliesPastTheSizeLimitAreFailedRequests) {
  EngineLimits limits = drills::kDrillLimits;
  limits.max_reply_bytes = 1u << 20;
  const WebClient client(limits);
  // The site's page is a little over 200 bytes of headers, then the body.
  const struct {
    const char* name;
    std::string path;
    bool whole;
  } cases[] = {
      {"half the limit", "/page?bytes=524288", true},
      {"announced past the limit", "/page?bytes=2097152", false},
      {"the limit's worth of body after its headers", "/page?bytes=1048576", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Text cookies = "keep=1";
    const Text body = client.FetchText(FaultHost(site_, Fault::kHuge) + c.path, cookies);
    EXPECT_EQ(body.size(), c.whole ? 524288u : 0u);
    EXPECT_EQ(cookies, "keep=1");
  }
  EXPECT_TRUE(client.Send(FaultHost(site_, Fault::kEndless) + "/page").body.empty());
}

TEST_F(RequestDrill, EndlessReplyEndsAtTheDefaultLimitWithMemoryBounded) {
  EngineLimits limits;  // the program's own: 64 MiB
  limits.connect_timeout = drills::kDrillLimits.connect_timeout;
  const WebClient client(limits);
  const bool can_reset = drills::ResetPeakMemory();
  const long before = drills::PeakMemoryKib();
  EXPECT_TRUE(client.Send(FaultHost(site_, Fault::kEndless) + "/page").body.empty());
  EXPECT_TRUE(client.Send(FaultHost(site_, Fault::kHuge) + "/page").body.empty());  // 100 MiB announced
  if (!can_reset || before < 0) GTEST_SKIP() << "no peak memory reading here";
  // The body grows to the limit, its last doubling briefly holding two copies, and a sanitizer's
  // quarantine keeps the freed buffers a while: far below the gigabyte the site would send.
  EXPECT_LT(drills::PeakMemoryKib() - before, 512L << 10);
}

// A request that carries a body never sends it to another origin, and the Cookie line stays with
// the origin it was written for.
TEST_F(RequestDrill, RedirectsNeverCarryTheBodyToAnotherOrigin) {
  const std::string other = "http://localhost:" + std::to_string(site_.port());
  const std::string same = "http://127.0.0.1:" + std::to_string(site_.port());
  const struct {
    const char* name;
    std::string to;
    const char* code;
    bool followed;
    const char* then;  // the method the second hop arrived with
  } cases[] = {
      {"307 to another host", other, "307", false, ""},
      {"308 to another host", other, "308", false, ""},
      {"307 to the same origin", same, "307", true, "POST"},
      {"302 to another host goes on as a GET", other, "302", true, "GET"},
      {"303 to another host goes on as a GET", other, "303", true, "GET"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site_.SetSwitch("fault_redirect_to", c.to);
    site_.SetSwitch("fault_redirect_code", c.code);
    site_.ClearRequests();
    RequestOptions options;
    options.method = Method::kPost;
    options.post_text = "username=qinglan&password=practice";
    options.cookies = "Puser=secret";
    const Reply reply = client_.Send(FaultHost(site_, Fault::kElsewhere) + "/echo", options);
    const Text& final_address = reply.final_address;
    EXPECT_EQ(!reply.body.empty(), c.followed);
    const auto requests = site_.Requests();
    ASSERT_EQ(requests.size(), c.followed ? 2u : 1u);
    if (!c.followed) {
      EXPECT_EQ(final_address, "");
      continue;
    }
    EXPECT_EQ(final_address, c.to + "/echo");
    const auto& second = requests[1];
    EXPECT_EQ(second.method, c.then);
    EXPECT_EQ(second.body, std::string(c.then) == "POST" ? options.post_text : "");
    EXPECT_EQ(second.HeaderCount("Cookie"), c.to == same ? 1u : 0u);
  }
}

TEST_F(RequestDrill, SixtyFourKilobytesOfReplyHeadersStillGiveTheirCookies) {
  for (const char* query : {"?bytes=65536", "?bytes=65536&line=65536"}) {
    SCOPED_TRACE(query);
    Text cookies = "s=1";
    RequestOptions options;
    options.cookies = cookies;
    Reply reply = client_.Send(FaultHost(site_, Fault::kBigHeaders) + "/x" + query, options);
    EXPECT_EQ(reply.body.str(), "ok");
    EXPECT_GT(reply.headers.size(), 65536u);
    EXPECT_EQ(reply.cookies, "Puser=drill; Pnick=%E6%BC%94%E4%B9%A0");
    MergeCookies(cookies, reply.cookies);
    EXPECT_EQ(cookies, "Puser=drill; Pnick=%E6%BC%94%E4%B9%A0; s=1");
  }
}

}  // namespace
}  // namespace qinglan
