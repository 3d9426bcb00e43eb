// qinglan-practice-site [PORT] [--settings-out FILE] [--switch NAME=VALUE]... [--member ACCOUNT=PASSWORD]...:
// serves the practice site on 127.0.0.1 and prints "port N". With --settings-out it first writes the
// program's settings file pointing every host at the site, keeping the other keys the file held; each
// --switch sets one of the site's switches, its value taken as bytes (texts the program parses must be code
// page 936); each --member adds a practice account with 100 points. Runs until SIGINT or SIGTERM, or until
// its standard input, when that is a pipe, is closed. An argument it does not know is an error (exit code 2).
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

// The settings file for the site, keeping what a member added to an earlier one (notice keys,
// HistoryKeepDays, ...): the site's own keys first, then every other line of the old file as it
// stood. A key the site writes is taken out of the old lines, so the new address counts.
std::string MergedSettings(const std::filesystem::path& file, const std::string& site_keys) {
  std::vector<std::string> owned;
  std::size_t start = 0;
  while (start < site_keys.size()) {
    const std::size_t end = site_keys.find('\n', start);
    const std::string line = site_keys.substr(start, end - start);
    owned.push_back(line.substr(0, line.find('=')));
    start = end == std::string::npos ? site_keys.size() : end + 1;
  }
  std::ifstream in(file, std::ios::binary);
  std::string merged = site_keys;
  std::string line;
  bool in_section = false;
  while (std::getline(in, line)) {
    std::string bare = line;
    if (!bare.empty() && bare.back() == '\r') bare.pop_back();
    const std::size_t first = bare.find_first_not_of(" \t");
    if (first != std::string::npos && bare[first] == '[')
      in_section = bare.compare(first, 9, "[General]") != 0;
    if (!in_section && first != std::string::npos) {
      std::string key = bare.substr(first, bare.find('=') - first);
      key.erase(key.find_last_not_of(" \t") + 1);
      bool site_key = false;
      for (const std::string& own : owned) site_key = site_key || own == key;
      if (site_key) continue;
    }
    merged += line + "\n";
  }
  return merged;
}

// Written beside the target and renamed over it, so a reader sees the old file or the whole new one.
// An existing file keeps its permissions (a member's chmod 600 for the notice tokens in it).
bool WriteAtomically(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::path temp = file;
  temp += ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!(out << text) || !out.flush()) return false;
  }
  struct stat old {};
  if (stat(file.c_str(), &old) == 0) chmod(temp.c_str(), old.st_mode & 07777);
  std::error_code error;
  std::filesystem::rename(temp, file, error);
  if (error) {
    std::filesystem::remove(temp, error);
    return false;
  }
  return true;
}

constexpr char kUsage[] =
    "Usage: qinglan-practice-site [PORT] [--settings-out FILE] [--switch NAME=VALUE]... "
    "[--member ACCOUNT=PASSWORD]...\n"
    "\n"
    "Serves the practice site, a local stand-in of the community site, its login service and the\n"
    "maker's server-info pages, on 127.0.0.1:PORT (0 or none: a free port), prints \"port N\" and serves\n"
    "until Ctrl-C, SIGTERM, or the end of its standard input when that is a pipe.\n"
    "\n"
    "  --settings-out FILE      write a settings file for qinglan and qinglan-cli pointing at the site\n"
    "                           (the other keys FILE holds are kept)\n"
    "  --switch NAME=VALUE      set a switch: captcha=always, captcha_code=CODE,\n"
    "                           captcha_wrong=refuse, serverinfo1/2/3=TEXT\n"
    "                           (!404 an empty error page, !close no reply), day=YYYY-MM-DD,\n"
    "                           session_days=N, captcha_share=PERCENT, captcha_seed=N,\n"
    "                           warning=always|ACCOUNT, ...\n"
    "  --member ACCOUNT=PASSWORD  add a practice account with 100 points\n"
    "  -h, --help               this text\n"
    "\n"
    "The practice account is qinglan, password practice. See man qinglan-practice-site.\n";

// "0" to "65535", digits only.
bool ParsePort(const char* text, int& port) {
  const std::size_t length = std::strlen(text);
  if (length == 0 || length > 5 || std::strspn(text, "0123456789") != length) return false;
  const long value = std::strtol(text, nullptr, 10);
  if (value > 65535) return false;
  port = static_cast<int>(value);
  return true;
}

int Usage(const char* problem, const char* argument) {
  std::fprintf(stderr, "qinglan-practice-site: %s%s\nTry qinglan-practice-site --help.\n", problem, argument);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  bool port_given = false;
  const char* settings_out = nullptr;
  std::vector<std::pair<std::string, std::string>> switches;
  std::vector<std::pair<std::string, std::string>> members;
  for (int i = 1; i < argc; ++i) {
    const bool takes_value = std::strcmp(argv[i], "--settings-out") == 0 ||
                             std::strcmp(argv[i], "--switch") == 0 || std::strcmp(argv[i], "--member") == 0;
    if (takes_value && i + 1 >= argc) {
      return Usage("a value must follow ", argv[i]);
    }
    if (std::strcmp(argv[i], "--settings-out") == 0) {
      settings_out = argv[++i];
    } else if (std::strcmp(argv[i], "--switch") == 0) {
      const std::string item = argv[++i];
      const std::size_t equals = item.find('=');
      if (equals == std::string::npos || equals == 0) {
        return Usage("--switch wants NAME=VALUE, not ", item.c_str());
      }
      switches.emplace_back(item.substr(0, equals), item.substr(equals + 1));
    } else if (std::strcmp(argv[i], "--member") == 0) {
      const std::string item = argv[++i];
      const std::size_t equals = item.find('=');
      if (equals == std::string::npos || equals == 0) {
        return Usage("--member wants ACCOUNT=PASSWORD, not ", item.c_str());
      }
      members.emplace_back(item.substr(0, equals), item.substr(equals + 1));
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (argv[i][0] == '-') {
      return Usage("unknown option ", argv[i]);
    } else if (port_given) {
      return Usage("one port only; also given: ", argv[i]);
    } else if (!ParsePort(argv[i], port)) {
      return Usage("the port is a number from 0 (a free one) to 65535, not ", argv[i]);
    } else {
      port_given = true;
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
  if (settings_out != nullptr &&
      !WriteAtomically(settings_out, MergedSettings(settings_out, site.SettingsIni()))) {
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
