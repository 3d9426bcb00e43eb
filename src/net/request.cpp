#include "net/request.h"

#include <QUrl>
#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "net/cookies.h"
#include "net/curl_handles.h"
#include "net/url.h"

namespace qinglan {

namespace {

constexpr char kDefaultAgent[] = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
constexpr Pos kHeaderBufferSize = 5000;  // what a failed request leaves in the returned headers
constexpr int kMaxRedirects = 20;        // a redirect loop ends as a failure, never hangs

// What the callbacks build while libcurl runs. Only the final reply counts: a new status line
// (redirect hop, interim reply, proxy tunnel) starts the headers and the body afresh.
struct Transfer {
  const CurlApi* curl = nullptr;
  CURL* easy = nullptr;
  std::string body;
  ReplyHeaders headers;
  bool reserved = false;
  std::size_t max_bytes = 0;  // headers and body of one reply
  std::size_t header_bytes = 0;
  bool too_big = false;
  const std::atomic<bool>* cancelled = nullptr;  // set: the transfer ends as failed
};

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& t = *static_cast<const Transfer*>(user);
  return t.cancelled != nullptr && t.cancelled->load() ? 1 : 0;
}

bool Fits(Transfer& t, std::size_t more) {
  if (t.header_bytes + t.body.size() + more <= t.max_bytes) return true;
  t.too_big = true;
  return false;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  try {
    if (t.headers.Add(line)) {
      t.body.clear();
      t.reserved = false;
      t.header_bytes = 0;
    }
    if (!Fits(t, line.size())) return 0;
    t.header_bytes += line.size();
  } catch (...) {
    return 0;  // out of memory: libcurl ends the transfer as failed
  }
  return line.size();
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  try {
    if (!t.reserved) {
      t.reserved = true;
      curl_off_t length = -1;
      if (t.curl->easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
          length > 0) {
        // A reply announced past the limit is not read at all.
        if (!Fits(t, static_cast<size_t>(length))) return 0;
        t.body.reserve(static_cast<size_t>(length));
      }
    }
    if (!Fits(t, n)) return 0;
    t.body.append(data, n);  // the only copy of the body
  } catch (...) {
    return 0;
  }
  return n;
}

// Spaces, control bytes and bytes past ASCII go on the wire escaped, as %XX.
std::string EncodeObjectName(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

bool Append(CurlList& list, const std::string& line) {
  curl_slist* grown = Curl()->slist_append(list.get(), line.c_str());
  if (!grown) return false;
  static_cast<void>(list.release());
  list.reset(grown);
  return true;
}

// The header block as libcurl's list. libcurl drops a line whose value is blank, so such a line
// is written "Name;", which it sends as "Name:". Blank Accept, Content-Type and Expect entries at
// the end stop libcurl from adding its own; they are not sent.
bool HeaderList(std::string_view block, CurlList& list) {
  for (const Text& line : SplitText(block, "\r\n")) {
    const size_t colon = line.find(':');
    const bool blank_value =
        colon != std::string::npos && line.find_first_not_of(" \t", colon + 1) == std::string::npos;
    if (!Append(list, blank_value ? line.substr(0, colon) + ";" : line)) return false;
  }
  return Append(list, "Accept:") && Append(list, "Content-Type:") && Append(list, "Expect:");
}

// What a hop's reply says about going on.
struct HopReply {
  long status = 0;
  std::string location;  // absolute, as libcurl resolves it; empty when the reply names none
};

// One transfer through libcurl into `transfer`, redirects not followed. False when libcurl is
// missing, the request cannot be set up, or the transfer does not complete within the limits;
// every such failure looks the same to the caller.
bool Perform(const RequestHop& hop, std::string_view block, std::string_view body, const Text& agent,
             const RequestOptions& options, const EngineLimits& limits, CURLSH* cookie_store,
             std::chrono::milliseconds time_left, Transfer& transfer, HopReply& reply) {
  const CurlApi* curl = Curl();
  if (curl == nullptr || time_left.count() <= 0) return false;
  CurlEasy owner(curl->easy_init());
  CurlList headers;
  if (!owner || !HeaderList(block, headers)) return false;
  CURL* easy = owner.get();
  transfer.curl = curl;
  transfer.easy = easy;
  transfer.max_bytes = limits.max_reply_bytes;
  const auto set = [curl, easy](CURLoption option, auto value) {
    return curl->easy_setopt(easy, option, value) == CURLE_OK;
  };

  const std::string proxy(options.proxy);
  bool ok =
      set(CURLOPT_URL, hop.url.c_str()) && set(CURLOPT_PATH_AS_IS, 1L) &&
      set(CURLOPT_PROTOCOLS_STR, "http,https") &&
      set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) && set(CURLOPT_NOSIGNAL, 1L) &&
      set(CURLOPT_USERAGENT, agent.c_str()) && set(CURLOPT_HTTPHEADER, headers.get()) &&
      set(CURLOPT_FOLLOWLOCATION, 0L) && set(CURLOPT_SSL_VERIFYPEER, 1L) && set(CURLOPT_SSL_VERIFYHOST, 2L) &&
      // Only the proxy the caller names: none from the environment.
      set(CURLOPT_PROXY, proxy.c_str()) &&
      set(CURLOPT_CONNECTTIMEOUT_MS,
          static_cast<long>(std::min(limits.connect_timeout, time_left).count())) &&
      set(CURLOPT_TIMEOUT_MS, static_cast<long>(time_left.count())) && set(CURLOPT_LOW_SPEED_LIMIT, 1L) &&
      set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max<std::int64_t>(limits.stall_time.count(), 1))) &&
      set(CURLOPT_HEADERFUNCTION, &OnHeader) && set(CURLOPT_HEADERDATA, &transfer) &&
      set(CURLOPT_WRITEFUNCTION, &OnBody) && set(CURLOPT_WRITEDATA, &transfer) &&
      set(CURLOPT_NOPROGRESS, 0L) && set(CURLOPT_XFERINFOFUNCTION, &OnProgress) &&
      set(CURLOPT_XFERINFODATA, &transfer);
  if (ok && !options.cookies) {
    // No cookie text: the client's store sends what earlier such replies set and keeps what this one sets.
    if (cookie_store != nullptr) ok = set(CURLOPT_SHARE, cookie_store);
    ok = ok && set(CURLOPT_COOKIEFILE, "");
  }
  if (ok && hop.send_body) {
    ok = set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) &&
         set(CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
    if (ok && !hop.post) ok = set(CURLOPT_CUSTOMREQUEST, "GET");
  }
  if (!ok || curl->easy_perform(easy) != CURLE_OK) return false;
  char* location = nullptr;
  if (curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.status) != CURLE_OK) return false;
  if (curl->easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr) {
    reply.location = location;
  }
  return true;
}

bool IsRedirect(long status) {
  return status >= 300 && status < 400 && status != 304;
}

// The whole request, hop by hop, within the total time. False for a failed request.
bool FollowRedirects(const std::string& first_url, const Text& agent, std::string_view block,
                     std::string_view block_without_cookie, std::string_view body,
                     const RequestOptions& options, const EngineLimits& limits, CURLSH* cookie_store,
                     const std::atomic<bool>* cancelled, Transfer& transfer, std::string& final_url) {
  const auto deadline = std::chrono::steady_clock::now() + limits.total_time;
  const Text first_origin = AddressOrigin(first_url);
  const bool post = options.method == Method::kPost;
  RequestHop hop{first_url, post, post};
  for (int redirects = 0;; ++redirects) {
    HopReply reply;
    transfer = Transfer{};
    transfer.cancelled = cancelled;
    if (cancelled->load()) return false;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!Perform(hop, hop.send_cookie ? block : block_without_cookie, body, agent, options, limits,
                 cookie_store, left, transfer, reply)) {
      return false;
    }
    if (options.no_redirect || !IsRedirect(reply.status) || reply.location.empty()) break;
    if (redirects == kMaxRedirects) return false;
    std::optional<RequestHop> next = NextHop(hop, reply.status, reply.location, first_origin);
    if (!next) return false;
    hop = std::move(*next);
  }
  final_url = std::move(hop.url);
  return true;
}

}  // namespace

Text HeaderValue(std::string_view header_text) {
  const Pos p = FindText(header_text, ":");
  if (p == -1) return {};
  return TrimSpaces(RightText(header_text, TextLength(header_text) - p));
}

Text RequestAgent(std::string_view extra_headers) {
  if (FindText(extra_headers, "User-Agent:", 1, true) == -1) return kDefaultAgent;
  Text agent = TrimSpaces(TextBetween(extra_headers, "User-Agent:", "\r\n"));
  // Last line, or written in another letter case: the text after the first colon of them all.
  if (agent.empty()) agent = HeaderValue(extra_headers);
  return agent;
}

Text HeaderBlock(std::string_view extra_headers, std::string_view cookies) {
  Text block(extra_headers);
  if (block.empty()) {
    block = "Accept: */*";
  } else if (FindText(block, "Accept:") == -1) {
    block += "\r\nAccept: */*";
  }
  if (FindText(block, "Accept-Language:") == -1) block += "\r\nAccept-Language: zh-cn";
  if (FindText(block, "Content-Type:") == -1) block += "\r\nContent-Type: application/x-www-form-urlencoded";
  if (!cookies.empty()) {
    block += "\r\nCookie: ";
    block += cookies;
  }
  return block;
}

Text ReturnedCookies(std::string_view returned_headers) {
  Text list;
  for (const Text& line : SplitText(returned_headers, "\r\n")) {
    if (FindText(line, "Set-Cookie") == -1) continue;
    if (FindText(line, ";") != -1) {
      list += TrimSpaces(TextBetween(line, "Set-Cookie:", ";"));
    } else {
      list += TrimSpaces(ReplaceText(line, "Set-Cookie:", {}, 1, std::nullopt, true));
    }
    list += "; ";
  }
  return LeftText(list, TextLength(list) - 2);
}

// The client's own cookie store, made on its first use (libcurl may still be loading before).
struct WebClient::CookieStore {
  std::once_flag made;
  CurlCookieShare share;

  CURLSH* get() {
    std::call_once(made, [this] { share = CurlCookieShare::Create(); });
    return share.get();
  }
};

WebClient::WebClient(EngineLimits limits) : limits_(limits), store_(std::make_unique<CookieStore>()) {}

WebClient::~WebClient() = default;

Reply WebClient::Send(std::string_view address, const RequestOptions& options) const {
  const bool secure = ToLowerText(LeftText(address, 5)) == "https";
  const Text agent = RequestAgent(options.extra_headers);
  const Text block = HeaderBlock(options.extra_headers, options.cookies.value_or(std::string_view()));
  const Text block_without_cookie = HeaderBlock(options.extra_headers, "");
  const std::string_view body = options.post_bytes.empty() ? options.post_text : options.post_bytes;
  // The port is written only when it is not the scheme's own, so a proxy sees the usual form.
  const std::int32_t port = UrlPort(address);
  std::string url = secure ? "https://" : "http://";
  url += UrlHost(address);
  if (port != (secure ? 443 : 80)) {
    url += ':';
    url += std::to_string(port);
  }
  url += EncodeObjectName(UrlPath(address));

  Transfer transfer;
  std::string final_url;
  bool done = false;
  const auto work = [&] {
    CURLSH* cookie_store = options.cookies ? nullptr : store_->get();
    done = FollowRedirects(url, agent, block, block_without_cookie, body, options, limits_, cookie_store,
                           &cancelled_, transfer, final_url);
  };
  if (TransferWaiter* waiter = waiter_.load(); waiter == nullptr) {
    work();
  } else {
    // On a thread of its own, while the caller waits as its waiter has it.
    std::atomic<bool> finished{false};
    std::thread worker([&] {
      work();
      finished = true;
      waiter->Finished();
    });
    waiter->Wait(finished);
    worker.join();
  }
  Reply reply;
  if (done) {
    reply.headers = ReplaceText(transfer.headers.text(), "Set-Cookie", "Set-Cookie", 1, std::nullopt, true);
    reply.body = Bytes(std::move(transfer.body));
    reply.final_address = std::move(final_url);
  } else {
    reply.headers = BlankText(kHeaderBufferSize);
    reply.too_large = transfer.too_big;
  }
  reply.cookies = ReturnedCookies(reply.headers);
  return reply;
}

Text WebClient::FetchText(std::string_view address, Text& cookies, Method method,
                          std::string_view post_text) const {
  RequestOptions options;
  options.method = method;
  options.post_text = post_text;
  options.cookies = cookies;
  Reply reply = Send(address, options);
  MergeCookies(cookies, reply.cookies);
  return BytesToText(reply.body);
}

bool ReplyHeaders::Add(std::string_view line) {
  const bool status_line = line.starts_with("HTTP/");
  if (status_line) {
    text_.clear();
    complete_ = false;
  }
  if (!complete_) {
    text_.append(line);
    complete_ = line == "\r\n" || line == "\n";
  }
  return status_line;
}

std::optional<RequestHop> NextHop(const RequestHop& hop, long status, std::string_view location,
                                  std::string_view first_origin) {
  const Text next_origin = AddressOrigin(location);
  if (next_origin.empty()) return std::nullopt;
  // The scheme as the engine wrote it counts too: an https address whose host Qt cannot read (such as
  // "a%2eexample", which libcurl decodes) has no origin, yet went out over TLS.
  const bool from_https =
      ToLowerText(LeftText(hop.url, 6)) == "https:" || AddressOrigin(hop.url).starts_with("https:");
  if (from_https && !next_origin.starts_with("https:")) return std::nullopt;
  RequestHop next{std::string(location), hop.send_body, hop.post, next_origin == first_origin};
  // 301 and 302 after a POST, and 303 always, go on as a GET without the body, as browsers do;
  // 307 and 308 send the body again, but only to the origin it was meant for.
  if (hop.send_body) {
    if (status == 303 || ((status == 301 || status == 302) && hop.post)) {
      next.send_body = false;
      next.post = false;
    } else if (next_origin != AddressOrigin(hop.url)) {
      return std::nullopt;
    }
  }
  return next;
}

Text AddressOrigin(std::string_view address) {
  // Only the part before the path is read, so a path that is not a valid URL's does not matter.
  std::string authority = address.find("://") == std::string_view::npos ? "http://" : "";
  authority += address;
  authority.resize(std::min(authority.size(), authority.find_first_of("/?#", authority.find("://") + 3)));
  const QUrl url(QString::fromLatin1(authority.data(), static_cast<qsizetype>(authority.size())),
                 QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    return {};
  }
  const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
  QString host = url.host(QUrl::FullyEncoded).toLower();
  if (host.contains(QLatin1Char(':'))) host = QLatin1Char('[') + host + QLatin1Char(']');
  return (scheme + QLatin1String("://") + host + QLatin1Char(':') + QString::number(port)).toStdString();
}

CurlCookieShare CurlCookieShare::Create() {
  CurlCookieShare owner;
  owner.locks_ = std::make_unique<std::array<std::mutex, CURL_LOCK_DATA_LAST>>();
  const CurlApi* curl = Curl();
  if (curl == nullptr) return {};
  owner.share_.reset(curl->share_init());
  if (!owner.share_) return {};
  auto lock = [](CURL*, curl_lock_data data, curl_lock_access, void* locks) {
    (*static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(locks))[static_cast<size_t>(data)].lock();
  };
  auto unlock = [](CURL*, curl_lock_data data, void* locks) {
    (*static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(locks))[static_cast<size_t>(data)].unlock();
  };
  CURLSH* share = owner.share_.get();
  if (curl->share_setopt(share, CURLSHOPT_LOCKFUNC, static_cast<curl_lock_function>(lock)) != CURLSHE_OK ||
      curl->share_setopt(share, CURLSHOPT_UNLOCKFUNC, static_cast<curl_unlock_function>(unlock)) !=
          CURLSHE_OK ||
      curl->share_setopt(share, CURLSHOPT_USERDATA, owner.locks_.get()) != CURLSHE_OK ||
      curl->share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK) {
    return {};
  }
  return owner;
}

}  // namespace qinglan
