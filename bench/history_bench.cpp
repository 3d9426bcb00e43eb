// The history at any size: the same questions asked of one week of one account and of five years
// (1,825 days) of twenty, both made with the sample tool's generator (tools/history-sample) plus
// one run today for each account. `qinglan-cli status`, `history --days 7 --account acct1` (the
// same output from both) and `history --days 365 --json`, spawned to their exit, and the history
// dialog: click to filled (a new dialog shown and read until its tables and chart hold the read,
// offscreen, in this process) and, informative, a read again in a dialog left open, painted; in
// alternating rounds. The export's time per MB of its own output and its peak memory; the file's
// size after five years pruned with the default retention against the same file unpruned. The
// dialog's aim is against one week of the same twenty accounts: the same rows and lines shown, so
// that what is measured is what the years cost. Informative beside them: status over one week of
// the twenty accounts, and the dialog against one week of one account (one row and one line drawn
// instead of twenty rows and eight lines).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/history_dialog.h"
#include "core/settings.h"
#include "history/history.h"
#include "launch.h"
#include "ratio_reporter.h"
#include "sample.h"

namespace {

using qinglan::bench::Launch;
using qinglan::bench::RunProcess;
using qinglan::bench::Until;

constexpr int kRounds = 3;

struct History {
  std::string folder;  // the launched program's per-user folders are under it
  std::vector<std::string> environment;
  double json_mb = 0;  // the size of `history --days 365 --json` from it
};
History g_week;
History g_years;
History g_week20;  // one week of the twenty accounts: what the accounts cost, not the years
double g_years_bytes = 0;
double g_pruned_bytes = 0;

QString DataFile(const std::string& folder) {
  return QString::fromStdString(folder) + QStringLiteral(u"/data/qinglan/history.sqlite");
}

// The sample's days before today, then one run today for each account, so that `status` and the
// dialog's today have every account to tell.
bool Make(const std::string& folder, int accounts, int days) {
  QDir().mkpath(QString::fromStdString(folder) + QStringLiteral(u"/data"));
  qinglan::HistoryOpening said;
  std::optional<qinglan::HistoryDb> history = qinglan::HistoryDb::Open(DataFile(folder), &said);
  if (!history) {
    std::fprintf(stderr, "history not opened (%d): %s\n", static_cast<int>(said.what),
                 said.error.toUtf8().constData());
    return false;
  }
  QString message;
  std::vector<qinglan::sample::SampleAccount> sample;
  std::vector<qinglan::RecordedRun> today;
  for (int a = 1; a <= accounts; ++a) {
    const qint64 points = 5000 + 100 * a;
    sample.push_back({QStringLiteral(u"acct%1").arg(a), points});
    qinglan::RecordedRun run;
    run.run.account = sample.back().name;
    run.run.front_end = qinglan::FrontEnd::kCli;
    run.run.start = QDateTime(QDate::currentDate(), QTime(0, 1)).addSecs(a);
    run.run.end = run.run.start.addSecs(30);
    run.run.outcome = qinglan::Outcome::kDone;
    run.run.points_before = points;
    run.run.points_after = points + 3;
    run.run.signed_in = true;
    run.steps.push_back(
        {0, QStringLiteral(u"查看话题"), QStringLiteral(u"获得 2 积分"), run.run.start.addSecs(10), true});
    today.push_back(run);
  }
  if (!qinglan::sample::WriteSample(*history, sample, days, QDate::currentDate(), &message) ||
      !history->AddRuns(today)) {
    std::fprintf(stderr, "%s %s\n", message.toUtf8().constData(), history->LastError().toUtf8().constData());
    return false;
  }
  return true;
}

// The bytes a command writes to stdout.
double OutputBytes(const History& h, const std::string& arguments) {
  std::string command = "env";
  for (const std::string& e : h.environment) {
    if (e.starts_with("XDG_") || e.starts_with("QINGLAN_")) command += " '" + e + "'";
  }
  command += std::string(" ") + QINGLAN_CLI + " " + arguments;
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return 0;
  double bytes = 0;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) bytes += static_cast<double>(n);
  pclose(out);
  return bytes;
}

// The peak memory of a command, through /usr/bin/time: a child spawned from this process (grown
// large making the histories) would report this process's peak, which it inherits at exec.
double PeakKiB(const History& h, const std::string& arguments) {
  const std::string file = h.folder + "/peak.txt";
  std::string command = "env";
  for (const std::string& e : h.environment) {
    if (e.starts_with("XDG_") || e.starts_with("QINGLAN_")) command += " '" + e + "'";
  }
  command += " /usr/bin/time -f %M -o '" + file + "' " + QINGLAN_CLI + " " + arguments + " > /dev/null";
  if (std::system(command.c_str()) != 0) return 0;
  QFile peak(QString::fromStdString(file));
  if (!peak.open(QIODevice::ReadOnly)) return 0;
  return peak.readAll().trimmed().toDouble();
}

void BM_Cli(benchmark::State& state, const History* h, std::vector<std::string> arguments) {
  double seconds = 0;
  for (auto _ : state) {
    const Launch launch = RunProcess(QINGLAN_CLI, arguments, h->environment, Until::kExit);
    if (launch.seconds < 0) {
      state.SkipWithError("the command failed");
      return;
    }
    state.SetIterationTime(launch.seconds);
    seconds += launch.seconds;
  }
  const double n = static_cast<double>(state.iterations());
  if (arguments.back() == "--json") {
    state.counters["ms_per_MB"] = seconds / n * 1e3 / h->json_mb;
    std::string words;
    for (const std::string& a : arguments) words += " " + a;
    state.counters["maxrss_KiB"] = PeakKiB(*h, words);
  }
}

// The dialog reads the history file of h.
void ReadFrom(const History& h) {
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(h.folder + "/data"));
  qputenv("XDG_STATE_HOME", QByteArray::fromStdString(h.folder + "/state"));
}

// Waits on the GUI thread's event loop for the dialog's read to be in its tables and chart.
void AwaitRead(const qinglan::HistoryDialog& dialog) {
  while (dialog.Reading()) QApplication::processEvents(QEventLoop::AllEvents, 1);
}

// What the first dialog of a process sets up for every later one (fonts, styles, the chart's
// theme) is set up before the rounds, so that no round's first case pays for it.
void WarmUpDialog(const History& h) {
  ReadFrom(h);
  qinglan::HistoryDialog dialog(nullptr);
  dialog.show();
  dialog.Reload({});
  AwaitRead(dialog);
  QApplication::processEvents();
}

// Click to filled: a new dialog made, shown and read, until its tables and chart hold the read.
// Painting is left out (updates off): what is measured is the read and the filling.
void BM_DialogOpen(benchmark::State& state, const History* h) {
  ReadFrom(*h);
  // The commands spawned before this case leave the file and the machine's caches as they leave
  // them; one open first, not measured, so that whichever case comes after them does not pay for it.
  WarmUpDialog(*h);
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    auto dialog = std::make_unique<qinglan::HistoryDialog>(nullptr);
    dialog->setUpdatesEnabled(false);
    dialog->resize(760, 720);
    dialog->show();
    dialog->Reload({});
    AwaitRead(*dialog);
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    if (dialog->TodayTable()->rowCount() == 0) state.SkipWithError("the dialog showed no account");
    dialog.reset();
    QApplication::processEvents();
  }
}

// A read again in a dialog left open (as at each run's end), from Reload until its tables and chart
// hold the read, then painted (QWidget::repaint) as well.
void BM_DialogAgain(benchmark::State& state, const History* h) {
  ReadFrom(*h);
  qinglan::HistoryDialog dialog(nullptr);
  dialog.resize(760, 720);
  dialog.show();
  // The first read builds the rows and lines, the second finds them laid out: neither is measured.
  for (int i = 0; i < 2; ++i) {
    dialog.Reload({});
    AwaitRead(dialog);
    QApplication::processEvents();
  }
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    dialog.Reload({});
    AwaitRead(dialog);
    dialog.repaint();
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    QApplication::processEvents();
  }
}

void BM_FileSize(benchmark::State& state, const double* bytes) {
  for (auto _ : state) state.SetIterationTime(1);
  state.counters["MB"] = *bytes / 1e6;
}

void Register() {
  const std::vector<std::pair<std::string, std::vector<std::string>>> commands = {
      {"status", {"status"}},
      {"history7", {"history", "--days", "7", "--account", "acct1"}},
      {"json365", {"history", "--days", "365", "--json"}},
  };
  for (int round = 0; round < kRounds; ++round) {
    const std::string r = "/" + std::to_string(round);
    for (const auto& [name, arguments] : commands) {
      const int iterations = name == "json365" ? 3 : 10;
      benchmark::RegisterBenchmark((name + "_week" + r).c_str(), BM_Cli, &g_week, arguments)
          ->UseManualTime()
          ->Iterations(iterations)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((name + "_years" + r).c_str(), BM_Cli, &g_years, arguments)
          ->UseManualTime()
          ->Iterations(iterations)
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(("status20_week" + r).c_str(), BM_Cli, &g_week20, commands[0].second)
        ->UseManualTime()
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond);
    using Measure = void (*)(benchmark::State&, const History*);
    for (const auto& [kind, measure] :
         {std::pair<const char*, Measure>{"open", BM_DialogOpen}, {"again", BM_DialogAgain}}) {
      for (const auto& [name, h] :
           {std::pair{"_years", &g_years}, {"_week", &g_week}, {"20_week", &g_week20}}) {
        benchmark::RegisterBenchmark((std::string(kind) + name + r).c_str(), measure, h)
            ->UseManualTime()
            ->Iterations(10)
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
  benchmark::RegisterBenchmark("file_years_pruned", BM_FileSize, &g_pruned_bytes)
      ->UseManualTime()
      ->Iterations(1);
  benchmark::RegisterBenchmark("file_years", BM_FileSize, &g_years_bytes)->UseManualTime()->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  char folder_template[] = "/tmp/qinglan-history-bench-XXXXXX";
  if (mkdtemp(folder_template) == nullptr) return 1;
  const std::string folder = folder_template;
  g_week.folder = folder + "/week";
  g_years.folder = folder + "/years";
  g_week20.folder = folder + "/week20";
  const std::string pruned = folder + "/pruned";
  for (History* h : {&g_week, &g_years, &g_week20}) {
    mkdir(h->folder.c_str(), 0700);
    h->environment = qinglan::bench::LaunchEnvironment(h->folder);
  }
  QApplication app(argc, argv);
  std::fprintf(stderr, "making the histories in %s\n", folder.c_str());
  if (!Make(g_week.folder, 1, 7) || !Make(g_years.folder, 20, 1825) || !Make(g_week20.folder, 20, 7))
    return 1;
  // The five years as they stand with the default retention: pruned after a run.
  QDir().mkpath(QString::fromStdString(pruned) + QStringLiteral(u"/data/qinglan"));
  if (!QFile::copy(DataFile(g_years.folder), DataFile(pruned))) return 1;
  {
    std::optional<qinglan::HistoryDb> history = qinglan::HistoryDb::Open(DataFile(pruned), nullptr);
    if (!history || !history->Prune(qinglan::DefaultSettings().history_keep_days).done) return 1;
  }
  g_years_bytes = static_cast<double>(QFileInfo(DataFile(g_years.folder)).size());
  g_pruned_bytes = static_cast<double>(QFileInfo(DataFile(pruned)).size());
  for (History* h : {&g_week, &g_years}) h->json_mb = OutputBytes(*h, "history --days 365 --json") / 1e6;
  std::fprintf(stderr, "json: %.3f MB and %.3f MB\n", g_week.json_mb, g_years.json_mb);
  if (OutputBytes(g_week, "history --days 7 --account acct1") !=
      OutputBytes(g_years, "history --days 7 --account acct1")) {
    std::fprintf(stderr, "history --days 7 --account acct1 differs between the two histories\n");
    return 1;
  }
  WarmUpDialog(g_week20);
  Register();

  qinglan::bench::RatioReporter reporter(
      {
          {"qinglan-cli status, 5 years x 20 accounts vs 1 week x 1", "status_years/*", "status_week/*", 1.2},
          {"qinglan-cli history --days 7 --account acct1, 5 years x 20 vs 1 week x 1", "history7_years/*",
           "history7_week/*", 1.2},
          {"qinglan-cli history --days 365 --json per MB of output, 5 years x 20 vs 1 week x 1",
           "json365_years/*:ms_per_MB", "json365_week/*:ms_per_MB", 1.2},
          {"qinglan-cli history --days 365 --json peak memory, 5 years x 20 vs 1 week x 1",
           "json365_years/*:maxrss_KiB", "json365_week/*:maxrss_KiB", 2},
          {"History dialog, click to filled (offscreen), 5 years x 20 vs 1 week x 20", "open_years/*",
           "open20_week/*", 1.2},
          {"qinglan-cli status, 5 years x 20 accounts vs 1 week x 20", "status_years/*", "status20_week/*"},
          {"History dialog, click to filled (offscreen), 5 years x 20 vs 1 week x 1", "open_years/*",
           "open_week/*"},
          {"History dialog, read again and painted (offscreen), 5 years x 20 vs 1 week x 20", "again_years/*",
           "again20_week/*"},
          {"History dialog, read again and painted (offscreen), 5 years x 20 vs 1 week x 1", "again_years/*",
           "again_week/*"},
          {"History file after 5 years x 20, default retention (400 days) vs no pruning",
           "file_years_pruned/*:MB", "file_years/*:MB", 0.4},
      },
      qinglan::bench::RatioReporter::Clock::kReal);
  if (PeakKiB(g_week, "--version") <= 0) std::fprintf(stderr, "no /usr/bin/time: no peak memory\n");
  const int code = qinglan::bench::RunWithRatios(argc, argv, reporter);
  QDir(QString::fromStdString(folder)).removeRecursively();
  return code;
}
