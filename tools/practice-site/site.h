// The practice site: a local stand-in of the community site on 127.0.0.1, for tests and try-outs.
//
// One HTTP server serves a catalogue of routes; beside it two raw listeners help tests that need
// the wire itself: the echo listener answers with the exact bytes it received, the silent listener
// accepts connections and never answers. Every request is recorded in arrival order.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qinglan::practice {

class MemberTable;

struct RecordedRequest {
  std::string listener;  // "http" or "echo"
  std::string method;
  std::string target;  // as written on the request line, escapes kept
  // HTTP server: in the server's own order (names sorted without case). Echo: wire order.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string raw;  // echo only: every byte received

  [[nodiscard]] std::string Header(std::string_view name) const;  // first match, name without case
  [[nodiscard]] std::size_t HeaderCount(std::string_view name) const;
};

class PracticeSite {
 public:
  PracticeSite();
  ~PracticeSite();
  PracticeSite(const PracticeSite&) = delete;
  PracticeSite& operator=(const PracticeSite&) = delete;

  // Binds 127.0.0.1 (port 0: any free port) and serves in background threads.
  bool Start(int port = 0);
  void Stop();

  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] int echo_port() const;
  [[nodiscard]] int silent_port() const;
  // "127.0.0.1:port" + path, the scheme-less form the program writes its addresses in.
  [[nodiscard]] std::string Address(std::string_view path) const;

  void Record(RecordedRequest request);
  [[nodiscard]] std::vector<RecordedRequest> Requests() const;
  void ClearRequests();

  // Named switches that routes read, so a test can steer a reply ("" when unset).
  void SetSwitch(const std::string& name, std::string value);
  [[nodiscard]] std::string Switch(const std::string& name) const;
  // With the switch "silent_after" = N, the community answers N more requests (counted from when
  // the switch is set), then none: the connection drops without a reply. The login service and the
  // server-info pages still answer.
  [[nodiscard]] bool Silenced(const std::string& path);
  // With the switch "trickle_after" = N, likewise, except that the community then trickles: a
  // byte of the reply a second, never the whole of it, until the client gives up or the site stops.
  [[nodiscard]] bool Trickles(const std::string& path);

  // Whether this normal login gets a captcha by the switch "captcha_share" (percent of logins),
  // from a sequence the switch "captcha_seed" starts (setting it starts the sequence again).
  [[nodiscard]] bool DrawsCaptcha();

  // Practice accounts; the table starts with account "qinglan", password "practice", 100 points.
  // Account and password are code-page-936 bytes, the nickname UTF-8.
  void AddMember(std::string account_cp936, std::string password_cp936, std::string nickname_utf8,
                 int points);
  // -1 for an account the site does not know.
  [[nodiscard]] int Points(std::string_view account) const;
  [[nodiscard]] MemberTable& members() const { return *members_; }

  // The program's settings file pointing every host and address at this site (UTF-8 INI); without
  // the server-info sources when asked, as the program is installed.
  enum class ServerInfo { kSources, kNone };
  [[nodiscard]] std::string SettingsIni(ServerInfo server_info = ServerInfo::kSources) const;

 private:
  struct Servers;
  std::unique_ptr<Servers> servers_;
  std::unique_ptr<MemberTable> members_;
  int port_ = 0;
  mutable std::mutex mutex_;
  long community_answered_ = 0;
  std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
  std::vector<RecordedRequest> requests_;
  std::map<std::string, std::string, std::less<>> switches_;
  std::mt19937 captcha_draws_{1};
};

}  // namespace qinglan::practice
