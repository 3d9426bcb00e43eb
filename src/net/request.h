// The blocking request engine: one HTTP request per call, its reply read whole, the reply's
// cookies collected and, when the caller passes a cookie text, merged back into it.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/text.h"

namespace qinglan {

// The optional arguments of WebRequest, in their calling order. A null pointer or an empty
// optional is an argument left out; outputs left out are written to scratch.
struct RequestOptions {
  int method = 0;  // 1 POST; anything else GET
  std::string_view post_text;
  // Given: sent in a Cookie line and updated with the reply's cookies, and the client's own
  // cookie store is neither read nor written. Omitted: the process cookie store is used.
  Text* cookies = nullptr;
  Text* returned_cookies = nullptr;  // the reply's cookies, items joined by "; "
  std::string_view extra_headers;    // lines joined by CR LF, no final CR LF
  Text* returned_headers = nullptr;  // the final reply's status and header lines
  bool no_redirect = false;
  const Bytes* post_bytes = nullptr;  // takes the place of post_text when not empty
  std::optional<Text> proxy;          // host:port
  // The address the final reply came from ("scheme://host:port/path"); empty when the request failed.
  Text* final_address = nullptr;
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

// The reply body; empty when the request failed.
//
// Redirects are followed (unless no_redirect), up to 20, under these rules: a redirect from https
// to http is a failed request; a body is never sent again to another origin (scheme, host, port),
// so a 307 or 308 that would do so is a failed request; the Cookie line goes only to the origin it
// was written for. Called on the thread of a running Qt application, the transfer runs on a
// thread of its own while this one keeps processing events other than user input: the window
// repaints and can be closed, and the clicks and keys wait until the request is done.
Bytes WebRequest(std::string_view address, const RequestOptions& options = {});

// WebRequest with a cookie text, the body as text up to its first zero byte.
Text FetchText(std::string_view address, int method, std::string_view post_text, Text& cookies,
               Text& returned_cookies);
inline Text FetchText(std::string_view address, Text& cookies, Text& returned_cookies) {
  return FetchText(address, 0, {}, cookies, returned_cookies);
}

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

// Limits that keep a dead, stalled, slow or endless host from holding the program. A request that
// hits one is a failed request.
struct EngineLimits {
  std::chrono::milliseconds connect_timeout{15000};
  std::chrono::seconds stall_time{30};          // no byte received for this long
  std::chrono::milliseconds total_time{60000};  // the whole request, every redirect included
  std::size_t max_reply_bytes = 64u << 20;      // headers and body of one reply
};
EngineLimits CurrentEngineLimits();
// Tests shorten the limits so a time-out is seen quickly.
void SetEngineLimitsForTests(const EngineLimits& limits);

}  // namespace qinglan
