// A bare TCP listener on 127.0.0.1 for what an HTTP server library hides: the exact request bytes
// (echo) and a peer that never answers (silent).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "practice-site/site.h"

namespace qinglan::practice {

// Owns one file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  void reset();

 private:
  int fd_ = -1;
};

class RawListener {
 public:
  enum class Mode {
    kEcho,    // one request per connection, answered 200 with every byte received as the body
    kSilent,  // connections accepted and held open, nothing read or written
  };
  using Recorder = std::function<void(RecordedRequest)>;

  RawListener(Mode mode, Recorder recorder);
  ~RawListener();
  RawListener(const RawListener&) = delete;
  RawListener& operator=(const RawListener&) = delete;

  bool Start();
  void Stop();
  [[nodiscard]] int port() const { return port_; }

 private:
  void Run();
  void Echo(UniqueFd connection);

  Mode mode_;
  Recorder recorder_;
  UniqueFd listener_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::vector<UniqueFd> held_;  // silent mode; touched by the listener thread only
};

// Request line and header lines of a raw request head, in wire order.
RecordedRequest ParseRawRequest(std::string raw);

}  // namespace qinglan::practice
