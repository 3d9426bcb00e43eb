// libcurl is opened at run time, once, whoever asks first. This binary holds no other test, so the
// first case here really is the process's first use.
#include "net/curl_library.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "net/request.h"
#include "practice-site/site.h"

namespace qinglan {
namespace {

TEST(CurlLibraryTest, FirstUseFromManyThreadsAtOnceLoadsItOnceAndEveryRequestGoesThrough) {
  practice::PracticeSite site;
  ASSERT_TRUE(site.Start());
  constexpr int kThreads = 8;
  std::vector<const CurlApi*> seen(kThreads, nullptr);
  std::vector<std::string> bodies(kThreads);
  {
    const WebClient client;
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        seen[i] = Curl();
        // Requests with no cookie text share the client's cookie store, made on first use too.
        bodies[i] = client.Send(site.Address("/serverinfo/1")).body.view();
      });
    }
  }
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_NE(seen[i], nullptr) << i;
    EXPECT_EQ(seen[i], seen[0]) << i;
    EXPECT_FALSE(bodies[i].empty()) << i;
  }
  EXPECT_EQ(site.Requests().size(), static_cast<size_t>(kThreads));
}

TEST(CurlLibraryTest, StartingTheLoadAgainChangesNothing) {
  const CurlApi* loaded = Curl();
  ASSERT_NE(loaded, nullptr);
  StartLoadingCurl();
  StartLoadingCurl();
  EXPECT_EQ(Curl(), loaded);
  EXPECT_NE(loaded->easy_setopt, nullptr);
  EXPECT_NE(loaded->share_cleanup, nullptr);
}

}  // namespace
}  // namespace qinglan
