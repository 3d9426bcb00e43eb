// The account box's list from a saved-account file, beside one pass over the same bytes that counts
// its "]" (std::count, which the compiler turns into a vector loop):
// - 100,000 sections as the program writes them, a protected password in each;
// - 10,000 short sections each followed by 800 bytes of Chinese prose in the value, 8 MiB in all:
//   every name must be looked for across all of it;
// - 64 MiB of "]", the damaged file that used to cost a box item per byte.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>

#include "account/account_list.h"
#include "ratio_reporter.h"

namespace {

const std::string kPasswordLine = "\r\n\xC3\xDC\xC2\xEB=QLPW1:";  // 密码

std::string MakeSections() {
  std::mt19937 rng(4399);
  std::string file;
  for (int i = 0; i < 100000; ++i) {
    file += (i % 3 == 0 ? "[\xD5\xCB\xBA\xC5" : "[user") + std::to_string(i) + "]" + kPasswordLine;  // 账号
    for (int k = 0; k < 64; ++k)
      file += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[rng() % 64];
    file += "\r\n";
  }
  return file;
}

std::string MakeProse() {
  std::mt19937 rng(936);
  std::string file;
  for (int i = 0; i < 10000; ++i) {
    file += "[u" + std::to_string(i) + "]" + kPasswordLine;
    for (int k = 0; k < 400; ++k) {
      file += static_cast<char>(0xB0 + rng() % 0x48);
      file += static_cast<char>(0xA1 + rng() % 0x5E);
    }
    file += "\r\n";
  }
  return file;
}

const std::string& File(int which) {
  static const std::string sections = MakeSections();
  static const std::string prose = MakeProse();
  static const std::string brackets(std::size_t{64} << 20, ']');
  return which == 0 ? sections : which == 1 ? prose : brackets;
}

void BM_ListAccountNames(benchmark::State& state) {
  const std::string& file = File(static_cast<int>(state.range(0)));
  if (qinglan::ListAccountNames(file).names.size() != qinglan::kMaxListedNames) {
    state.SkipWithError("the list did not reach its bound");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(qinglan::ListAccountNames(file));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

void BM_ListAccountNames_baseline_count(benchmark::State& state) {
  const std::string& file = File(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(std::count(file.begin(), file.end(), ']'));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

BENCHMARK(BM_ListAccountNames)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListAccountNames_baseline_count)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qinglan::bench::RatioReporter reporter({
      {"Account list vs one counting pass (100,000 sections)", "BM_ListAccountNames/0",
       "BM_ListAccountNames_baseline_count/0", 5.0},
      {"Account list vs one counting pass (8 MiB: 10,000 sections with prose values)",
       "BM_ListAccountNames/1", "BM_ListAccountNames_baseline_count/1"},
      {"Account list vs one counting pass (64 MiB of \"]\")", "BM_ListAccountNames/2",
       "BM_ListAccountNames_baseline_count/2"},
  });
  return qinglan::bench::RunWithRatios(argc, argv, reporter);
}
