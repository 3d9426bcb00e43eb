// Launching a program as a new process for a start-up benchmark: the time from the spawn to the
// first line it prints (or to its end), and its peak resident memory (ru_maxrss from wait4).
#pragma once

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace qinglan::bench {

struct Launch {
  double seconds = -1;  // -1 when the launch failed (not started, no line, or a non-zero exit)
  long maxrss_kib = 0;
};

enum class Until { kFirstLine, kExit };

inline Launch RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         std::vector<std::string> environment, Until until) {
  Launch launch;
  std::vector<char*> env;
  for (std::string& e : environment) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) return launch;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const bool spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  bool line = false;
  std::chrono::steady_clock::time_point seen;
  char buffer[512];
  for (ssize_t n; spawned && (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    if (!line && std::string_view(buffer, static_cast<std::size_t>(n)).find('\n') != std::string_view::npos) {
      seen = std::chrono::steady_clock::now();
      line = true;
    }
  }
  close(out[0]);
  if (!spawned) return launch;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto ended = std::chrono::steady_clock::now();
  if (!line || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return launch;
  launch.seconds = std::chrono::duration<double>((until == Until::kExit ? ended : seen) - start).count();
  launch.maxrss_kib = usage.ru_maxrss;
  return launch;
}

// This process's environment for a launched program: offscreen, the settings file in folder, and the
// per-user folders there too (no saved accounts; an owner-only runtime folder, as Qt wants).
inline std::vector<std::string> LaunchEnvironment(const std::string& folder) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    if (entry.starts_with("QINGLAN_") || entry.starts_with("QT_QPA_PLATFORM=") || entry.starts_with("XDG_")) {
      continue;
    }
    env.emplace_back(entry);
  }
  for (const char* name : {"DATA", "CONFIG", "STATE", "RUNTIME"}) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    env.push_back("XDG_" + std::string(name) + (std::string(name) == "RUNTIME" ? "_DIR=" : "_HOME=") +
                  folder + "/" + lower);
  }
  mkdir((folder + "/runtime").c_str(), 0700);
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back("QINGLAN_SETTINGS=" + folder + "/settings.ini");
  return env;
}

}  // namespace qinglan::bench
