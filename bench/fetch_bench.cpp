// FetchText GETs per second against the practice site, beside a bare libcurl loop sending the same
// GETs from the same process with a new handle per request. Rounds of the two alternate so drift
// hits both; the ratio is our time per GET over the baseline's, over all rounds.
//
// The site runs as its own process: QINGLAN_PRACTICE_SITE names the program, else it is looked for
// beside this one in the build tree.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "net/request.h"
#include "ratio_reporter.h"

namespace {

constexpr int kRounds = 3;

// The practice site as a child process; it stops when its stdin pipe closes or on SIGTERM.
class SiteProcess {
 public:
  bool Start() {
    std::string program;
    if (const char* named = std::getenv("QINGLAN_PRACTICE_SITE")) {
      program = named;
    } else {
      program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() /
                 "../tools/practice-site/qinglan-practice-site")
                    .lexically_normal();
    }
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0) return false;
    if (pipe(from_child) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      dup2(to_child[0], STDIN_FILENO);
      dup2(from_child[1], STDOUT_FILENO);
      close(to_child[1]);
      close(from_child[0]);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    stdin_ = to_child[1];
    FILE* out = fdopen(from_child[0], "r");
    if (!out) return false;
    char line[64] = {};
    const bool got =
        std::fgets(line, sizeof line, out) != nullptr && std::sscanf(line, "port %d", &port_) == 1;
    std::fclose(out);
    if (!got) std::fprintf(stderr, "practice site did not start: %s\n", program.c_str());
    return got;
  }

  ~SiteProcess() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  [[nodiscard]] int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
};

SiteProcess* g_site = nullptr;

std::string Address() {
  return "127.0.0.1:" + std::to_string(g_site->port()) + "/small";
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// The same GET with nothing around it: the lines our engine sends, one handle per request.
std::string RawGet(const std::string& url, curl_slist* headers) {
  std::string body;
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  return body;
}

void BM_FetchText(benchmark::State& state) {
  const std::string address = Address();
  std::string cookies = "uid=12345; sess=abcdef0123456789";
  const qinglan::WebClient client;
  for (auto _ : state) {
    benchmark::DoNotOptimize(client.FetchText(address, cookies));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RawCurl(benchmark::State& state) {
  const std::string url = "http://" + Address();
  curl_slist* headers = nullptr;
  for (const char* line :
       {"Accept: */*", "Accept-Language: zh-cn", "Content-Type: application/x-www-form-urlencoded",
        "Cookie: uid=12345; sess=abcdef0123456789"}) {
    headers = curl_slist_append(headers, line);
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(RawGet(url, headers));
  }
  curl_slist_free_all(headers);
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  SiteProcess site;
  if (!site.Start()) return 1;
  g_site = &site;

  // Both must see the same reply before either is timed.
  std::string cookies;
  curl_slist* none = curl_slist_append(nullptr, "Accept: */*");
  const std::string ours = qinglan::WebClient().FetchText(Address(), cookies);
  const std::string raw = RawGet("http://" + Address(), none);
  curl_slist_free_all(none);
  if (ours.empty() || ours != raw) {
    std::fprintf(stderr, "FetchText and libcurl disagree: \"%s\" / \"%s\"\n", ours.c_str(), raw.c_str());
    return 1;
  }

  for (int round = 1; round <= kRounds; ++round) {
    const std::string suffix = "/round:" + std::to_string(round);
    benchmark::RegisterBenchmark(("FetchText" + suffix).c_str(), BM_FetchText)->UseRealTime()->MinTime(1.0);
    benchmark::RegisterBenchmark(("RawCurl" + suffix).c_str(), BM_RawCurl)->UseRealTime()->MinTime(1.0);
  }
  qinglan::bench::RatioReporter reporter(
      {{"FetchText GET vs raw libcurl GET (loopback)", "FetchText/*", "RawCurl/*", 1.25}},
      qinglan::bench::RatioReporter::Clock::kReal, "us");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  curl_global_cleanup();
  return 0;
}
