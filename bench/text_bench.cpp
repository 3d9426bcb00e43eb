// The text core's scans over 8 MiB pages, each beside a plain byte search over the same bytes.
// Two pages: an ASCII-heavy one like the site's HTML (about one character in twenty a two-byte
// one) and a two-byte-heavy one like a page of Chinese prose (nine in ten, mostly GB2312 hanzi whose
// bytes are all high, so the character walk meets long runs of high bytes). The sought markers sit
// near the end so the whole page is walked.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ratio_reporter.h"
#include "text/text.h"

namespace {

using qinglan::Pos;

constexpr std::size_t kPageBytes = 8u << 20;
constexpr std::string_view kNeedle = "<div id=\"qinglan-end\">";
constexpr std::string_view kNeedleUpper = "<DIV ID=\"QINGLAN-END\">";
// A word of the marker, letters only: the case-blind search must look for both cases of a letter,
// which the ASCII-heavy page holds every few dozen bytes.
constexpr std::string_view kWordUpper = "QINGLAN";
constexpr std::size_t kWordInNeedle = kNeedleUpper.find(kWordUpper);
constexpr std::string_view kBackNeedle = "<a name=\"back\">";
constexpr std::string_view kBefore = "<span class=\"tail\">";
constexpr std::string_view kAfter = "</span>";
constexpr std::string_view kValue = "\xCE\xC4value";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kWord = "class";  // many times on every page

struct Page {
  std::string bytes;
  std::size_t needle_at = 0;      // 0-based offset of kNeedle, its only occurrence
  std::size_t back_early_at = 0;  // kBackNeedle near the start ...
  std::size_t back_late_at = 0;   // ... and again near the end
};

// Lines of 40 to 120 characters; `two_byte_per_20` of every 20 characters are two-byte ones (of
// those, three in four from the GB2312 hanzi rows, the rest anywhere in the code page, trail bytes
// in the ASCII range included). ASCII characters are letters, digits and a little punctuation, now
// and then the word "class"; none of the random bytes is '<', '>', '"', '/', CR or LF, so the
// markers occur only where they are put.
Page MakePage(unsigned two_byte_per_20) {
  static constexpr std::string_view ascii =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 =;:,.?&%-_";
  std::mt19937 rng(936 + two_byte_per_20);
  auto below = [&rng](unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); };
  Page page;
  std::string& b = page.bytes;
  b.reserve(kPageBytes + 256);
  auto add_line = [&] {
    for (unsigned n = 40 + below(80); n > 0; --n) {
      if (below(20) >= two_byte_per_20) {
        if (below(40) == 0) {
          b += kWord;
        } else {
          b += ascii[below(static_cast<unsigned>(ascii.size()))];
        }
      } else if (below(4) != 0) {
        b += static_cast<char>(0xB0 + below(0x48));
        b += static_cast<char>(0xA1 + below(0x5E));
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

const Page& ThePage(int kind) {
  static const Page ascii_heavy = MakePage(1);
  static const Page two_byte_heavy = MakePage(18);
  return kind == 0 ? ascii_heavy : two_byte_heavy;
}

int Kind(const benchmark::State& state) {
  return static_cast<int>(state.range(0));
}

void Bytes(benchmark::State& state, std::size_t per_iteration) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * per_iteration));
}

// --- FindText -------------------------------------------------------------------------------------

void BM_FindText(benchmark::State& state) {
  const Page& page = ThePage(Kind(state));
  if (qinglan::FindText(page.bytes, kNeedle) != static_cast<Pos>(page.needle_at) + 1) {
    state.SkipWithError("FindText missed the marker");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(qinglan::FindText(page.bytes, kNeedle));
  Bytes(state, page.needle_at);
}

void BM_FindText_baseline_find(benchmark::State& state) {
  const Page& page = ThePage(Kind(state));
  const std::string_view bytes = page.bytes;
  for (auto _ : state) benchmark::DoNotOptimize(bytes.find(kNeedle));
  Bytes(state, page.needle_at);
}

void BM_FindText_baseline_memmem(benchmark::State& state) {
  const Page& page = ThePage(Kind(state));
  const std::string_view bytes = page.bytes;
  for (auto _ : state) {
    benchmark::DoNotOptimize(memmem(bytes.data(), bytes.size(), kNeedle.data(), kNeedle.size()));
  }
  Bytes(state, page.needle_at);
}

void BM_FindTextIgnoringCase(benchmark::State& state) {
  const Page& page = ThePage(Kind(state));
  if (qinglan::FindText(page.bytes, kNeedleUpper, 1, true) != static_cast<Pos>(page.needle_at) + 1) {
    state.SkipWithError("FindText missed the marker");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(qinglan::FindText(page.bytes, kNeedleUpper, 1, true));
  Bytes(state, page.needle_at);
}

// The C library's own case-blind search (the page holds no zero byte, so it is a C string).
void BM_FindTextIgnoringCase_baseline_strcasestr(benchmark::State& state) {
  const Page& page = ThePage(Kind(state));
  const std::string needle(kNeedleUpper);
  for (auto _ : state) benchmark::DoNotOptimize(strcasestr(page.bytes.c_str(), needle.c_str()));
  Bytes(state, page.needle_at);
}

void BM_FindTextIgnoringCaseWord(benchmark::State& state) {
  const Page& page = ThePage(Kind(state));
  if (qinglan::FindText(page.bytes, kWordUpper, 1, true) !=
      static_cast<Pos>(page.needle_at + kWordInNeedle) + 1) {
    state.SkipWithError("FindText missed the marker");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(qinglan::FindText(page.bytes, kWordUpper, 1, true));
  Bytes(state, page.needle_at);
}

void BM_FindTextIgnoringCaseWord_baseline_strcasestr(benchmark::State& state) {
  const Page& page = ThePage(Kind(state));
  const std::string needle(kWordUpper);
  for (auto _ : state) benchmark::DoNotOptimize(strcasestr(page.bytes.c_str(), needle.c_str()));
  Bytes(state, page.needle_at);
}

// --- FindTextReverse -----------------------------------------------------------------------------
// Looks for the occurrence before the late one: ours walks forwards up to the limit, the baseline
// walks backwards from it; both cross the whole page.

void BM_FindTextReverse(benchmark::State& state) {
  const Page& page = ThePage(Kind(state));
  const Pos limit = static_cast<Pos>(page.back_late_at) + 1;
  if (qinglan::FindTextReverse(page.bytes, kBackNeedle, limit) != static_cast<Pos>(page.back_early_at) + 1) {
    state.SkipWithError("FindTextReverse missed the marker");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(qinglan::FindTextReverse(page.bytes, kBackNeedle, limit));
  Bytes(state, page.back_late_at);
}

void BM_FindTextReverse_baseline_rfind(benchmark::State& state) {
  const Page& page = ThePage(Kind(state));
  const std::string_view bytes = page.bytes;
  const std::size_t last_start = page.back_late_at - kBackNeedle.size();
  for (auto _ : state) benchmark::DoNotOptimize(bytes.rfind(kBackNeedle, last_start));
  Bytes(state, page.back_late_at);
}

// --- TextBetween ---------------------------------------------------------------------------------

void BM_TextBetween(benchmark::State& state) {
  const Page& page = ThePage(Kind(state));
  if (qinglan::TextBetween(page.bytes, kBefore, kAfter) != kValue) {
    state.SkipWithError("TextBetween missed the value");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(qinglan::TextBetween(page.bytes, kBefore, kAfter));
  Bytes(state, page.back_late_at);
}

void BM_TextBetween_baseline_find(benchmark::State& state) {
  const Page& page = ThePage(Kind(state));
  const std::string_view bytes = page.bytes;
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
  Bytes(state, page.back_late_at);
}

// --- CountOccurrences ----------------------------------------------------------------------------

std::size_t CountBaseline(std::string_view bytes, std::string_view sought) {
  std::size_t n = 0;
  for (std::size_t at = bytes.find(sought); at != std::string_view::npos;
       at = bytes.find(sought, at + sought.size())) {
    ++n;
  }
  return n;
}

void BM_CountOccurrences(benchmark::State& state) {
  const Page& page = ThePage(Kind(state));
  if (qinglan::CountOccurrences(page.bytes, kWord, true) !=
      static_cast<Pos>(CountBaseline(page.bytes, kWord))) {
    state.SkipWithError("CountOccurrences disagrees with the plain count");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(qinglan::CountOccurrences(page.bytes, kWord, true));
  Bytes(state, page.bytes.size());
}

void BM_CountOccurrences_baseline_find(benchmark::State& state) {
  const Page& page = ThePage(Kind(state));
  for (auto _ : state) benchmark::DoNotOptimize(CountBaseline(page.bytes, kWord));
  Bytes(state, page.bytes.size());
}

// --- ReplaceText ---------------------------------------------------------------------------------

std::string ReplaceBaseline(std::string_view bytes, std::string_view sought, std::string_view by) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t from = 0;
  for (std::size_t at = bytes.find(sought); at != std::string_view::npos; at = bytes.find(sought, from)) {
    out.append(bytes.substr(from, at - from));
    out.append(by);
    from = at + sought.size();
  }
  out.append(bytes.substr(from));
  return out;
}

void BM_ReplaceText(benchmark::State& state) {
  const Page& page = ThePage(Kind(state));
  if (qinglan::ReplaceText(page.bytes, kWord, "klass") != ReplaceBaseline(page.bytes, kWord, "klass")) {
    state.SkipWithError("ReplaceText disagrees with the plain replacement");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(qinglan::ReplaceText(page.bytes, kWord, "klass"));
  Bytes(state, page.bytes.size());
}

void BM_ReplaceText_baseline_find(benchmark::State& state) {
  const Page& page = ThePage(Kind(state));
  for (auto _ : state) benchmark::DoNotOptimize(ReplaceBaseline(page.bytes, kWord, "klass"));
  Bytes(state, page.bytes.size());
}

// --- SplitText -----------------------------------------------------------------------------------

std::vector<std::string> SplitBaseline(std::string_view bytes, std::string_view delimiter) {
  std::vector<std::string> items;
  std::size_t from = 0;
  for (std::size_t at = bytes.find(delimiter); at != std::string_view::npos;
       at = bytes.find(delimiter, from)) {
    items.emplace_back(bytes.substr(from, at - from));
    from = at + delimiter.size();
  }
  if (from < bytes.size()) items.emplace_back(bytes.substr(from));
  return items;
}

void BM_SplitText(benchmark::State& state) {
  const std::string& bytes = ThePage(Kind(state)).bytes;
  if (qinglan::SplitText(bytes, kLineEnd) != SplitBaseline(bytes, kLineEnd)) {
    state.SkipWithError("SplitText disagrees with the plain split");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(qinglan::SplitText(bytes, kLineEnd));
  Bytes(state, bytes.size());
}

void BM_SplitText_baseline_find(benchmark::State& state) {
  const std::string& bytes = ThePage(Kind(state)).bytes;
  for (auto _ : state) benchmark::DoNotOptimize(SplitBaseline(bytes, kLineEnd));
  Bytes(state, bytes.size());
}

// Arg 0: the ASCII-heavy page; arg 1: the two-byte-heavy one.
#define PAGE_BENCHMARK(name) BENCHMARK(name)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)
PAGE_BENCHMARK(BM_FindText);
PAGE_BENCHMARK(BM_FindText_baseline_find);
PAGE_BENCHMARK(BM_FindText_baseline_memmem);
PAGE_BENCHMARK(BM_FindTextIgnoringCase);
PAGE_BENCHMARK(BM_FindTextIgnoringCase_baseline_strcasestr);
PAGE_BENCHMARK(BM_FindTextIgnoringCaseWord);
PAGE_BENCHMARK(BM_FindTextIgnoringCaseWord_baseline_strcasestr);
PAGE_BENCHMARK(BM_FindTextReverse);
PAGE_BENCHMARK(BM_FindTextReverse_baseline_rfind);
PAGE_BENCHMARK(BM_TextBetween);
PAGE_BENCHMARK(BM_TextBetween_baseline_find);
PAGE_BENCHMARK(BM_CountOccurrences);
PAGE_BENCHMARK(BM_CountOccurrences_baseline_find);
PAGE_BENCHMARK(BM_ReplaceText);
PAGE_BENCHMARK(BM_ReplaceText_baseline_find);
PAGE_BENCHMARK(BM_SplitText);
PAGE_BENCHMARK(BM_SplitText_baseline_find);

}  // namespace

int main(int argc, char** argv) {
  using qinglan::bench::RatioRow;
  std::vector<RatioRow> rows;
  for (const auto& [arg, page] : {std::pair{"/0", "ASCII-heavy"}, std::pair{"/1", "two-byte-heavy"}}) {
    const std::string on = std::string(" (8 MiB ") + page + ")";
    auto name = [arg](const char* bench) { return std::string(bench) + arg; };
    rows.push_back(
        {"FindText vs memmem" + on, name("BM_FindText"), name("BM_FindText_baseline_memmem"), 2.0});
    rows.push_back(
        {"FindText vs string_view::find" + on, name("BM_FindText"), name("BM_FindText_baseline_find"), 1.3});
    rows.push_back({"FindText ignoring case vs strcasestr" + on, name("BM_FindTextIgnoringCase"),
                    name("BM_FindTextIgnoringCase_baseline_strcasestr"), 1.5});
    rows.push_back({"FindText ignoring case vs strcasestr, a word of letters" + on,
                    name("BM_FindTextIgnoringCaseWord"),
                    name("BM_FindTextIgnoringCaseWord_baseline_strcasestr"), 1.5});
    rows.push_back({"FindTextReverse vs rfind" + on, name("BM_FindTextReverse"),
                    name("BM_FindTextReverse_baseline_rfind")});
    rows.push_back(
        {"TextBetween vs two finds" + on, name("BM_TextBetween"), name("BM_TextBetween_baseline_find"), 2.0});
    rows.push_back({"CountOccurrences vs a find loop" + on, name("BM_CountOccurrences"),
                    name("BM_CountOccurrences_baseline_find"), 2.0});
    rows.push_back({"ReplaceText vs a find loop" + on, name("BM_ReplaceText"),
                    name("BM_ReplaceText_baseline_find"), 2.0});
    rows.push_back(
        {"SplitText vs a find loop" + on, name("BM_SplitText"), name("BM_SplitText_baseline_find"), 2.0});
  }
  qinglan::bench::RatioReporter reporter(std::move(rows));
  return qinglan::bench::RunWithRatios(argc, argv, reporter);
}
