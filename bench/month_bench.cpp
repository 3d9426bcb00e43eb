// A month of daily runs: ten saved accounts, thirty daily runs of `qinglan-cli run` (the boxes ticked
// at start, pauses recorded and not waited), against the practice site with sessions lasting seven
// days and a captcha on three password logins in ten (seeded), which the member at hand answers.
// Today's behaviour, a password login every run (the kept sessions forgotten before each run), beside
// the kept session tried first, on the same seed. Counted: password logins, captchas met (each a
// moment the member is needed), points earned, and runs recorded done that earned no points.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "account/account_store.h"
#include "account/key_store.h"
#include "account/session_store.h"
#include "cli/daily_run.h"
#include "cli/run_history.h"
#include "practice-site/site.h"
#include "ratio_reporter.h"
#include "runs/run_service.h"
#include "support/scaled_pauses.h"

namespace {

constexpr int kAccounts = 10;
constexpr int kDays = 30;
constexpr const char* kSessionDays = "7";
constexpr const char* kCaptchaPercent = "30";
constexpr const char* kSeed = "20270105";
constexpr const char* kCode = "7319";

class QuietReporter final : public qinglan::cli::Reporter {
 public:
  void Line(const std::string&) override {}
  void Progress(int, int, int) override {}
};

// The member at hand: reads the picture's code and types it.
class Member final : public qinglan::CaptchaAnswerer {
 public:
  std::optional<qinglan::SecureBuffer> Answer(const qinglan::Text&, const qinglan::Bytes&, int,
                                              int) override {
    ++asked;
    return qinglan::SecureBuffer::Copy(kCode);
  }
  long asked = 0;
};

struct Month {
  long password_logins = 0;
  long captchas = 0;
  long points = 0;
  long done_without_points = 0;
  long runs_done = 0;
};

std::string Account(int i) {
  return "member" + std::to_string(i);
}

// One month in a home of its own and a practice site of its own, seeded alike.
Month PlayMonth(bool keep_sessions) {
  Month month;
  QTemporaryDir home;
  const QByteArray h = QFile::encodeName(home.path());
  qputenv("XDG_CONFIG_HOME", h + "/config");
  qputenv("XDG_DATA_HOME", h + "/data");
  qputenv("XDG_STATE_HOME", h + "/state");
  qinglan::practice::PracticeSite site;
  if (!site.Start()) return month;
  for (const auto& [name, value] : std::map<std::string, std::string>{{"session_days", kSessionDays},
                                                                      {"captcha_share", kCaptchaPercent},
                                                                      {"captcha_seed", kSeed},
                                                                      {"captcha_code", kCode}}) {
    site.SetSwitch(name, value);
  }
  const std::string ini = home.filePath(QStringLiteral("settings.ini")).toStdString();
  std::ofstream(ini, std::ios::binary)
      << site.SettingsIni(qinglan::practice::PracticeSite::ServerInfo::kNone);
  const qinglan::Settings settings = qinglan::ReadSettingsFile(ini);

  qinglan::KeyStore keys(qinglan::DefaultKeyStoreOptions());
  std::map<std::string, int> start;
  for (int i = 0; i < kAccounts; ++i) {
    site.AddMember(Account(i), "pw" + std::to_string(i), "m", 100);
    qinglan::StoreAccount(Account(i), "pw" + std::to_string(i), true, keys);
    start[Account(i)] = site.Points(Account(i));
  }

  qinglan::testing::ScaledPauses pauses(0);
  QuietReporter reporter;
  Member member;
  qinglan::RunService service(home.filePath(QStringLiteral("history.sqlite")), qinglan::FrontEnd::kCli);
  qinglan::cli::DailyRunEnvironment env{settings, {}, pauses, reporter, qinglan::AccountFilePath(),
                                        keys,     {}, nullptr};
  env.captcha = &member;
  qinglan::cli::RecordInto(service, env);
  qinglan::cli::DailyRunOptions options;
  options.tasks.kind = qinglan::cli::TaskChoice::Kind::kDefault;
  const QDate first(2027, 2, 1);
  for (int day = 0; day < kDays; ++day) {
    site.SetSwitch("day", first.addDays(day).toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    if (!keep_sessions) {
      for (int i = 0; i < kAccounts; ++i) qinglan::ForgetKeptSession(Account(i));
    }
    qinglan::cli::RunDaily(options, env);
    pauses.TakeRequestedMs();
  }

  for (const qinglan::practice::RecordedRequest& r : site.Requests()) {
    if (r.method == "POST" && r.target.starts_with("/ptlogin/login.do") &&
        r.body.find("inputCaptcha=") == std::string::npos) {
      ++month.password_logins;
    }
    if (r.target.starts_with("/ptlogin/captcha.do")) ++month.captchas;
  }
  for (const auto& [account, points] : start) month.points += site.Points(account) - points;
  for (const qinglan::RunRecord& run : service.History()->Runs(std::nullopt, {})) {
    if (run.outcome != qinglan::Outcome::kDone) continue;
    ++month.runs_done;
    if (!run.points_before || !run.points_after || *run.points_after <= *run.points_before)
      ++month.done_without_points;
  }
  site.Stop();
  return month;
}

std::map<bool, Month> g_months;

void BM_Month(benchmark::State& state, bool keep_sessions) {
  for (auto _ : state) g_months[keep_sessions] = PlayMonth(keep_sessions);
  const Month& m = g_months[keep_sessions];
  state.counters["password_logins"] = static_cast<double>(m.password_logins);
  state.counters["captchas"] = static_cast<double>(m.captchas);
  state.counters["points"] = static_cast<double>(m.points);
  state.counters["done_without_points"] = static_cast<double>(m.done_without_points);
  state.counters["runs_done"] = static_cast<double>(m.runs_done);
}

}  // namespace

int main(int argc, char** argv) {
  int qt_argc = 1;
  QCoreApplication app(qt_argc, argv);
  qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");  // the key in its file: no desktop keyring touched
  benchmark::RegisterBenchmark("Today/month", BM_Month, false)->Iterations(1)->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("Kept/month", BM_Month, true)->Iterations(1)->Unit(benchmark::kSecond);
  qinglan::bench::RatioReporter reporter(
      {
          {"Password logins in a month, kept session first vs a password login every run",
           "Kept/*:password_logins", "Today/*:password_logins", 0.2},
          {"Captchas met in a month (the member needed), kept session first vs today", "Kept/*:captchas",
           "Today/*:captchas", 0.2},
          {"Points earned in a month, kept session first vs today", "Kept/*:points", "Today/*:points"},
      },
      qinglan::bench::RatioReporter::Clock::kReal, "s");
  const int result = qinglan::bench::RunWithRatios(argc, argv, reporter);
  // The month's table, and the aims that are not ratios.
  const Month& today = g_months[false];
  const Month& kept = g_months[true];
  std::printf(
      "\n| %d accounts, %d days | password logins | captchas met | points earned | runs done | "
      "done without points |\n|---|---|---|---|---|---|\n",
      kAccounts, kDays);
  std::printf("| today (password every run) | %ld | %ld | %ld | %ld | %ld |\n", today.password_logins,
              today.captchas, today.points, today.runs_done, today.done_without_points);
  std::printf("| kept session first | %ld | %ld | %ld | %ld | %ld |\n", kept.password_logins, kept.captchas,
              kept.points, kept.runs_done, kept.done_without_points);
  const bool aims = kept.password_logins * 5 <= today.password_logins &&
                    kept.captchas * 5 <= today.captchas && kept.points == today.points &&
                    today.done_without_points == 0 && kept.done_without_points == 0 &&
                    kept.runs_done == kAccounts * kDays;
  std::printf("aims: %s\n", aims ? "met" : "MISSED");
  return result != 0 ? result : (aims ? 0 : 1);
}
