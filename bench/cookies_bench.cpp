// Cookie merge after a reply, at 10, 100 and 1,000 cookies, beside a plain hash-set merge of the same
// texts. The time per cookie should stay flat as the count grows: the growth rows compare ten times
// the cookies with ten times the time.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "net/cookies.h"
#include "ratio_reporter.h"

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
    in.cookies +=
        (i ? "; " : "") + ("sess_" + std::to_string(i)) + "=v" + std::to_string(i * 7919) + "abcdef";
  }
  for (int i = 0; i < n / 2; ++i) {
    std::string item;
    switch (i % 4) {
      case 0:
        item = "sess_" + std::to_string(2 * i) + "=deleted";
        break;
      case 1:
        item = "new_" + std::to_string(i) + "=x" + std::to_string(i);
        break;
      default:
        item = "sess_" + std::to_string(2 * i) + "=w" + std::to_string(i) + "%3D%3D";
        break;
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

std::string_view NameOf(std::string_view item) {
  return item.substr(0, item.find('='));
}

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
      benchmark::Counter(static_cast<double>(state.range(0)),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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
      benchmark::Counter(static_cast<double>(state.range(0)),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_MergeCookies)
    ->RangeMultiplier(10)
    ->Range(10, 1000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_MergeCookies_baseline)
    ->RangeMultiplier(10)
    ->Range(10, 1000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
  using qinglan::bench::RatioRow;
  std::vector<RatioRow> rows;
  for (const char* n : {"10", "100", "1000"}) {
    rows.push_back({std::string("MergeCookies vs hash-set merge, ") + n + " cookies",
                    std::string("BM_MergeCookies/") + n, std::string("BM_MergeCookies_baseline/") + n});
  }
  // Linear growth: ten times the cookies take about ten times as long, so these stay near 1.
  rows.push_back(
      {"MergeCookies 100 cookies vs 10 x 10 cookies", "BM_MergeCookies/100", "BM_MergeCookies/10", 2.0, 10});
  rows.push_back({"MergeCookies 1,000 cookies vs 10 x 100 cookies", "BM_MergeCookies/1000",
                  "BM_MergeCookies/100", 2.0, 10});
  qinglan::bench::RatioReporter reporter(std::move(rows), qinglan::bench::RatioReporter::Clock::kCpu, "us");
  return qinglan::bench::RunWithRatios(argc, argv, reporter);
}
