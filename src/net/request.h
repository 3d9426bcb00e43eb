// The blocking request engine: one HTTP request per call, its reply read whole, the reply's
// cookies collected and, when the caller passes a cookie text, merged back into it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/text.h"

namespace qinglan {

enum class Method { kGet, kPost };

// What a request sends, besides its address. Inputs only: what comes back is the Reply.
struct RequestOptions {
  Method method = Method::kGet;  // a GET sends no body
  std::string_view post_text;
  std::string_view post_bytes;  // takes the place of post_text when not empty
  // Given: sent in a Cookie line, and the client's own cookie store is neither read nor written.
  // Omitted: the client's cookie store sends what earlier such replies set and keeps what this sets.
  std::optional<std::string_view> cookies;
  std::string_view extra_headers;  // lines joined by CR LF, no final CR LF
  bool no_redirect = false;
  std::string_view proxy;  // host:port; empty: no proxy
};

// What came back. A failed request has an empty body, blank headers and no final address.
struct Reply {
  Bytes body;
  Text headers;            // the final reply's status and header lines
  Text cookies;            // the reply's cookies, items joined by "; "
  Text final_address;      // where the final reply came from ("scheme://host:port/path")
  bool too_large = false;  // failed because a reply was longer than the limits' max_reply_bytes
};

// One hop of a request and how it goes out.
struct RequestHop {
  std::string url;  // absolute
  bool send_body = false;
  bool post = false;        // the verb POST; a body without it goes out under GET
  bool send_cookie = true;  // the Cookie line goes only to the origin it was written for
};

// The hop after a redirect reply (status, and the absolute address it names) to a request whose
// first hop went to first_origin. Nothing when following it would take a request from https to
// http or send a body to another origin, or when the address cannot be read.
std::optional<RequestHop> NextHop(const RequestHop& hop, long status, std::string_view location,
                                  std::string_view first_origin);

// Scheme, host and port of an absolute address, lower-cased, e.g. "https://a.example:443"; empty
// when it cannot be read. Two addresses are of one origin when these are equal.
Text AddressOrigin(std::string_view address);

// Limits that keep a dead, stalled, slow or endless host from holding the program. A request that
// hits one is a failed request.
struct EngineLimits {
  std::chrono::milliseconds connect_timeout{15000};
  std::chrono::seconds stall_time{30};          // no byte received for this long
  std::chrono::milliseconds total_time{60000};  // the whole request, every redirect included
  std::size_t max_reply_bytes = 64u << 20;      // headers and body of one reply
};

// How a thread waits for a request that runs on a thread of its own: a window keeps its event loop
// going meanwhile, for instance.
class TransferWaiter {
 public:
  virtual ~TransferWaiter() = default;
  // On the requesting thread: returns when finished is true, or sooner (the request is then waited
  // for plainly).
  virtual void Wait(const std::atomic<bool>& finished) = 0;
  // On the request's thread, once finished is true.
  virtual void Finished() = 0;
};

// The request engine as the front end makes it: its limits, and a cookie store of its own for the
// requests that pass no cookie text. Any thread may use one; a request blocks until it ends.
class WebClient {
 public:
  explicit WebClient(EngineLimits limits = {});
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;
  ~WebClient();

  // One request, its reply read whole.
  //
  // Redirects are followed (unless no_redirect), up to 20, under these rules: a redirect from https
  // to http is a failed request; a body is never sent again to another origin (scheme, host, port),
  // so a 307 or 308 that would do so is a failed request; the Cookie line goes only to the origin it
  // was written for. With a waiter set, the transfer runs on a thread of its own while the caller
  // waits through the waiter; without one, on the caller's thread.
  [[nodiscard]] Reply Send(std::string_view address, const RequestOptions& options = {}) const;

  // A request with a cookie text, which the reply's cookies are then merged into; the body as text
  // up to its first zero byte.
  Text FetchText(std::string_view address, Text& cookies, Method method = Method::kGet,
                 std::string_view post_text = {}) const;

  [[nodiscard]] const EngineLimits& limits() const { return limits_; }

  // The waiter of every later request; null: none. It must outlive the requests.
  void SetWaiter(TransferWaiter* waiter) const { waiter_ = waiter; }
  // Ends the request under way as failed, and every later one at once: the program is closing.
  void Cancel() const { cancelled_ = true; }

 private:
  mutable std::atomic<TransferWaiter*> waiter_{nullptr};
  mutable std::atomic<bool> cancelled_{false};
  struct CookieStore;
  EngineLimits limits_;
  std::unique_ptr<CookieStore> store_;
};

// Everything after the first ":", trimmed; empty when there is no ":".
Text HeaderValue(std::string_view header_text);

// The agent a request announces for these extra headers.
Text RequestAgent(std::string_view extra_headers);

// The request's header lines: the extra headers with the default Accept, Accept-Language and
// Content-Type lines added where missing, and the Cookie line when cookies is not empty.
Text HeaderBlock(std::string_view extra_headers, std::string_view cookies);

// The items before the first ";" of every Set-Cookie line, joined by "; ".
Text ReturnedCookies(std::string_view returned_headers);

// The status and header lines of the final reply of one transfer, gathered from the lines libcurl
// hands over one at a time (each with its line end). A status line ("HTTP/...") starts them afresh:
// an interim reply or a proxy's answer before the real reply leaves nothing behind. Lines after the
// blank line that ends the block (trailers) are not kept.
class ReplyHeaders {
 public:
  // True when the line is a status line, so a new reply begins with it.
  bool Add(std::string_view line);
  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  std::string text_;
  bool complete_ = false;
};

}  // namespace qinglan
