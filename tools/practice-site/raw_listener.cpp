#include "practice-site/raw_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

namespace qinglan::practice {

namespace {

constexpr int kPollMs = 50;
constexpr int kReadPatienceMs = 2000;

bool HasPrefixNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    auto a = static_cast<unsigned char>(text[i]);
    auto b = static_cast<unsigned char>(prefix[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

// Reads what is available within the patience time; false on close, error or time-out.
bool ReadSome(int fd, std::string& into) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, kReadPatienceMs) <= 0) return false;
  char buffer[16384];
  ssize_t n = recv(fd, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(n));
  return true;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void UniqueFd::reset() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

RecordedRequest ParseRawRequest(std::string raw) {
  RecordedRequest request;
  request.listener = "echo";
  std::string_view rest = raw;
  std::size_t head_end = rest.find("\r\n\r\n");
  std::string_view head = rest.substr(0, head_end);
  if (head_end != std::string_view::npos) request.body = std::string(rest.substr(head_end + 4));

  bool first = true;
  while (!head.empty()) {
    std::size_t eol = head.find("\r\n");
    std::string_view line = head.substr(0, eol);
    head = eol == std::string_view::npos ? std::string_view{} : head.substr(eol + 2);
    if (first) {
      first = false;
      std::size_t sp1 = line.find(' ');
      std::size_t sp2 = line.rfind(' ');
      request.method = std::string(line.substr(0, sp1));
      if (sp1 != std::string_view::npos && sp2 > sp1) {
        request.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
      }
      continue;
    }
    std::size_t colon = line.find(':');
    std::string_view name = line.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    request.headers.emplace_back(std::string(name), std::string(value));
  }
  request.raw = std::move(raw);
  return request;
}

RawListener::RawListener(Mode mode, Recorder recorder) : mode_(mode), recorder_(std::move(recorder)) {}

RawListener::~RawListener() {
  Stop();
}

bool RawListener::Start() {
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  // The socket API takes the address through its generic type.
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  socklen_t length = sizeof address;
  if (bind(fd.get(), generic, length) != 0 || listen(fd.get(), 64) != 0 ||
      getsockname(fd.get(), generic, &length) != 0) {
    return false;
  }
  port_ = ntohs(address.sin_port);
  listener_ = std::move(fd);
  stopping_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void RawListener::Stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  held_.clear();
  listener_.reset();
}

void RawListener::Run() {
  while (!stopping_) {
    pollfd p{listener_.get(), POLLIN, 0};
    if (poll(&p, 1, kPollMs) <= 0) continue;
    UniqueFd connection(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection.valid()) continue;
    if (mode_ == Mode::kSilent) {
      held_.push_back(std::move(connection));
    } else {
      Echo(std::move(connection));
    }
  }
}

void RawListener::Echo(UniqueFd connection) {
  std::string raw;
  std::size_t head_end = std::string::npos;
  while (head_end == std::string::npos) {
    if (!ReadSome(connection.get(), raw)) break;
    // A TLS client hello never ends a head; one is enough to know what came.
    if (!raw.empty() && static_cast<unsigned char>(raw[0]) == 0x16) break;
    head_end = raw.find("\r\n\r\n");
  }
  if (raw.empty()) return;
  std::string reply;
  if (head_end != std::string::npos) {
    std::size_t body_length = 0;
    std::string_view head = std::string_view(raw).substr(0, head_end + 2);
    for (std::size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
      std::string_view line = head.substr(at + 2);
      if (HasPrefixNoCase(line, "Content-Length:")) {
        body_length = std::strtoul(std::string(line.substr(15, line.find("\r\n") - 15)).c_str(), nullptr, 10);
        break;
      }
    }
    while (raw.size() < head_end + 4 + body_length && ReadSome(connection.get(), raw)) {
    }
    reply = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
            std::to_string(raw.size()) + "\r\nConnection: close\r\n\r\n" + raw;
  }
  // Recorded before the reply goes out, so a client that has its reply also finds the record.
  RecordedRequest request = ParseRawRequest(std::move(raw));
  if (head_end == std::string::npos && static_cast<unsigned char>(request.raw[0]) == 0x16) {
    request.method = "TLS";
    request.target.clear();
    request.headers.clear();
    request.body.clear();
  }
  recorder_(std::move(request));
  if (!reply.empty()) {
    WriteAll(connection.get(), reply);
    shutdown(connection.get(), SHUT_WR);
  }
}

}  // namespace qinglan::practice
