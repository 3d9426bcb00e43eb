// A local HTTP receiver on a free loopback port (cpp-httplib): it records every request it gets, and
// answers each with the status and body set for it, so a test sees exactly what a client sent.
#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qinglan::test_support {

struct ReceivedRequest {
  std::string method;
  std::string target;  // path and query, as they came on the request line
  std::string path;    // decoded
  std::string body;
  httplib::Headers headers;

  [[nodiscard]] std::string Header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
};

class HttpReceiver {
 public:
  explicit HttpReceiver(const std::string& host = "127.0.0.1") : host_(host) {
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      requests_.push_back({request.method, request.target, request.path, request.body, request.headers});
      auto answer = answers_.find(request.path);
      if (answer == answers_.end()) answer = answers_.find("*");
      if (answer == answers_.end()) {
        response.status = 200;
        return;
      }
      response.status = answer->second.status;
      response.set_content(answer->second.body, "application/json");
      if (!answer->second.location.empty()) response.set_header("Location", answer->second.location);
    };
    server_.Post(".*", handler);
    server_.Get(".*", handler);
    port_ = server_.bind_to_any_port(host_);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~HttpReceiver() {
    // A stop before the listening loop has begun would leave it running for good.
    for (int i = 0; i < 500 && !server_.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  HttpReceiver(const HttpReceiver&) = delete;
  HttpReceiver& operator=(const HttpReceiver&) = delete;

  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] std::string Base() const { return "http://" + host_ + ":" + std::to_string(port_); }

  // What a request to path (decoded; "*" for every other) is answered with: 200 and no body unless
  // set, a Location header when location is given.
  void Answer(const std::string& path, int status, const std::string& body,
              const std::string& location = {}) {
    std::lock_guard lock(mutex_);
    answers_[path] = {status, body, location};
  }

  [[nodiscard]] std::vector<ReceivedRequest> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    requests_.clear();
  }

 private:
  struct Reply {
    int status = 200;
    std::string body;
    std::string location;
  };
  std::string host_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<ReceivedRequest> requests_;
  std::map<std::string, Reply> answers_;
};

}  // namespace qinglan::test_support
