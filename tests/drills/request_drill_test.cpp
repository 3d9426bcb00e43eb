// The request engine against replies that break off, never end or are far bigger than the site's:
// each is either read whole or is a failed request (empty body), and the caller's cookie text
// keeps its items either way.
#include <gtest/gtest.h>

#include "drill_support.h"
#include "net/request.h"
#include "practice-site/site.h"

namespace qinglan {
namespace {

using drills::Fault;
using drills::FaultHost;

class RequestDrill : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(site_.Start()); }

  drills::ScopedDrillLimits limits_;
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Text cookies = "keep=1; also=2";
    Text returned = "stale";
    RequestOptions options;
    options.method = 1;
    options.post_text = "a=1";
    options.cookies = &cookies;
    options.returned_cookies = &returned;
    Bytes body;
    const auto took = drills::TimeOf([&] { body = WebRequest(FaultHost(site_, c.fault) + c.path, options); });
    EXPECT_TRUE(body.empty()) << body.size() << " bytes";
    EXPECT_LT(took, drills::kFreezeBound);
    EXPECT_EQ(returned, "");
    EXPECT_EQ(cookies, "keep=1; also=2");
  }
}

TEST_F(RequestDrill, HundredMegabyteReplyIsReadWhole) {
  constexpr std::size_t kBytes = 100u << 20;
  Text cookies;
  Text returned;
  RequestOptions options;
  options.cookies = &cookies;
  options.returned_cookies = &returned;
  const Bytes body = WebRequest(FaultHost(site_, Fault::kHuge) + "/page", options);
  ASSERT_EQ(body.size(), kBytes);
  // The site repeats one line; every byte is where it belongs.
  const std::string_view line = "<p class=\"filler\">0123456789 abcdefghijklmnopqrstuvwxyz</p>\r\n";
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < kBytes; ++i) wrong += body.data()[i] != line[i % line.size()] ? 1 : 0;
  EXPECT_EQ(wrong, 0u);
}

TEST_F(RequestDrill, SixtyFourKilobytesOfReplyHeadersStillGiveTheirCookies) {
  for (const char* query : {"?bytes=65536", "?bytes=65536&line=65536"}) {
    SCOPED_TRACE(query);
    Text cookies = "s=1";
    Text returned;
    Text headers;
    RequestOptions options;
    options.cookies = &cookies;
    options.returned_cookies = &returned;
    options.returned_headers = &headers;
    EXPECT_EQ(WebRequest(FaultHost(site_, Fault::kBigHeaders) + "/x" + query, options).str(), "ok");
    EXPECT_GT(headers.size(), 65536u);
    EXPECT_EQ(returned, "Puser=drill;Pnick=%E6%BC%94%E4%B9%A0");
    EXPECT_EQ(cookies, "Puser=drill; Pnick=%E6%BC%94%E4%B9%A0; s=1");
  }
}

}  // namespace
}  // namespace qinglan
