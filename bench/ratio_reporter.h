// The report every benchmark here ends with: the usual console table, then one line per pair of
// ours against its baseline, measured in the same run. scripts/bench gathers the lines that start
// with "ratio:" from every benchmark into one table.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qinglan::bench {

struct RatioRow {
  std::string what;  // shown in the table
  // A benchmark name; "name:counter" for one of its counters; "prefix/*" for the time per iteration
  // over every run whose name starts with prefix/ (rounds that alternate with the baseline's), and
  // "prefix/*:counter" for the mean of that counter over those runs.
  std::string ours;
  std::string baseline;                      // the same for the baseline
  std::optional<double> aim = std::nullopt;  // the ratio we aim to stay at or below
  double baseline_times = 1.0;  // the baseline counts this many times over (growth rows: n2 / n1)
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  enum class Clock { kCpu, kReal };

  explicit RatioReporter(std::vector<RatioRow> rows, Clock clock = Clock::kCpu, std::string unit = "ms")
      : ConsoleReporter(OO_Tabular), rows_(std::move(rows)), clock_(clock), unit_(std::move(unit)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0) continue;
      const double total = clock_ == Clock::kCpu ? run.cpu_accumulated_time : run.real_accumulated_time;
      const std::string name = run.benchmark_name();
      values_[name] = total / static_cast<double>(run.iterations);
      for (const auto& [counter, value] : run.counters) values_[name + ":" + counter] = value.value;
      if (const std::size_t slash = name.find('/'); slash != std::string::npos) {
        auto& [seconds, iterations] = rounds_[name.substr(0, slash) + "/*"];
        seconds += total;
        iterations += static_cast<double>(run.iterations);
        values_[name.substr(0, slash) + "/*"] = seconds / iterations;
        for (const auto& [counter, value] : run.counters) {
          const std::string key = name.substr(0, slash) + "/*:" + counter;
          auto& [sum, count] = rounds_[key];
          sum += value.value;
          count += 1;
          values_[key] = sum / count;  // counters: the mean over the rounds
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const double scale = unit_ == "ms" ? 1e3 : unit_ == "us" ? 1e6 : 1.0;
    std::printf("\n");
    for (const RatioRow& row : rows_) {
      const auto o = values_.find(row.ours);
      const auto b = values_.find(row.baseline);
      if (o == values_.end() || b == values_.end() || b->second <= 0) {
        std::printf("ratio: %s|-|-|%s|-|%s\n", row.what.c_str(), unit_.c_str(), Aim(row).c_str());
        continue;
      }
      // A counter keeps its own unit; a time is shown in the reporter's.
      const bool counter = row.ours.find(':') != std::string::npos;
      const double ours = counter ? o->second : o->second * scale;
      const double base = (counter ? b->second : b->second * scale) * row.baseline_times;
      const double ratio = o->second / (b->second * row.baseline_times);
      const char* verdict = !row.aim ? "" : ratio <= *row.aim ? " ok" : " MISSED";
      std::printf("ratio: %s|%.3f|%.3f|%s|%.2f|%s%s\n", row.what.c_str(), ours, base,
                  counter ? row.ours.substr(row.ours.find(':') + 1).c_str() : unit_.c_str(), ratio,
                  Aim(row).c_str(), verdict);
    }
    std::fflush(stdout);
  }

 private:
  static std::string Aim(const RatioRow& row) {
    if (!row.aim) return "";
    char text[32];
    std::snprintf(text, sizeof text, "<= %g", *row.aim);
    return text;
  }

  std::vector<RatioRow> rows_;
  Clock clock_;
  std::string unit_;
  std::map<std::string, double> values_;
  std::map<std::string, std::pair<double, double>> rounds_;  // seconds and iterations, or sum and runs
};

// Runs the registered benchmarks with the reporter; the main of every benchmark here.
inline int RunWithRatios(int argc, char** argv, RatioReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace qinglan::bench
