// The unattended front end's costs. Start-up: `qinglan-cli --version` (spawn to exit) and its peak
// memory beside the window program's start-up to its window shown (screenshot mode, as in
// startup_bench), launched alternately in the same run. A run's own overhead: one account's whole
// daily run (server-info check, login, sign-in, the boxes ticked at start, points, logout) against
// the practice site on loopback with its pauses recorded, not waited, beside the pauses it asked for.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "account/account_store.h"
#include "cli/daily_run.h"
#include "launch.h"
#include "practice-site/site.h"
#include "ratio_reporter.h"
#include "support/scaled_pauses.h"

namespace {

using qinglan::bench::Launch;
using qinglan::bench::RunProcess;
using qinglan::bench::Until;

constexpr double kShownWaitSeconds = 0.100;  // the window waits this long after showing, then saves
constexpr int kRounds = 3;
constexpr int kLaunchesPerRound = 5;

std::vector<std::string> g_environment;
std::string g_folder;
qinglan::Settings* g_settings = nullptr;

void BM_Launch(benchmark::State& state, bool window) {
  double maxrss = 0;
  for (auto _ : state) {
    std::vector<std::string> env = g_environment;
    const Launch launch =
        window ? RunProcess(QINGLAN_PROGRAM, {"--screenshot", g_folder + "/shot.png"}, env, Until::kFirstLine)
               : RunProcess(QINGLAN_CLI, {"--version"}, env, Until::kExit);
    if (launch.seconds < 0) {
      state.SkipWithError("the launch failed");
      return;
    }
    state.SetIterationTime(launch.seconds - (window ? kShownWaitSeconds : 0));
    maxrss += static_cast<double>(launch.maxrss_kib);
  }
  state.counters["maxrss_KiB"] = maxrss / static_cast<double>(state.iterations());
}

class QuietReporter final : public qinglan::cli::Reporter {
 public:
  void Line(const std::string&) override {}
  void Progress(int, int, int) override {}
};

// One daily run; the baseline below is the pauses the same run asked for.
double g_pause_seconds = 0;

void BM_DailyRun(benchmark::State& state) {
  for (auto _ : state) {
    qinglan::testing::ScaledPauses pauses(0);
    QuietReporter reporter;
    qinglan::KeyStore keys(qinglan::DefaultKeyStoreOptions());
    qinglan::cli::DailyRunEnvironment env{*g_settings, {}, pauses, reporter, qinglan::AccountFilePath(),
                                          keys,        {}, nullptr};
    qinglan::cli::DailyRunOptions options;
    options.tasks.kind = qinglan::cli::TaskChoice::Kind::kDefault;
    if (qinglan::cli::RunDaily(options, env) != qinglan::kExitDone) {
      state.SkipWithError("the run did not end well");
      return;
    }
    const auto asked = pauses.TakeRequestedMs();
    g_pause_seconds =
        static_cast<double>(std::accumulate(asked.begin(), asked.end(), std::int64_t{0})) / 1000;
  }
}

void BM_PausesAsked(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(g_pause_seconds);
}

}  // namespace

int main(int argc, char** argv) {
  int qt_argc = 1;
  QCoreApplication app(qt_argc, argv);
  qinglan::practice::PracticeSite site;
  char folder[] = "/tmp/qinglan-cli-bench-XXXXXX";
  if (!site.Start() || mkdtemp(folder) == nullptr) {
    std::fprintf(stderr, "cannot start the practice site or make a folder\n");
    return 1;
  }
  g_folder = folder;
  std::ofstream(g_folder + "/settings.ini") << site.SettingsIni();
  g_environment = qinglan::bench::LaunchEnvironment(g_folder);
  // This process's own runs use the same folders.
  for (const std::string& entry : g_environment) {
    if (entry.starts_with("XDG_") || entry.starts_with("QINGLAN_")) putenv(strdup(entry.c_str()));
  }

  qinglan::Settings settings = qinglan::LoadSettings();
  g_settings = &settings;
  {
    qinglan::KeyStore keys(qinglan::DefaultKeyStoreOptions());
    if (qinglan::StoreAccount("qinglan", "practice", true, keys) != qinglan::SaveResult::kSaved) {
      std::fprintf(stderr, "cannot save the practice account\n");
      return 1;
    }
  }

  for (int round = 1; round <= kRounds; ++round) {
    const std::string suffix = "/round:" + std::to_string(round);
    benchmark::RegisterBenchmark(("CliVersion" + suffix).c_str(), BM_Launch, false)
        ->UseManualTime()
        ->Iterations(kLaunchesPerRound)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Window" + suffix).c_str(), BM_Launch, true)
        ->UseManualTime()
        ->Iterations(kLaunchesPerRound)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("DailyRun", BM_DailyRun)
      ->UseRealTime()
      ->Iterations(5)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PausesAsked", BM_PausesAsked)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  qinglan::bench::RatioReporter reporter(
      {
          {"qinglan-cli --version start-up vs the window's start-up", "CliVersion/*", "Window/*", 0.3},
          {"qinglan-cli --version peak memory vs the window's", "CliVersion/*:maxrss_KiB",
           "Window/*:maxrss_KiB", 0.5},
          {"A daily run's own time (one account, boxes at start) vs the pauses it asks", "DailyRun/*",
           "PausesAsked/*", 0.01},
      },
      qinglan::bench::RatioReporter::Clock::kReal, "ms");
  const int result = qinglan::bench::RunWithRatios(argc, argv, reporter);
  std::filesystem::remove_all(g_folder);
  return result;
}
