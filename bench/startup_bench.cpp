// Start-up of the program to its window shown, and its peak resident memory, beside a bare Qt window
// of the same size (bench/bare_window.cpp) launched the same way in the same run. Each launch is a
// new process on the offscreen platform in screenshot mode: the program lists no saved account,
// shows its window, saves its picture 100 ms later, prints the picture's path and ends. The time is
// from the spawn to that printed line, less the 100 ms both wait; the memory is the child's
// ru_maxrss. The program runs twice over: as installed, with no server-info source, so that nothing
// is sent before the member acts; and with the practice site's three sources (served from this
// process on loopback), so that the server-info check asks before the window shows.
// More baselines: the bare window showing one line of Chinese text, the program's own window with
// none of its start-up work (bench/controls_window.cpp), against which the start-up's work is
// measured, and that window with libcurl loaded and set up as the start-up does but nothing sent
// (controls_window --curl), which splits what libcurl costs from the rest of that work. Rounds of
// all six alternate so drift hits each.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launch.h"
#include "practice-site/site.h"
#include "ratio_reporter.h"

namespace {

constexpr double kShownWaitSeconds = 0.100;  // both wait this long after showing, then save
constexpr int kRounds = 3;
constexpr int kLaunchesPerRound = 5;

std::vector<std::string> g_environment;  // what every launch runs with
std::string g_folder;
// The settings files in g_folder: the practice site with its server-info sources, and without.
constexpr char kCheckingSettings[] = "checking.ini";
constexpr char kInstalledSettings[] = "settings.ini";

using qinglan::bench::Launch;

// To the printed line, less the wait.
Launch Run(const char* program, const char* argument = nullptr, const char* settings = kInstalledSettings) {
  std::vector<std::string> env = g_environment;
  env.push_back("QINGLAN_SETTINGS=" + g_folder + "/" + settings);
  std::vector<std::string> arguments;
  if (argument != nullptr) arguments.emplace_back(argument);  // a baseline window's own comes first
  arguments.insert(arguments.end(), {"--screenshot", g_folder + "/shot.png"});
  Launch launch =
      qinglan::bench::RunProcess(program, arguments, std::move(env), qinglan::bench::Until::kFirstLine);
  if (launch.seconds >= 0) launch.seconds -= kShownWaitSeconds;
  return launch;
}

void BM_Launch(benchmark::State& state, const char* program, const char* argument, const char* settings) {
  double maxrss = 0;
  for (auto _ : state) {
    const Launch launch = Run(program, argument, settings);
    if (launch.seconds < 0) {
      state.SkipWithError("the launch failed");
      return;
    }
    state.SetIterationTime(launch.seconds);
    maxrss += static_cast<double>(launch.maxrss_kib);
  }
  state.counters["maxrss_KiB"] = maxrss / static_cast<double>(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  qinglan::practice::PracticeSite site;
  char folder[] = "/tmp/qinglan-startup-XXXXXX";
  if (!site.Start() || mkdtemp(folder) == nullptr) {
    std::fprintf(stderr, "cannot start the practice site or make a folder\n");
    return 1;
  }
  g_folder = folder;
  using ServerInfo = qinglan::practice::PracticeSite::ServerInfo;
  std::ofstream(g_folder + "/" + kCheckingSettings) << site.SettingsIni(ServerInfo::kSources);
  std::ofstream(g_folder + "/" + kInstalledSettings) << site.SettingsIni(ServerInfo::kNone);
  g_environment = qinglan::bench::LaunchEnvironment(g_folder);
  std::erase_if(g_environment, [](const std::string& e) { return e.starts_with("QINGLAN_SETTINGS="); });

  struct Launcher {
    const char* name;
    const char* program;
    const char* argument;
    const char* settings;
  };
  const Launcher launchers[] = {
      {"Program", QINGLAN_PROGRAM, nullptr, kInstalledSettings},
      {"CheckingProgram", QINGLAN_PROGRAM, nullptr, kCheckingSettings},
      {"BareWindow", QINGLAN_BARE_WINDOW, nullptr, kInstalledSettings},
      {"TextWindow", QINGLAN_BARE_WINDOW, "--text", kInstalledSettings},
      {"ControlsWindow", QINGLAN_CONTROLS_WINDOW, nullptr, kInstalledSettings},
      {"CurlWindow", QINGLAN_CONTROLS_WINDOW, "--curl", kInstalledSettings},
  };
  // One launch of each first, so each finds the libraries and fonts in the page cache.
  for (const Launcher& l : launchers) {
    if (Run(l.program, l.argument, l.settings).seconds < 0) {
      std::fprintf(stderr, "%s (%s) did not start and save its picture\n", l.program, l.name);
      return 1;
    }
  }
  for (int round = 1; round <= kRounds; ++round) {
    for (const Launcher& l : launchers) {
      benchmark::RegisterBenchmark((std::string(l.name) + "/round:" + std::to_string(round)).c_str(),
                                   BM_Launch, l.program, l.argument, l.settings)
          ->UseManualTime()
          ->Iterations(kLaunchesPerRound)
          ->Unit(benchmark::kMillisecond);
    }
  }
  qinglan::bench::RatioReporter reporter(
      {
          {"Start-up to window shown, program vs bare Qt window", "Program/*", "BareWindow/*", 1.3},
          {"Peak resident memory, program vs bare Qt window", "Program/*:maxrss_KiB",
           "BareWindow/*:maxrss_KiB", 1.2},
          // Not aims: the same window with one line of Chinese text, so the fonts load as in the program.
          {"Start-up, program vs Qt window with one Chinese label", "Program/*", "TextWindow/*"},
          {"Peak resident memory, program vs Qt window with one Chinese label", "Program/*:maxrss_KiB",
           "TextWindow/*:maxrss_KiB"},
          // The program's own window with none of its start-up work: what any program showing this
          // window pays against the bare one, and what the start-up's work adds to it.
          {"Start-up, the program's window alone vs bare Qt window", "ControlsWindow/*", "BareWindow/*"},
          {"Peak resident memory, the program's window alone vs bare Qt window",
           "ControlsWindow/*:maxrss_KiB", "BareWindow/*:maxrss_KiB"},
          {"Start-up, program vs its window alone", "Program/*", "ControlsWindow/*", 1.1},
          {"Peak resident memory, program vs its window alone", "Program/*:maxrss_KiB",
           "ControlsWindow/*:maxrss_KiB", 1.1},
          // With server-info sources the check sends a request before the window shows. Not aims
          // against the window alone: that cost split into libcurl's loading and set-up, which any
          // such request through libcurl pays, and the rest (the settings file, the request, the
          // account file, the announcement), which has the start-up's aim.
          {"Start-up, program asking for server info vs its window alone", "CheckingProgram/*",
           "ControlsWindow/*"},
          {"Peak resident memory, program asking for server info vs its window alone",
           "CheckingProgram/*:maxrss_KiB", "ControlsWindow/*:maxrss_KiB"},
          {"Start-up, its window with libcurl loaded vs its window alone", "CurlWindow/*",
           "ControlsWindow/*"},
          {"Peak resident memory, its window with libcurl loaded vs its window alone",
           "CurlWindow/*:maxrss_KiB", "ControlsWindow/*:maxrss_KiB"},
          {"Start-up, program asking for server info vs its window with libcurl loaded", "CheckingProgram/*",
           "CurlWindow/*", 1.1},
          {"Peak resident memory, program asking for server info vs its window with libcurl loaded",
           "CheckingProgram/*:maxrss_KiB", "CurlWindow/*:maxrss_KiB", 1.1},
      },
      qinglan::bench::RatioReporter::Clock::kReal, "ms");
  const int result = qinglan::bench::RunWithRatios(argc, argv, reporter);
  std::filesystem::remove_all(g_folder);
  return result;
}
