// qinglan-practice-site [port] [--settings-out FILE]: serves the practice site on 127.0.0.1 and
// prints "port N". With --settings-out it first writes the program's settings file pointing every
// host at the site. Runs until SIGINT or SIGTERM, or until its standard input, when that is a
// pipe, is closed.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include "practice-site/site.h"

namespace {

// Written beside the target and renamed over it, so a reader sees the old file or the whole new one.
bool WriteAtomically(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::path temp = file;
  temp += ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!(out << text) || !out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temp, file, error);
  if (error) {
    std::filesystem::remove(temp, error);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  const char* settings_out = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--settings-out") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "--settings-out needs a file name\n");
        return 2;
      }
      settings_out = argv[++i];
    } else {
      port = std::atoi(argv[i]);
    }
  }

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
  if (settings_out != nullptr && !WriteAtomically(settings_out, site.SettingsIni())) {
    std::fprintf(stderr, "cannot write %s\n", settings_out);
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
