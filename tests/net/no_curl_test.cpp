// Run with a stand-in "libcurl.so.4" first on LD_LIBRARY_PATH, one that has none of libcurl's
// functions: every request fails the way a request with no reply does, nothing reaches the site,
// and the reason is said once on stderr.
#include <gtest/gtest.h>

#include <string>

#include "net/curl_library.h"
#include "net/request.h"
#include "practice-site/site.h"

namespace qinglan {
namespace {

constexpr std::string_view kReason = "qinglan: libcurl.so.4 has no curl_global_init\n";

TEST(NoCurlTest, RequestsFailAsWithNoReplyAndTheReasonIsSaidOnce) {
  practice::PracticeSite site;
  ASSERT_TRUE(site.Start());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Curl(), nullptr);

  Text cookies = "kept=1";
  Text returned_cookies = "left=from-an-earlier-request";
  Text returned_headers = "HTTP/1.1 200 OK\r\n";
  RequestOptions options;
  options.method = 1;
  options.post_text = "a=1";
  options.cookies = &cookies;
  options.returned_cookies = &returned_cookies;
  options.returned_headers = &returned_headers;
  EXPECT_TRUE(WebRequest(site.Address("/serverinfo/1"), options).empty());
  // The same as a request that got no reply: nothing of an earlier request is left behind.
  EXPECT_EQ(returned_headers, BlankText(5000));
  EXPECT_EQ(returned_cookies, "");
  EXPECT_EQ(cookies, "kept=1");

  Text more_cookies;
  EXPECT_EQ(FetchText(site.Address("/serverinfo/2"), more_cookies, returned_cookies), "");
  EXPECT_TRUE(WebRequest(site.Address("/serverinfo/3")).empty());

  EXPECT_EQ(::testing::internal::GetCapturedStderr(), kReason);
  EXPECT_TRUE(site.Requests().empty());
}

}  // namespace
}  // namespace qinglan
