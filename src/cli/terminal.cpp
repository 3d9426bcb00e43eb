#include "cli/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

#include "core/stop_signals.h"

namespace qinglan::cli {

namespace {

// The terminal's settings while echo is off, for the signal handler to put back.
volatile sig_atomic_t g_echo_fd = -1;
termios g_saved_settings{};

constexpr int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RestoreEchoAndDie(int signal_number) {
  if (g_echo_fd >= 0) ::tcsetattr(g_echo_fd, TCSANOW, &g_saved_settings);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// Echo off for its lifetime; back on when it ends, or when a signal ends the program first.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd) {
    if (::tcgetattr(fd, &saved_) != 0) return;
    termios quiet = saved_;
    // The line's end is still echoed, so what follows starts on a line of its own.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    g_saved_settings = saved_;
    g_echo_fd = fd;
    struct sigaction action {};
    action.sa_handler = RestoreEchoAndDie;
    ::sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
      ::sigaction(kRestoringSignals[i], &action, &previous_[i]);
    }
    // What was typed ahead was echoed already, and is no answer to this prompt.
    active_ = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  ~EchoOff() {
    if (g_echo_fd < 0) return;
    if (active_) ::tcsetattr(fd_, TCSANOW, &saved_);
    g_echo_fd = -1;
    for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
      ::sigaction(kRestoringSignals[i], &previous_[i], nullptr);
    }
  }

 private:
  int fd_;
  termios saved_{};
  struct sigaction previous_[std::size(kRestoringSignals)]{};
  bool active_ = false;
};

// Reads byte by byte up to the line's end into room (capacity bytes); *size the bytes read.
LineRead ReadInto(int fd, unsigned char* room, std::size_t capacity, std::size_t* size) {
  std::size_t n = 0;
  bool too_long = false;
  bool any = false;
  for (;;) {
    unsigned char c = 0;
    // A signal that stops the command gives the line up, whichever thread it came to.
    if (StopSignals::Caught() != 0) return LineRead::kFailed;
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 250) <= 0) continue;  // nothing yet, or a signal: asked again above
    const ssize_t got = ::read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return LineRead::kFailed;
    if (got == 0) {
      if (!any) return LineRead::kEnd;
      break;
    }
    any = true;
    if (c == '\n') break;
    if (n < capacity) {
      room[n++] = c;
    } else {
      too_long = true;  // read on to the line's end, so the rest is no later answer
    }
  }
  if (too_long) return LineRead::kTooLong;
  if (n > 0 && room[n - 1] == '\r') --n;
  *size = n;
  return LineRead::kRead;
}

LineRead ReadSecretLine(int fd, SecureBuffer* line) {
  SecureBuffer room(kMaxTypedLine);
  if (!room.ok()) return LineRead::kFailed;
  std::size_t size = 0;
  const LineRead read = ReadInto(fd, room.data(), room.size(), &size);
  if (read != LineRead::kRead) return read;
  room.ShrinkTo(size);
  *line = std::move(room);
  return LineRead::kRead;
}

}  // namespace

std::optional<Terminal> Terminal::Open() {
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty >= 0) return Terminal(tty, tty, true);
  return OfStandardInput();
}

std::optional<Terminal> Terminal::OfStandardInput() {
  if (::isatty(STDIN_FILENO) == 1) return Terminal(STDIN_FILENO, STDERR_FILENO, false);
  return std::nullopt;
}

Terminal::Terminal(Terminal&& other) noexcept
    : read_fd_(std::exchange(other.read_fd_, -1)),
      prompt_fd_(std::exchange(other.prompt_fd_, -1)),
      owned_(std::exchange(other.owned_, false)) {}

Terminal::~Terminal() {
  if (owned_ && read_fd_ >= 0) ::close(read_fd_);
}

void Terminal::Prompt(std::string_view prompt) const {
  while (!prompt.empty()) {
    const ssize_t written = ::write(prompt_fd_, prompt.data(), prompt.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    prompt.remove_prefix(static_cast<std::size_t>(written));
  }
}

LineRead Terminal::ReadSecret(std::string_view prompt, SecureBuffer* secret) {
  const EchoOff quiet(read_fd_);
  Prompt(prompt);
  return ReadSecretLine(read_fd_, secret);
}

LineRead Terminal::ReadLine(std::string_view prompt, std::string* line) {
  Prompt(prompt);
  std::string room(kMaxTypedLine, '\0');
  std::size_t size = 0;
  const LineRead read = ReadInto(read_fd_, reinterpret_cast<unsigned char*>(room.data()), room.size(), &size);
  if (read == LineRead::kRead) *line = room.substr(0, size);
  return read;
}

LineRead ReadFirstLine(int fd, SecureBuffer* line) {
  return ReadSecretLine(fd, line);
}

}  // namespace qinglan::cli
