// What the points actions do with a reply, beside the least work the same bytes need:
// - UnescapeUnicode over a 1 MiB reply of the site's JSON-like records against a plain copy of it,
//   and over the same records with their first message written in two-byte characters instead of
//   escapes: code page 936, and UTF-8 (read as the code page: pairs of bytes, and one left over
//   before the closing quote);
// - ExtractItemId over an 8 MiB zone page against one memmem pass that finds every comment input
//   (the last two of them are what it needs);
// - ParsePoints over an 8 MiB score list against one memmem pass for the row marker near its end.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "ratio_reporter.h"
#include "tasks/points.h"
#include "tasks/reply.h"
#include "tasks/runner.h"

namespace {

constexpr std::size_t kReplyBytes = 1u << 20;
constexpr std::size_t kPageBytes = 8u << 20;
constexpr std::string_view kCommentInput =
    "<input type=\"text\" maxlength=\"300\" placeholder=\"\" class=\"emoji_input_cmt\">";
constexpr std::string_view kRowMarker = " <tr class=\"odd\"> ";

// Chinese prose in code page 936: GB2312 hanzi, now and then an ASCII blank or digit.
void AddProse(std::string& out, std::size_t characters, std::mt19937& rng) {
  for (std::size_t i = 0; i < characters; ++i) {
    if (rng() % 10 == 0) {
      out += static_cast<char>("0123456789 "[rng() % 11]);
    } else {
      out += static_cast<char>(0xB0 + rng() % 0x48);
      out += static_cast<char>(0xA1 + rng() % 0x5E);
    }
  }
}

// How the first message of each sign-in reply is written.
enum class Message { kEscaped, kCodePage, kUtf8 };

// Sign-in and task replies as the site writes them, one after another on CR LF lines.
std::string MakeReply(Message message = Message::kEscaped) {
  const char* const sign_in =
      message == Message::kCodePage ? "\xC7\xA9\xB5\xBD\xB3\xC9\xB9\xA6"  // 签到成功
      : message == Message::kUtf8
          ? "\xE7\xAD\xBE\xE5\x88\xB0\xE6\x88\x90\xE5\x8A\x9F\xEF\xBC\x81"  // 签到成功！
          : "\\u7b7e\\u5230\\u6210\\u529f";
  const std::string records[] = {
      std::string("{\"msg\":\"") + sign_in +
          "\",\"result\":\"\\u83b7\\u5f97 1 "
          "\\u79ef\\u5206\",\"template\":\"\"}",
      "{\"msg\":\"\",\"result\":\"\",\"template\":"
      "\"\\u4eca\\u5929\\u5df2\\u7ecf\\u7b7e\\u5230\\u8fc7\\u4e86\","
      "\"url\":\"http:\\/\\/my.4399.com\\/jifen\\/\"}",
      "{\"code\":100,\"msg\":\"ok\",\"data\":{\"id\":\"2000000001\",\"name\":\"\\u9752\\u5c9a\",\"score\":"
      "1024}}",
  };
  std::string reply;
  for (std::size_t i = 0; reply.size() < kReplyBytes; ++i) reply += records[i % 3] + "\r\n";
  reply.resize(kReplyBytes);
  return reply;
}

// A zone feed: items with an id, some prose and a comment input each.
std::string MakeZonePage() {
  std::mt19937 rng(4399);
  std::string page = "<!DOCTYPE html>\r\n<html><body><ul class=\"feed\">\r\n";
  for (long id = 3000000000; page.size() < kPageBytes - 2048; ++id) {
    page += "<li class=\"item\"><a data-pid=\"" + std::to_string(id) + "\">";
    AddProse(page, 200 + rng() % 400, rng);
    page += "</a>\r\n<div class=\"cmt\">";
    page += kCommentInput;
    page += "</div></li>\r\n";
  }
  page += "</ul></body></html>\r\n";
  return page;
}

// A score list whose table starts near the end of a long page.
std::string MakeScorePage() {
  std::mt19937 rng(936);
  std::string page = "<!DOCTYPE html>\r\n<html><body>\r\n";
  while (page.size() < kPageBytes - 4096) {
    page += "<p>";
    AddProse(page, 300, rng);
    page += "</p>\r\n";
  }
  std::string row(kRowMarker);
  row += "<td>\xCF\xD6\xD3\xD0\xBB\xFD\xB7\xD6</td>";  // 现有积分
  row.resize(62, ' ');
  page += "<table>\r\n" + row + " <td>1024</td></tr>\r\n</table></body></html>\r\n";
  return page;
}

const std::string& Reply() {
  static const std::string reply = MakeReply();
  return reply;
}
const std::string& TwoByteReply() {
  static const std::string reply = MakeReply(Message::kCodePage);
  return reply;
}
const std::string& Utf8Reply() {
  static const std::string reply = MakeReply(Message::kUtf8);
  return reply;
}
const std::string& ZonePage() {
  static const std::string page = MakeZonePage();
  return page;
}
const std::string& ScorePage() {
  static const std::string page = MakeScorePage();
  return page;
}

void BM_UnescapeUnicode(benchmark::State& state) {
  if (qinglan::UnescapeUnicode(Reply()).find("\xC7\xE0\xE1\xB0") == std::string::npos) {  // 青岚
    state.SkipWithError("UnescapeUnicode did not decode the reply");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(qinglan::UnescapeUnicode(Reply()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Reply().size()));
}

void BM_UnescapeUnicode_baseline_copy(benchmark::State& state) {
  for (auto _ : state) {
    std::string copy = Reply();
    benchmark::DoNotOptimize(copy);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Reply().size()));
}

void BM_UnescapeUnicodeTwoByte(benchmark::State& state) {
  if (qinglan::UnescapeUnicode(TwoByteReply()).find("\xC7\xA9\xB5\xBD") == std::string::npos) {  // 签到
    state.SkipWithError("UnescapeUnicode did not decode the reply");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(qinglan::UnescapeUnicode(TwoByteReply()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TwoByteReply().size()));
}

void BM_UnescapeUnicodeTwoByte_baseline_copy(benchmark::State& state) {
  for (auto _ : state) {
    std::string copy = TwoByteReply();
    benchmark::DoNotOptimize(copy);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TwoByteReply().size()));
}

void BM_UnescapeUnicodeUtf8(benchmark::State& state) {
  // The seven pairs come back as they were, the byte left over as "?".
  if (qinglan::UnescapeUnicode(Utf8Reply())
          .find("\xE7\xAD\xBE\xE5\x88\xB0\xE6\x88\x90\xE5\x8A\x9F\xEF\xBC?\"") == std::string::npos) {
    state.SkipWithError("UnescapeUnicode did not decode the reply");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(qinglan::UnescapeUnicode(Utf8Reply()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Utf8Reply().size()));
}

void BM_UnescapeUnicodeUtf8_baseline_copy(benchmark::State& state) {
  for (auto _ : state) {
    std::string copy = Utf8Reply();
    benchmark::DoNotOptimize(copy);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Utf8Reply().size()));
}

// Every comment input from the front, keeping the last two: the bytes ExtractItemId must cross.
std::pair<const char*, const char*> LastTwoInputs(std::string_view page) {
  const char* last = nullptr;
  const char* before = nullptr;
  const char* at = page.data();
  const char* end = page.data() + page.size();
  while (const void* hit =
             memmem(at, static_cast<std::size_t>(end - at), kCommentInput.data(), kCommentInput.size())) {
    before = last;
    last = static_cast<const char*>(hit);
    at = last + kCommentInput.size();
  }
  return {before, last};
}

void BM_ExtractItemId(benchmark::State& state) {
  const std::string& page = ZonePage();
  const auto [before, last] = LastTwoInputs(page);
  const std::string_view block(before, static_cast<std::size_t>(last - before));
  if (qinglan::ExtractItemId(page).empty() ||
      block.find(qinglan::ExtractItemId(page)) == std::string_view::npos) {
    state.SkipWithError("ExtractItemId did not find the last item's id");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(qinglan::ExtractItemId(page));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void BM_ExtractItemId_baseline_memmem(benchmark::State& state) {
  const std::string& page = ZonePage();
  for (auto _ : state) benchmark::DoNotOptimize(LastTwoInputs(page));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void BM_ParsePoints(benchmark::State& state) {
  const std::string& page = ScorePage();
  if (qinglan::ParsePoints(page) != "1024") {
    state.SkipWithError("ParsePoints did not find the points");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(qinglan::ParsePoints(page));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void BM_ParsePoints_baseline_memmem(benchmark::State& state) {
  const std::string& page = ScorePage();
  for (auto _ : state) {
    benchmark::DoNotOptimize(memmem(page.data(), page.size(), kRowMarker.data(), kRowMarker.size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

BENCHMARK(BM_UnescapeUnicode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnescapeUnicode_baseline_copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnescapeUnicodeTwoByte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnescapeUnicodeTwoByte_baseline_copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnescapeUnicodeUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnescapeUnicodeUtf8_baseline_copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractItemId)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractItemId_baseline_memmem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParsePoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParsePoints_baseline_memmem)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qinglan::bench::RatioReporter reporter({
      {"UnescapeUnicode vs a plain copy (1 MiB reply)", "BM_UnescapeUnicode",
       "BM_UnescapeUnicode_baseline_copy", 50.0},
      {"UnescapeUnicode vs a plain copy (1 MiB reply, two-byte characters unescaped)",
       "BM_UnescapeUnicodeTwoByte", "BM_UnescapeUnicodeTwoByte_baseline_copy", 50.0},
      {"UnescapeUnicode vs a plain copy (1 MiB reply, a message in UTF-8)", "BM_UnescapeUnicodeUtf8",
       "BM_UnescapeUnicodeUtf8_baseline_copy", 50.0},
      {"ExtractItemId vs one memmem pass (8 MiB zone page)", "BM_ExtractItemId",
       "BM_ExtractItemId_baseline_memmem", 3.0},
      {"ParsePoints vs one memmem pass (8 MiB score list)", "BM_ParsePoints",
       "BM_ParsePoints_baseline_memmem"},
  });
  return qinglan::bench::RunWithRatios(argc, argv, reporter);
}
