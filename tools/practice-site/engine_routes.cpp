// Pages for the request engine: they show the engine what a request carried and give it the
// replies it must cope with (cookies in every spelling, redirects, slow, oversized and odd bodies).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "practice-site/routes.h"

namespace qinglan::practice {

namespace {

constexpr long kMaxSlowMs = 10000;
constexpr std::size_t kMaxLargeBytes = 64u << 20;

std::string Param(const httplib::Request& req, std::string_view name, std::string fallback = {}) {
  for (auto& [n, v] : QueryInOrder(req.target)) {
    if (n == name) return v;
  }
  return fallback;
}

std::size_t SizeParam(const httplib::Request& req, std::string_view name, std::size_t fallback,
                      std::size_t most) {
  std::string text = Param(req, name);
  if (text.empty()) return fallback;
  return std::min<std::size_t>(std::strtoull(text.c_str(), nullptr, 10), most);
}

// Method, raw target, headers and body, so a client can see what the server got.
void Echo(const httplib::Request& req, httplib::Response& res, PracticeSite&) {
  std::string out = req.method + " " + req.target + "\r\n";
  for (const auto& [name, value] : req.headers) {
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
      continue;
    out += name + ": " + value + "\r\n";
  }
  out += "\r\n" + req.body;
  res.set_content(out, "text/plain");
}

// Every query item becomes one reply header, in the written order and spelling.
void Headers(const httplib::Request& req, httplib::Response& res, PracticeSite&) {
  for (auto& [name, value] : QueryInOrder(req.target)) res.headers.emplace(name, value);
  res.set_content("headers", "text/plain");
}

void Cookies(const httplib::Request&, httplib::Response& res, PracticeSite&) {
  res.headers.emplace("Set-Cookie", "A=1; path=/");
  res.headers.emplace("set-cookie", "B=2");
  res.set_content("cookies", "text/plain");
}

// A redirect that sets a cookie on its way, then the page it leads to.
void ChainStart(const httplib::Request&, httplib::Response& res, PracticeSite&) {
  res.headers.emplace("Set-Cookie", "hop=1; path=/");
  res.set_redirect("/chain/end", 302);
  res.set_content("hop", "text/plain");
}

void ChainEnd(const httplib::Request&, httplib::Response& res, PracticeSite&) {
  res.headers.emplace("Set-Cookie", "end=2; path=/");
  res.set_content("end", "text/plain");
}

void Redirect(const httplib::Request& req, httplib::Response& res, PracticeSite&) {
  if (std::string cookie = Param(req, "cookie"); !cookie.empty()) res.headers.emplace("Set-Cookie", cookie);
  res.set_redirect(Param(req, "to", "/"), 302);
}

void Loop(const httplib::Request&, httplib::Response& res, PracticeSite&) {
  res.set_redirect("/loop", 302);
}

void Slow(const httplib::Request& req, httplib::Response& res, PracticeSite&) {
  auto ms = static_cast<long>(SizeParam(req, "ms", 1000, kMaxSlowMs));
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  res.set_content("slow", "text/plain");
}

// Reply headers past the size the old client could read, with a cookie among them.
void BigHeaders(const httplib::Request& req, httplib::Response& res, PracticeSite&) {
  std::size_t bytes = SizeParam(req, "bytes", 6000, 1u << 20);
  for (std::size_t i = 1; bytes > 0; ++i) {
    std::size_t n = std::min<std::size_t>(bytes, 1000);
    res.headers.emplace("X-Filler-" + std::to_string(i), std::string(n, 'x'));
    bytes -= n;
  }
  res.headers.emplace("Set-Cookie", "big=1; path=/");
  res.set_content("big headers", "text/plain");
}

void ZeroBody(const httplib::Request&, httplib::Response& res, PracticeSite&) {
  static constexpr char kBody[] = "before\0after";
  res.set_content(kBody, sizeof kBody - 1, "application/octet-stream");
}

// Byte i of the body is i mod 251, so a test can check every byte.
void Large(const httplib::Request& req, httplib::Response& res, PracticeSite&) {
  std::size_t bytes = SizeParam(req, "bytes", 1u << 20, kMaxLargeBytes);
  std::string body(bytes, '\0');
  for (std::size_t i = 0; i < bytes; ++i) body[i] = static_cast<char>(i % 251);
  res.set_content(body, "application/octet-stream");
}

void Small(const httplib::Request&, httplib::Response& res, PracticeSite&) {
  res.set_content("{\"result\":1,\"msg\":\"ok\"}", "text/plain");
}

}  // namespace

std::vector<std::pair<std::string, std::string>> QueryInOrder(std::string_view target) {
  std::vector<std::pair<std::string, std::string>> items;
  std::size_t q = target.find('?');
  if (q == std::string_view::npos) return items;
  std::string_view rest = target.substr(q + 1);
  while (!rest.empty()) {
    std::size_t amp = rest.find('&');
    std::string_view item = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
    if (item.empty()) continue;
    std::size_t eq = item.find('=');
    std::string name = httplib::detail::decode_url(std::string(item.substr(0, eq)), false);
    std::string value = eq == std::string_view::npos
                            ? std::string()
                            : httplib::detail::decode_url(std::string(item.substr(eq + 1)), false);
    items.emplace_back(std::move(name), std::move(value));
  }
  return items;
}

std::vector<Route> EngineRoutes() {
  return {
      {"GET", "/echo.*", Echo},        {"POST", "/echo.*", Echo},
      {"GET", "/headers", Headers},    {"GET", "/cookies", Cookies},
      {"GET", "/chain", ChainStart},   {"GET", "/chain/end", ChainEnd},
      {"GET", "/redirect", Redirect},  {"GET", "/loop", Loop},
      {"GET", "/slow", Slow},          {"GET", "/big-headers", BigHeaders},
      {"GET", "/zero-body", ZeroBody}, {"GET", "/large", Large},
      {"GET", "/small", Small},        {"POST", "/small", Small},
  };
}

}  // namespace qinglan::practice
