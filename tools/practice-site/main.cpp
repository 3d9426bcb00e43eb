// qinglan-practice-site [port] [--settings-out FILE] [--switch NAME=VALUE]... [--member ACCOUNT=PASSWORD]...:
// serves the practice
// site on 127.0.0.1 and prints "port N". With --settings-out it first writes the program's settings
// file pointing every host at the site; each --switch sets one of the site's switches, its value
// taken as bytes (texts the program parses must be code page 936); each --member adds a practice
// account with 100 points. Runs until SIGINT or SIGTERM, or until its
// standard input, when that is a pipe, is closed.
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
#include <utility>
#include <vector>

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
  std::vector<std::pair<std::string, std::string>> switches;
  std::vector<std::pair<std::string, std::string>> members;
  for (int i = 1; i < argc; ++i) {
    const bool takes_value = std::strcmp(argv[i], "--settings-out") == 0 ||
                             std::strcmp(argv[i], "--switch") == 0 || std::strcmp(argv[i], "--member") == 0;
    if (takes_value && i + 1 >= argc) {
      std::fprintf(stderr, "%s needs a value\n", argv[i]);
      return 2;
    }
    if (std::strcmp(argv[i], "--settings-out") == 0) {
      settings_out = argv[++i];
    } else if (std::strcmp(argv[i], "--switch") == 0) {
      const std::string item = argv[++i];
      const std::size_t equals = item.find('=');
      if (equals == std::string::npos || equals == 0) {
        std::fprintf(stderr, "--switch wants NAME=VALUE\n");
        return 2;
      }
      switches.emplace_back(item.substr(0, equals), item.substr(equals + 1));
    } else if (std::strcmp(argv[i], "--member") == 0) {
      const std::string item = argv[++i];
      const std::size_t equals = item.find('=');
      if (equals == std::string::npos || equals == 0) {
        std::fprintf(stderr, "--member wants ACCOUNT=PASSWORD\n");
        return 2;
      }
      members.emplace_back(item.substr(0, equals), item.substr(equals + 1));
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
  for (auto& [name, value] : switches) site.SetSwitch(name, std::move(value));
  for (auto& [account, password] : members) site.AddMember(account, password, account, 100);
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
