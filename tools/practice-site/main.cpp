// qinglan-practice-site [port]: serves the practice site on 127.0.0.1 and prints "port N".
// Runs until SIGINT or SIGTERM, or until its standard input, when that is a pipe, is closed.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "practice-site/site.h"

int main(int argc, char** argv) {
  int port = argc > 1 ? std::atoi(argv[1]) : 0;

  // Blocked before any thread starts, so only sigwait below sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  qinglan::practice::PracticeSite site;
  if (!site.Start(port)) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("port %d\n", site.port());
  std::fflush(stdout);

  struct stat in {};
  if (fstat(STDIN_FILENO, &in) == 0 && S_ISFIFO(in.st_mode)) {
    // The parent holding the pipe is gone: stop with it.
    std::thread([] {
      char buffer[256];
      while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
      }
      kill(getpid(), SIGTERM);
    }).detach();
  }
  int received = 0;
  sigwait(&stop_signals, &received);
  site.Stop();
  return 0;
}
