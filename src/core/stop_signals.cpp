#include "core/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

namespace qinglan {

namespace {

// A signal handler may touch nothing but these: the signal caught and the pipe that wakes the watcher.
volatile sig_atomic_t g_caught = 0;
int g_wake[2] = {-1, -1};
struct sigaction g_previous[3];
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void Caught(int signal_number) {
  const int saved_errno = errno;
  if (g_caught == 0) g_caught = signal_number;
  const unsigned char byte = static_cast<unsigned char>(signal_number);
  if (g_wake[1] >= 0) {
    const ssize_t ignored = ::write(g_wake[1], &byte, 1);
    static_cast<void>(ignored);
  }
  errno = saved_errno;
}

}  // namespace

StopSignals::StopSignals(std::function<void(int)> stopped, bool hangup)
    : stopped_(std::move(stopped)), hangup_(hangup) {
  g_caught = 0;
  if (::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
  struct sigaction action {};
  action.sa_handler = qinglan::Caught;
  ::sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking call under way returns with EINTR
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    if (kSignals[i] == SIGHUP && !hangup_) continue;
    ::sigaction(kSignals[i], &action, &g_previous[i]);
  }
  watcher_ = std::thread([this] { Watch(); });
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    if (kSignals[i] == SIGHUP && !hangup_) continue;
    ::sigaction(kSignals[i], &g_previous[i], nullptr);
  }
  // Zero is no signal: it only wakes the watcher to end.
  const unsigned char end = 0;
  if (g_wake[1] >= 0) {
    const ssize_t ignored = ::write(g_wake[1], &end, 1);
    static_cast<void>(ignored);
  }
  watcher_.join();
  for (int& fd : g_wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

int StopSignals::Caught() {
  return g_caught;
}

void StopSignals::Watch() {
  // The watcher never takes a signal itself: it must stay free to tell the owner.
  sigset_t all;
  ::sigemptyset(&all);
  for (const int s : kSignals) ::sigaddset(&all, s);
  ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
  bool told = false;
  for (;;) {
    pollfd wake{g_wake[0], POLLIN, 0};
    if (g_wake[0] < 0) return;
    if (::poll(&wake, 1, -1) < 0 && errno != EINTR) return;
    unsigned char byte = 0;
    while (::read(g_wake[0], &byte, 1) == 1) {
      if (byte == 0) return;
      if (!told && stopped_) {
        told = true;
        stopped_(static_cast<int>(byte));
      }
    }
  }
}

QString SignalName(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return QStringLiteral(u"SIGINT");
    case SIGTERM:
      return QStringLiteral(u"SIGTERM");
    case SIGHUP:
      return QStringLiteral(u"SIGHUP");
    default:
      return QStringLiteral(u"signal %1").arg(signal_number);
  }
}

}  // namespace qinglan
