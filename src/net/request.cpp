#include "net/request.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <string>

#include "net/cookies.h"
#include "net/curl_handles.h"
#include "net/url.h"

namespace qinglan {

namespace {

constexpr char kDefaultAgent[] = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
constexpr Pos kHeaderBufferSize = 5000;  // what a failed request leaves in the returned headers
constexpr long kMaxRedirects = 20;       // a redirect loop ends as a failure, never hangs
// Reserving by the announced length saves regrowth; past this the body grows as it comes, so a
// lying Content-Length cannot claim memory the reply never fills.
constexpr curl_off_t kMaxReserve = 64 << 20;

std::atomic<std::int64_t> g_connect_timeout_ms{EngineLimits{}.connect_timeout.count()};
std::atomic<std::int64_t> g_stall_seconds{EngineLimits{}.stall_time.count()};

// The client's own cookie store, for requests that pass no cookie text: one per process, in memory.
CURLSH* ProcessCookieStore() {
  static const CurlCookieShare store = CurlCookieShare::Create();
  return store.get();
}

// What the callbacks build while libcurl runs. Only the final reply counts: a new status line
// (redirect hop, interim reply, proxy tunnel) starts the headers and the body afresh.
struct Transfer {
  const CurlApi* curl = nullptr;
  CURL* easy = nullptr;
  std::string body;
  std::string headers;
  bool headers_complete = false;
  bool reserved = false;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  try {
    if (line.starts_with("HTTP/")) {
      t.headers.clear();
      t.body.clear();
      t.headers_complete = false;
      t.reserved = false;
    }
    if (!t.headers_complete) {
      t.headers.append(line);
      t.headers_complete = line == "\r\n" || line == "\n";
    }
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
        t.body.reserve(static_cast<size_t>(std::min(length, kMaxReserve)));
      }
    }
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

// One transfer through libcurl into `transfer`. False when libcurl is missing, the request cannot
// be set up, or the transfer does not complete; every such failure looks the same to the caller.
bool Perform(const std::string& url, const Text& agent, std::string_view block, std::string_view body,
             const RequestOptions& options, Transfer& transfer) {
  const bool post = options.method == 1;
  const CurlApi* curl = Curl();
  if (curl == nullptr) return false;
  CurlEasy owner(curl->easy_init());
  CurlList headers;
  if (!owner || !HeaderList(block, headers)) return false;
  CURL* easy = owner.get();
  transfer.curl = curl;
  transfer.easy = easy;
  const auto set = [curl, easy](CURLoption option, auto value) {
    return curl->easy_setopt(easy, option, value) == CURLE_OK;
  };

  bool ok =
      set(CURLOPT_URL, url.c_str()) && set(CURLOPT_PATH_AS_IS, 1L) &&
      set(CURLOPT_PROTOCOLS_STR, "http,https") && set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https") &&
      set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) && set(CURLOPT_NOSIGNAL, 1L) &&
      set(CURLOPT_USERAGENT, agent.c_str()) && set(CURLOPT_HTTPHEADER, headers.get()) &&
      set(CURLOPT_FOLLOWLOCATION, options.no_redirect ? 0L : 1L) && set(CURLOPT_MAXREDIRS, kMaxRedirects) &&
      set(CURLOPT_SSL_VERIFYPEER, 1L) && set(CURLOPT_SSL_VERIFYHOST, 2L) &&
      // Only the proxy the caller names: none from the environment.
      set(CURLOPT_PROXY, options.proxy ? options.proxy->c_str() : "") &&
      set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(g_connect_timeout_ms.load())) &&
      set(CURLOPT_LOW_SPEED_LIMIT, 1L) &&
      set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(g_stall_seconds.load())) &&
      set(CURLOPT_HEADERFUNCTION, &OnHeader) && set(CURLOPT_HEADERDATA, &transfer) &&
      set(CURLOPT_WRITEFUNCTION, &OnBody) && set(CURLOPT_WRITEDATA, &transfer);
  if (ok && !options.cookies) {
    // No cookie text: the process store sends what earlier such replies set and keeps what this one sets.
    if (CURLSH* store = ProcessCookieStore()) ok = set(CURLOPT_SHARE, store);
    ok = ok && set(CURLOPT_COOKIEFILE, "");
  }
  if (ok && options.method != 0 && (post || !body.empty())) {
    ok = set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) &&
         set(CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
    // A body with another method still goes out under the verb GET.
    if (ok && !post) ok = set(CURLOPT_CUSTOMREQUEST, "GET");
  }
  return ok && curl->easy_perform(easy) == CURLE_OK;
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

Bytes WebRequest(std::string_view address, const RequestOptions& options) {
  Text scratch_cookies;
  Text scratch_headers;
  Text& returned_cookies = options.returned_cookies ? *options.returned_cookies : scratch_cookies;
  Text& returned_headers = options.returned_headers ? *options.returned_headers : scratch_headers;

  const bool secure = ToLowerText(LeftText(address, 5)) == "https";
  const Text agent = RequestAgent(options.extra_headers);
  const Text block =
      HeaderBlock(options.extra_headers, options.cookies ? std::string_view(*options.cookies) : "");
  const std::string_view body = options.post_bytes && !options.post_bytes->empty()
                                    ? options.post_bytes->view()
                                    : std::string_view(options.post_text);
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
  if (Perform(url, agent, block, body, options, transfer)) {
    returned_headers = ReplaceText(transfer.headers, "Set-Cookie", "Set-Cookie", 1, std::nullopt, true);
  } else {
    transfer.body.clear();
    returned_headers = BlankText(kHeaderBufferSize);
  }
  returned_cookies = ReturnedCookies(returned_headers);
  if (options.cookies) MergeCookies(*options.cookies, returned_cookies);
  return Bytes(std::move(transfer.body));
}

Text FetchText(std::string_view address, int method, std::string_view post_text, Text& cookies,
               Text& returned_cookies) {
  RequestOptions options;
  options.method = method;
  options.post_text = post_text;
  options.cookies = &cookies;
  options.returned_cookies = &returned_cookies;
  return BytesToText(WebRequest(address, options));
}

EngineLimits CurrentEngineLimits() {
  return {std::chrono::milliseconds(g_connect_timeout_ms.load()),
          std::chrono::seconds(g_stall_seconds.load())};
}

void SetEngineLimitsForTests(const EngineLimits& limits) {
  g_connect_timeout_ms = limits.connect_timeout.count();
  g_stall_seconds = std::max<std::int64_t>(limits.stall_time.count(), 1);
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
