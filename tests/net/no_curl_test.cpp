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

  const WebClient client;
  RequestOptions options;
  options.method = Method::kPost;
  options.post_text = "a=1";
  options.cookies = "kept=1";
  const Reply reply = client.Send(site.Address("/serverinfo/1"), options);
  // The same as a request that got no reply.
  EXPECT_TRUE(reply.body.empty());
  EXPECT_EQ(reply.headers, BlankText(5000));
  EXPECT_EQ(reply.cookies, "");
  EXPECT_EQ(reply.final_address, "");

  Text cookies = "kept=1";
  EXPECT_EQ(client.FetchText(site.Address("/serverinfo/2"), cookies), "");
  EXPECT_EQ(cookies, "kept=1");
  EXPECT_TRUE(client.Send(site.Address("/serverinfo/3")).body.empty());

  EXPECT_EQ(::testing::internal::GetCapturedStderr(), kReason);
  EXPECT_TRUE(site.Requests().empty());
}

}  // namespace
}  // namespace qinglan
