// The text core's scans over a large reply page, each beside a plain byte search over the same bytes.
// The page mixes ASCII with two-byte characters (trail bytes often in the ASCII range); the sought
// markers sit near the end so the whole page is walked. A summary prints ours / baseline time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/text.h"

namespace {

using qinglan::Pos;

constexpr std::size_t kPageBytes = 8u << 20;
constexpr std::string_view kNeedle = "<div id=\"qinglan-end\">";
constexpr std::string_view kBackNeedle = "<a name=\"back\">";
constexpr std::string_view kBefore = "<span class=\"tail\">";
constexpr std::string_view kAfter = "</span>";
constexpr std::string_view kValue = "\xCE\xC4value";
constexpr std::string_view kLineEnd = "\r\n";

struct Page {
  std::string bytes;
  std::size_t needle_at = 0;      // 0-based offset of kNeedle, its only occurrence
  std::size_t back_early_at = 0;  // kBackNeedle near the start ...
  std::size_t back_late_at = 0;   // ... and again near the end
};

// Lines of 40 to 120 characters, about half of them two-byte characters; none of the random bytes
// is '<', '>', '"', '/', CR or LF, so the markers occur only where they are put.
Page MakePage() {
  static constexpr std::string_view ascii =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 =;:,.?&%-_";
  std::mt19937 rng(936);
  auto below = [&rng](unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); };
  Page page;
  std::string& b = page.bytes;
  b.reserve(kPageBytes + 256);
  auto add_line = [&] {
    for (unsigned n = 40 + below(80); n > 0; --n) {
      if (below(2) == 0) {
        b += ascii[below(static_cast<unsigned>(ascii.size()))];
      } else {
        b += static_cast<char>(0x81 + below(0x7E));
        unsigned trail = 0x40 + below(0xBE);
        if (trail >= 0x7F) ++trail;
        b += static_cast<char>(trail);
      }
    }
    b += kLineEnd;
  };
  while (b.size() < 1024) add_line();
  page.back_early_at = b.size();
  b += kBackNeedle;
  while (b.size() < kPageBytes - 4096) add_line();
  page.needle_at = b.size();
  b += kNeedle;
  add_line();
  page.back_late_at = b.size();
  b += kBackNeedle;
  b += kBefore;
  b += kValue;
  b += kAfter;
  while (b.size() < kPageBytes) add_line();
  return page;
}

const Page& ThePage() {
  static const Page page = MakePage();
  return page;
}

// --- FindText -------------------------------------------------------------------------------------

void BM_FindText(benchmark::State& state) {
  const Page& page = ThePage();
  if (qinglan::FindText(page.bytes, kNeedle) != static_cast<Pos>(page.needle_at) + 1) {
    state.SkipWithError("FindText missed the marker");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(qinglan::FindText(page.bytes, kNeedle));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.needle_at));
}

void BM_FindText_baseline_find(benchmark::State& state) {
  const std::string_view bytes = ThePage().bytes;
  for (auto _ : state) benchmark::DoNotOptimize(bytes.find(kNeedle));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ThePage().needle_at));
}

void BM_FindText_baseline_memmem(benchmark::State& state) {
  const std::string_view bytes = ThePage().bytes;
  for (auto _ : state) {
    benchmark::DoNotOptimize(memmem(bytes.data(), bytes.size(), kNeedle.data(), kNeedle.size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ThePage().needle_at));
}

// --- FindTextReverse -----------------------------------------------------------------------------
// Looks for the occurrence before the late one: ours walks forwards up to the limit, the baseline
// walks backwards from it; both cross the whole page.

void BM_FindTextReverse(benchmark::State& state) {
  const Page& page = ThePage();
  const Pos limit = static_cast<Pos>(page.back_late_at) + 1;
  if (qinglan::FindTextReverse(page.bytes, kBackNeedle, limit) != static_cast<Pos>(page.back_early_at) + 1) {
    state.SkipWithError("FindTextReverse missed the marker");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(qinglan::FindTextReverse(page.bytes, kBackNeedle, limit));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.back_late_at));
}

void BM_FindTextReverse_baseline_rfind(benchmark::State& state) {
  const Page& page = ThePage();
  const std::string_view bytes = page.bytes;
  const std::size_t last_start = page.back_late_at - kBackNeedle.size();
  for (auto _ : state) benchmark::DoNotOptimize(bytes.rfind(kBackNeedle, last_start));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.back_late_at));
}

// --- TextBetween ---------------------------------------------------------------------------------

void BM_TextBetween(benchmark::State& state) {
  const Page& page = ThePage();
  if (qinglan::TextBetween(page.bytes, kBefore, kAfter) != kValue) {
    state.SkipWithError("TextBetween missed the value");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(qinglan::TextBetween(page.bytes, kBefore, kAfter));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.back_late_at));
}

void BM_TextBetween_baseline_find(benchmark::State& state) {
  const std::string_view bytes = ThePage().bytes;
  for (auto _ : state) {
    std::string value;
    const std::size_t p = bytes.find(kBefore);
    if (p != std::string_view::npos) {
      const std::size_t from = p + kBefore.size();
      const std::size_t q = bytes.find(kAfter, from);
      if (q != std::string_view::npos) value.assign(bytes.substr(from, q - from));
    }
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ThePage().back_late_at));
}

// --- SplitText -----------------------------------------------------------------------------------

std::vector<std::string> SplitBaseline(std::string_view bytes, std::string_view delimiter) {
  std::vector<std::string> items;
  std::size_t from = 0;
  for (std::size_t at = bytes.find(delimiter); at != std::string_view::npos; at = bytes.find(delimiter, from)) {
    items.emplace_back(bytes.substr(from, at - from));
    from = at + delimiter.size();
  }
  if (from < bytes.size()) items.emplace_back(bytes.substr(from));
  return items;
}

void BM_SplitText(benchmark::State& state) {
  const std::string& bytes = ThePage().bytes;
  if (qinglan::SplitText(bytes, kLineEnd) != SplitBaseline(bytes, kLineEnd)) {
    state.SkipWithError("SplitText disagrees with the plain split");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(qinglan::SplitText(bytes, kLineEnd));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_SplitText_baseline_find(benchmark::State& state) {
  const std::string& bytes = ThePage().bytes;
  for (auto _ : state) benchmark::DoNotOptimize(SplitBaseline(bytes, kLineEnd));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_FindText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindText_baseline_find)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindText_baseline_memmem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTextReverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTextReverse_baseline_rfind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextBetween)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextBetween_baseline_find)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitText_baseline_find)->Unit(benchmark::kMillisecond);

// Console output as usual, then one line per pair: our CPU time over the baseline's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
      : ConsoleReporter(OO_Tabular), pairs_(std::move(pairs)) {}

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
    std::printf("\n%-26s %-36s %10s %10s %7s\n", "ours", "baseline", "ours ms", "base ms", "ratio");
    for (const auto& [ours, base] : pairs_) {
      const auto o = seconds_.find(ours);
      const auto b = seconds_.find(base);
      if (o == seconds_.end() || b == seconds_.end() || b->second <= 0) continue;
      std::printf("%-26s %-36s %10.3f %10.3f %7.2f\n", ours.c_str(), base.c_str(), o->second * 1e3,
                  b->second * 1e3, o->second / b->second);
    }
    std::fflush(stdout);
  }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter({
      {"BM_FindText", "BM_FindText_baseline_find"},
      {"BM_FindText", "BM_FindText_baseline_memmem"},
      {"BM_FindTextReverse", "BM_FindTextReverse_baseline_rfind"},
      {"BM_TextBetween", "BM_TextBetween_baseline_find"},
      {"BM_SplitText", "BM_SplitText_baseline_find"},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
