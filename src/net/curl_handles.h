// Move-only owners of libcurl's C handles, so every path out of a request releases them. A handle
// exists only once libcurl is loaded, so the releases below always find it.
#pragma once

#include <array>
#include <memory>
#include <mutex>

#include "net/curl_library.h"

namespace qinglan {

struct CurlEasyCleanup {
  void operator()(CURL* easy) const { Curl()->easy_cleanup(easy); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;

struct CurlListFree {
  void operator()(curl_slist* list) const { Curl()->slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListFree>;

// A share of libcurl's cookie engine between easy handles, locked so any thread may use it.
class CurlCookieShare {
 public:
  // An empty owner when libcurl cannot make the share.
  static CurlCookieShare Create();

  CurlCookieShare() = default;
  CurlCookieShare(CurlCookieShare&&) noexcept = default;
  CurlCookieShare& operator=(CurlCookieShare&& other) noexcept {
    share_ = std::move(other.share_);  // the old share goes first, while its locks still live
    locks_ = std::move(other.locks_);
    return *this;
  }
  CurlCookieShare(const CurlCookieShare&) = delete;
  CurlCookieShare& operator=(const CurlCookieShare&) = delete;
  ~CurlCookieShare() = default;

  [[nodiscard]] CURLSH* get() const { return share_.get(); }
  explicit operator bool() const { return share_ != nullptr; }

 private:
  struct ShareCleanup {
    void operator()(CURLSH* share) const { Curl()->share_cleanup(share); }
  };
  // One lock per kind of shared data, kept apart so the address libcurl holds survives a move.
  std::unique_ptr<std::array<std::mutex, CURL_LOCK_DATA_LAST>> locks_;
  std::unique_ptr<CURLSH, ShareCleanup> share_;
};

}  // namespace qinglan
