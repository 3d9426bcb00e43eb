#include "practice-site/site.h"

#include <httplib.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "practice-site/members.h"
#include "practice-site/raw_listener.h"
#include "practice-site/routes.h"

namespace qinglan::practice {

namespace {

// Every group of pages the site serves; later groups add one line here.
constexpr std::array<RouteCatalogue, 7> kCatalogues = {
    EngineRoutes, ServerInfoRoutes, LoginRoutes, CommunityRoutes, TaskRoutes, ZoneRoutes, FaultRoutes,
};

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

RecordedRequest FromServer(const httplib::Request& req) {
  RecordedRequest request;
  request.listener = "http";
  request.method = req.method;
  request.target = req.target;
  for (const auto& [name, value] : req.headers) {
    // The server library files the peer's address among the headers; it never came on the wire.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") {
      continue;
    }
    request.headers.emplace_back(name, value);
  }
  request.body = req.body;
  return request;
}

}  // namespace

std::string RecordedRequest::Header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (EqualNoCase(n, name)) return v;
  }
  return {};
}

std::size_t RecordedRequest::HeaderCount(std::string_view name) const {
  std::size_t count = 0;
  for (const auto& header : headers) count += EqualNoCase(header.first, name) ? 1 : 0;
  return count;
}

struct PracticeSite::Servers {
  explicit Servers(PracticeSite& site)
      : echo(RawListener::Mode::kEcho, [&site](RecordedRequest r) { site.Record(std::move(r)); }),
        silent(RawListener::Mode::kSilent, [](RecordedRequest) {}) {}

  httplib::Server http;
  std::thread thread;
  RawListener echo;
  RawListener silent;
};

PracticeSite::PracticeSite() : members_(std::make_unique<MemberTable>()) {}

PracticeSite::~PracticeSite() {
  Stop();
}

bool PracticeSite::Start(int port) {
  Stop();
  stopping_ = std::make_shared<std::atomic<bool>>(false);
  auto servers = std::make_unique<Servers>(*this);
  httplib::Server& http = servers->http;
  for (RouteCatalogue catalogue : kCatalogues) {
    for (Route& route : catalogue()) {
      auto handler = [this, h = std::move(route.handler)](const httplib::Request& req,
                                                          httplib::Response& res) {
        Record(FromServer(req));
        if (Trickles(req.path)) {
          res.set_content_provider(1 << 20, "text/html",
                                   [stopping = stopping_](std::size_t, std::size_t, httplib::DataSink& sink) {
                                     for (int tenth = 0; tenth < 10; ++tenth) {
                                       if (stopping->load()) return false;
                                       std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                     }
                                     return sink.write(" ", 1);
                                   });
          return;
        }
        if (Silenced(req.path)) {
          // No reply at all: the connection drops before a byte of the body.
          res.set_content_provider(1, "text/plain",
                                   [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
          return;
        }
        h(req, res, *this);
      };
      if (route.method == "POST") {
        http.Post(route.pattern, std::move(handler));
      } else {
        http.Get(route.pattern, std::move(handler));
      }
    }
  }
  auto not_found = [this](const httplib::Request& req, httplib::Response& res) {
    Record(FromServer(req));
    res.status = 404;
    res.set_content("not found", "text/plain");
  };
  http.Get(".*", not_found);
  http.Post(".*", not_found);

  int bound =
      port == 0 ? http.bind_to_any_port("127.0.0.1") : (http.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0 || !servers->echo.Start() || !servers->silent.Start()) return false;
  servers->thread = std::thread([&http] { http.listen_after_bind(); });
  // The server's stop() does nothing until its loop runs: wait for it, so a Stop right after Start
  // cannot miss it and leave the join waiting for ever.
  for (int i = 0; i < 5000 && !http.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  port_ = bound;
  servers_ = std::move(servers);
  return true;
}

void PracticeSite::Stop() {
  if (!servers_) return;
  stopping_->store(true);
  servers_->http.stop();
  if (servers_->thread.joinable()) servers_->thread.join();
  servers_->echo.Stop();
  servers_->silent.Stop();
  servers_.reset();
  port_ = 0;
}

int PracticeSite::echo_port() const {
  return servers_ ? servers_->echo.port() : 0;
}

int PracticeSite::silent_port() const {
  return servers_ ? servers_->silent.port() : 0;
}

std::string PracticeSite::Address(std::string_view path) const {
  return "127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void PracticeSite::Record(RecordedRequest request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
}

std::vector<RecordedRequest> PracticeSite::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void PracticeSite::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void PracticeSite::SetSwitch(const std::string& name, std::string value) {
  std::lock_guard lock(mutex_);
  if (name == "silent_after" || name == "trickle_after") community_answered_ = 0;
  if (name == "captcha_seed")
    captcha_draws_.seed(static_cast<std::mt19937::result_type>(std::strtoul(value.c_str(), nullptr, 10)));
  switches_[name] = std::move(value);
}

bool PracticeSite::Silenced(const std::string& path) {
  // The login service and the server-info pages keep answering: only the community falls silent.
  if (path.starts_with("/ptlogin/") || path.starts_with("/serverinfo/")) return false;
  std::lock_guard lock(mutex_);
  const auto it = switches_.find("silent_after");
  if (it == switches_.end() || it->second.empty()) return false;
  return community_answered_++ >= std::strtol(it->second.c_str(), nullptr, 10);
}

bool PracticeSite::Trickles(const std::string& path) {
  if (path.starts_with("/ptlogin/") || path.starts_with("/serverinfo/")) return false;
  std::lock_guard lock(mutex_);
  const auto it = switches_.find("trickle_after");
  if (it == switches_.end() || it->second.empty()) return false;
  return community_answered_++ >= std::strtol(it->second.c_str(), nullptr, 10);
}

bool PracticeSite::DrawsCaptcha() {
  std::lock_guard lock(mutex_);
  const auto it = switches_.find("captcha_share");
  if (it == switches_.end() || it->second.empty()) return false;
  const long share = std::strtol(it->second.c_str(), nullptr, 10);
  return static_cast<long>(captcha_draws_() % 100) < share;
}

std::string PracticeSite::Switch(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = switches_.find(name);
  return it == switches_.end() ? std::string() : it->second;
}

void PracticeSite::AddMember(std::string account_cp936, std::string password_cp936, std::string nickname_utf8,
                             int points) {
  members_->Add(std::move(account_cp936), std::move(password_cp936), std::move(nickname_utf8), points);
}

int PracticeSite::Points(std::string_view account) const {
  return members_->Points(account);
}

std::string PracticeSite::SettingsIni(ServerInfo server_info) const {
  const std::string host = "127.0.0.1:" + std::to_string(port_);
  const std::string site = "http://" + host;
  const std::string sources = server_info == ServerInfo::kNone
                                  ? ""
                                  : "ServerInfoSource1=" + site + "/serverinfo/1\n" +
                                        "ServerInfoSource2=" + site + "/serverinfo/2\n" +
                                        "ServerInfoSource3=" + site + "/serverinfo/3\n";
  return "CommunityHost=" + host + "\n" + "LoginHost=" + host + "\n" + "MallHost=" + host + "\n" +
         "PortalHost=" + host + "\n" + sources + "MakerSite=" + site + "/\n" + "UpdateDiskLink1=" + site +
         "/download/1\n" + "UpdateDiskLink2=" + site + "/download/2\n" +
         "VisitedMemberIds=2000000001,2000000002\n";
}

}  // namespace qinglan::practice
