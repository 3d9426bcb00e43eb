// Cookie merge after a reply, at 10, 100 and 1,000 cookies, beside a plain hash-set merge of the same
// texts. The time per cookie should stay flat as the count grows; a summary prints ours / baseline.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "net/cookies.h"

namespace {

struct Inputs {
  std::string cookies;
  std::string returned;
};

// n session cookies; a reply that sets n/2: a quarter of them deleted, a quarter new, the rest new
// values for old names.
Inputs MakeInputs(int n) {
  Inputs in;
  for (int i = 0; i < n; ++i) {
    in.cookies += (i ? "; " : "") + ("sess_" + std::to_string(i)) + "=v" + std::to_string(i * 7919) + "abcdef";
  }
  for (int i = 0; i < n / 2; ++i) {
    std::string item;
    switch (i % 4) {
      case 0: item = "sess_" + std::to_string(2 * i) + "=deleted"; break;
      case 1: item = "new_" + std::to_string(i) + "=x" + std::to_string(i); break;
      default: item = "sess_" + std::to_string(2 * i) + "=w" + std::to_string(i) + "%3D%3D"; break;
    }
    in.returned += (i ? "; " : "") + item;
  }
  return in;
}

std::vector<std::string_view> SplitAt(std::string_view text, char c) {
  std::vector<std::string_view> items;
  if (text.empty()) return items;
  std::size_t from = 0;
  for (std::size_t at = text.find(c); at != std::string_view::npos; at = text.find(c, from)) {
    items.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  if (from < text.size()) items.push_back(text.substr(from));
  return items;
}

std::string_view NameOf(std::string_view item) { return item.substr(0, item.find('=')); }

// The same merge with hash sets, for inputs that hold only ASCII spaces.
std::string MergeBaseline(std::string& cookies, std::string& returned) {
  std::erase(cookies, ' ');
  std::erase(returned, ' ');
  std::vector<std::string_view> merged = SplitAt(returned, ';');
  std::unordered_set<std::string_view> names;
  for (std::string_view m : merged) names.insert(NameOf(m));
  for (std::string_view o : SplitAt(cookies, ';')) {
    if (names.insert(NameOf(o)).second) merged.push_back(o);
  }
  std::string out;
  std::unordered_set<std::string_view> seen;
  for (std::string_view m : merged) {
    if (m.size() >= 8 && m.substr(m.size() - 8) == "=deleted") continue;
    if (!seen.insert(m).second) continue;
    if (!out.empty()) out += "; ";
    out += m;
  }
  cookies = out;
  return out;
}

void BM_MergeCookies(benchmark::State& state) {
  const Inputs in = MakeInputs(static_cast<int>(state.range(0)));
  {
    std::string a = in.cookies, b = in.returned, c = in.cookies, d = in.returned;
    if (qinglan::MergeCookies(a, b) != MergeBaseline(c, d)) {
      state.SkipWithError("MergeCookies disagrees with the plain merge");
      return;
    }
  }
  for (auto _ : state) {
    std::string cookies = in.cookies;
    std::string returned = in.returned;
    benchmark::DoNotOptimize(qinglan::MergeCookies(cookies, returned));
  }
  state.SetComplexityN(state.range(0));
  state.counters["per_cookie"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

void BM_MergeCookies_baseline(benchmark::State& state) {
  const Inputs in = MakeInputs(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string cookies = in.cookies;
    std::string returned = in.returned;
    benchmark::DoNotOptimize(MergeBaseline(cookies, returned));
  }
  state.SetComplexityN(state.range(0));
  state.counters["per_cookie"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

BENCHMARK(BM_MergeCookies)->RangeMultiplier(10)->Range(10, 1000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK(BM_MergeCookies_baseline)->RangeMultiplier(10)->Range(10, 1000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

// Console output as usual, then one line per cookie count: times, time per cookie, ours / baseline.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
        seconds_[run.benchmark_name()] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%8s %10s %10s %14s %7s\n", "cookies", "ours us", "base us", "ours us/cookie", "ratio");
    for (int n : {10, 100, 1000}) {
      const auto o = seconds_.find("BM_MergeCookies/" + std::to_string(n));
      const auto b = seconds_.find("BM_MergeCookies_baseline/" + std::to_string(n));
      if (o == seconds_.end() || b == seconds_.end() || b->second <= 0) continue;
      std::printf("%8d %10.2f %10.2f %14.4f %7.2f\n", n, o->second * 1e6, b->second * 1e6, o->second * 1e6 / n,
                  o->second / b->second);
    }
    std::fflush(stdout);
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
