#include "practice-site/replies.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "practice-site/members.h"

namespace qinglan::practice {

namespace {

constexpr char kHexLower[] = "0123456789abcdef";
constexpr char kHexUpper[] = "0123456789ABCDEF";

void AppendString(std::string& out, std::u16string_view text) {
  for (char16_t c : text) {
    if (c == u'"' || c == u'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHexLower[(c >> shift) & 0xF];
    }
  }
}

// The port a socket address names, or -1 when it is not IPv4 or IPv6.
int PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

std::string Utf8(std::u8string_view text) {
  return {reinterpret_cast<const char*>(text.data()), text.size()};
}

std::u16string Digits(long long number) {
  std::string ascii = std::to_string(number);
  return {ascii.begin(), ascii.end()};
}

std::string JsonReply(std::u16string_view msg, std::u16string_view result, std::u16string_view tmpl) {
  std::string out = "{\"msg\":\"";
  AppendString(out, msg);
  out += "\",\"result\":\"";
  AppendString(out, result);
  out += "\",\"template\":\"";
  AppendString(out, tmpl);
  out += "\"}";
  return out;
}

void SendJson(httplib::Response& res, std::string body) {
  res.set_content(std::move(body), "application/json");
}

void SendGbkPage(httplib::Response& res, std::string body) {
  res.set_content(std::move(body), "text/html; charset=gbk");
}

void SendUtf8Page(httplib::Response& res, std::string body) {
  res.set_content(std::move(body), "text/html; charset=utf-8");
}

Fields FormFields(std::string_view body) {
  Fields fields;
  while (!body.empty()) {
    std::size_t amp = body.find('&');
    std::string_view item = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
    if (item.empty()) continue;
    std::size_t eq = item.find('=');
    std::string name = httplib::detail::decode_url(std::string(item.substr(0, eq)), true);
    std::string value = eq == std::string_view::npos
                            ? std::string()
                            : httplib::detail::decode_url(std::string(item.substr(eq + 1)), true);
    fields.emplace_back(std::move(name), std::move(value));
  }
  return fields;
}

const std::string* FindField(const Fields& fields, std::string_view name) {
  for (const auto& [n, v] : fields) {
    if (n == name) return &v;
  }
  return nullptr;
}

std::string PercentEncode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                 b == '.' || b == '_' || b == '~';
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHexUpper[b >> 4];
      out += kHexUpper[b & 0xF];
    }
  }
  return out;
}

std::string CookieValue(const httplib::Request& req, std::string_view name) {
  auto [first, last] = req.headers.equal_range("Cookie");
  for (auto it = first; it != last; ++it) {
    std::string_view rest = it->second;
    while (!rest.empty()) {
      std::size_t semi = rest.find(';');
      std::string_view item = rest.substr(0, semi);
      rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
      while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
      std::size_t eq = item.find('=');
      if (eq != std::string_view::npos && item.substr(0, eq) == name) return std::string(item.substr(eq + 1));
    }
  }
  return {};
}

std::optional<std::string> CurrentMember(const httplib::Request& req, PracticeSite& site) {
  std::string token = CookieValue(req, "Pauth");
  if (token.empty()) return std::nullopt;
  return site.members().MemberOf(token, Today(site),
                                 std::strtol(site.Switch("session_days").c_str(), nullptr, 10));
}

bool Warns(const PracticeSite& site, const std::optional<std::string>& account) {
  const std::string warning = site.Switch("warning");
  return !warning.empty() && (warning == "always" || (account && *account == warning));
}

std::string WarningReply() {
  return JsonReply(u"操作过于频繁，请稍后再试");
}

std::string Today(const PracticeSite& site) {
  if (std::string day = site.Switch("day"); !day.empty()) return day;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

bool DropConnection(const httplib::Request& req) {
  if (req.remote_port <= 0 || req.local_port <= 0) return false;
  std::unique_ptr<DIR, DirCloser> dir(opendir("/proc/self/fd"));
  if (!dir) return false;
  // The server library does not hand out the socket; find it by its two ports.
  while (dirent* entry = readdir(dir.get())) {
    char* end = nullptr;
    long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd < 0 || fd > 1 << 24) continue;
    sockaddr_storage peer{};
    socklen_t peer_size = sizeof peer;
    if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) continue;
    if (PortOf(peer) != req.remote_port) continue;
    sockaddr_storage local{};
    socklen_t local_size = sizeof local;
    if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &local_size) != 0) continue;
    if (PortOf(local) != req.local_port) continue;
    shutdown(static_cast<int>(fd), SHUT_RDWR);
    return true;
  }
  return false;
}

}  // namespace qinglan::practice
