// The unattended daily run against the practice site: several saved accounts, each in a session of
// its own, sending exactly what the window's one-click run sends for the same boxes.
#include "cli/daily_run.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "account/account_store.h"
#include "account/fresh_keys.h"
#include "account/session_store.h"
#include "app/task_requests.h"
#include "cli/answer_command.h"
#include "cli/progress.h"
#include "cli/run_history.h"
#include "core/run_lock.h"
#include "core/stop_signals.h"
#include "practice-site/site.h"
#include "support/http_receiver.h"
#include "support/qt_core_app.h"
#include "support/scaled_pauses.h"
#include "text/codepage.h"

namespace qinglan::cli {
namespace {

using test_support::FreshKeys;

using practice::RecordedRequest;

QINGLAN_QT_CORE_APP_FOR_TESTS;

// Each case a first run: no session kept from the case before, so every account logs in.
void ForgetKeptSessions() {
  QFile::remove(SessionFilePath());
}

// Everything a reporter is told.
class RecordingReporter final : public Reporter {
 public:
  std::vector<std::string> lines;
  int progress_calls = 0;
  void Line(const std::string& utf8) override { lines.push_back(utf8); }
  void Progress(int, int, int) override { ++progress_calls; }
  [[nodiscard]] bool Said(std::string_view part) const {
    for (const std::string& l : lines) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

// The command a needs-you line names, with this process's settings before it.
std::string Answer(const char* account) {
  return AnswerCommand(QString::fromUtf8(account)).toStdString();
}

class DailyRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    const QByteArray h = QFile::encodeName(home_.path());
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
      saved_env_.emplace_back(name, qgetenv(name));
    }
    qputenv("HOME", h);
    qputenv("XDG_CONFIG_HOME", h + "/config");
    qputenv("XDG_DATA_HOME", h + "/data");
    qputenv("XDG_STATE_HOME", h + "/state");
    site_.AddMember("alice", "wonder", "alice", 40);
    ASSERT_TRUE(site_.Start());
    const std::string ini = (home_.path() + QStringLiteral("/site.ini")).toStdString();
    std::ofstream(ini, std::ios::binary) << site_.SettingsIni();
    settings_ = ReadSettingsFile(ini);
  }
  void TearDown() override {
    site_.Stop();
    for (const auto& [name, value] : saved_env_) qputenv(name, value);
  }

  // The account saved as a login in the window saves it.
  static void Save(const Text& account, const Text& password, bool remember) {
    ASSERT_EQ(StoreAccount(account, password, remember, FreshKeys()), SaveResult::kSaved);
  }

  int Run(const DailyRunOptions& options) {
    KeyStore keys(DefaultKeyStoreOptions());
    DailyRunEnvironment env{settings_, limits_,      pauses_, reporter_, AccountFilePath(),
                            keys,      saved_boxes_, nullptr, nullptr};
    return RunDaily(options, env);
  }

  static DailyRunOptions WithTasks(TaskChoice::Kind kind) {
    DailyRunOptions options;
    options.tasks.kind = kind;
    return options;
  }

  // The site's HTTP requests, split at each login POST: one list per account that tried.
  std::vector<std::vector<RecordedRequest>> PerLogin() const {
    std::vector<std::vector<RecordedRequest>> parts;
    for (RecordedRequest& r : site_.Requests()) {
      if (r.listener != "http") continue;
      if (r.method == "POST" && r.target.rfind("/ptlogin/login.do", 0) == 0) parts.emplace_back();
      if (!parts.empty()) parts.back().push_back(std::move(r));
    }
    return parts;
  }

  QTemporaryDir home_;
  std::vector<std::pair<const char*, QByteArray>> saved_env_;
  practice::PracticeSite site_;
  Settings settings_;
  EngineLimits limits_;
  testing::ScaledPauses pauses_{0};
  RecordingReporter reporter_;
  std::function<std::optional<std::vector<TaskBox>>(const Text&)> saved_boxes_;
};

// Each account: the login, its points refresh and visit, the sign-in, the window's one-click requests
// for the boxes (the one table the window's test checks too), the points again; the pauses likewise.
TEST_F(DailyRunTest, EveryAccountSendsTheWindowsRunInASessionOfItsOwn) {
  Save("qinglan", "practice", true);
  Save("alice", "wonder", true);
  const int qinglan_before = site_.Points("qinglan");
  const int alice_before = site_.Points("alice");
  ASSERT_EQ(Run(WithTasks(TaskChoice::Kind::kDefault)), kExitDone);

  const auto expected = testing::RequestsOf(testing::kTickedAtStart);
  const auto parts = PerLogin();
  ASSERT_EQ(parts.size(), 2u);
  const char* const names[] = {"qinglan", "alice"};
  std::vector<std::string> tokens;
  for (std::size_t a = 0; a < 2; ++a) {
    SCOPED_TRACE(names[a]);
    const auto& part = parts[a];
    ASSERT_EQ(part.size(), expected.size() + 5);
    EXPECT_EQ(part[0].HeaderCount("Cookie"), 0u) << "the login sends no cookie of anyone";
    EXPECT_EQ(part[1].method + " " + part[1].target, "GET /jifen/myProduct-scoreList");
    EXPECT_EQ(part[2].target, "/jifen/ad-go-id-249%20");
    EXPECT_EQ(part[3].target, "/plugins/sign/set-t-1454395570821");
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const RecordedRequest& r = part[4 + i];
      EXPECT_EQ(r.method, expected[i].method) << i;
      EXPECT_EQ(r.target, expected[i].target) << i;
      EXPECT_EQ(r.body, expected[i].body) << i;
    }
    EXPECT_EQ(part.back().target, "/jifen/myProduct-scoreList");
    // Every request after the login carries this account's session, and only that.
    const std::string cookie = part[1].Header("Cookie");
    EXPECT_NE(cookie.find(std::string("Puser=") + names[a] + ";"), std::string::npos) << cookie;
    const std::size_t at = cookie.find("Pauth=");
    ASSERT_NE(at, std::string::npos) << cookie;
    const std::string token = cookie.substr(at, cookie.find(';', at) - at);
    for (std::size_t i = 1; i < part.size(); ++i) {
      const std::string sent = part[i].Header("Cookie");
      EXPECT_EQ(part[i].HeaderCount("Cookie"), 1u) << part[i].target;
      EXPECT_NE(sent.find(token + ";"), std::string::npos) << part[i].target << " " << sent;
      EXPECT_EQ(sent.find("Pauth="), sent.rfind("Pauth=")) << sent;
      EXPECT_EQ(sent.find("Puser="), sent.rfind("Puser=")) << sent;
    }
    tokens.push_back(token);
  }
  EXPECT_NE(tokens[0], tokens[1]);

  std::vector<std::int64_t> pauses = testing::PausesMsOf(expected);
  const std::vector<std::int64_t> once = pauses;
  pauses.insert(pauses.end(), once.begin(), once.end());
  EXPECT_EQ(pauses_.TakeRequestedMs(), pauses);
  EXPECT_GT(site_.Points("qinglan"), qinglan_before);
  EXPECT_GT(site_.Points("alice"), alice_before);
  EXPECT_TRUE(reporter_.Said("[2/2 alice] points "));
  EXPECT_GT(reporter_.progress_calls, 0);
}

// An account the site asks a captcha of needs a person; the others still run; nothing is guessed.
TEST_F(DailyRunTest, CaptchaEndsThatAccountAndTheOthersComplete) {
  Save("alice", "wonder", true);
  Save("qinglan", "practice", true);
  site_.SetSwitch("captcha", "alice");
  const int qinglan_before = site_.Points("qinglan");
  EXPECT_EQ(Run(WithTasks(TaskChoice::Kind::kNone)), kExitNeedsYou);

  const auto parts = PerLogin();
  ASSERT_EQ(parts.size(), 2u);
  // alice: one login and nothing more (no picture: nobody is there to read it).
  ASSERT_EQ(parts[0].size(), 1u);
  EXPECT_TRUE(
      reporter_.Said("[1/2 alice] needs you: the site asks for a captcha; run `" + Answer("alice") + "`"));
  EXPECT_GT(site_.Points("qinglan"), qinglan_before);  // the sign-in
}

TEST_F(DailyRunTest, PasswordsThatCannotBeUsedNeedAPerson) {
  Save("qinglan", "wrong-password", true);
  Save("alice", "wonder", false);  // no password remembered
  // By default only accounts with a remembered password run.
  EXPECT_EQ(Run(WithTasks(TaskChoice::Kind::kNone)), kExitNeedsYou);
  ASSERT_EQ(PerLogin().size(), 1u);
  EXPECT_TRUE(reporter_.Said("[1/1 qinglan] needs you: the site refused the password (" + Utf8("密码错误") +
                             "); run `" + Answer("qinglan") + "`"));

  site_.ClearRequests();
  DailyRunOptions named = WithTasks(TaskChoice::Kind::kNone);
  named.accounts = {"alice"};
  EXPECT_EQ(Run(named), kExitNeedsYou);
  EXPECT_TRUE(PerLogin().empty());
  EXPECT_TRUE(reporter_.Said("[1/1 alice] needs you: no remembered password; run `" + Answer("alice") + "`"));

  named.accounts = {"nobody"};
  EXPECT_EQ(Run(named), kExitUsage);
}

TEST_F(DailyRunTest, AnAccountAnotherRunHoldsIsSkippedAndSaidSo) {
  Save("qinglan", "practice", true);
  Save("alice", "wonder", true);
  const auto held = AccountRunLock::TryLock(QStringLiteral("qinglan"));
  ASSERT_TRUE(held);
  // Not every account asked for was done: the exit code says one was skipped.
  EXPECT_EQ(Run(WithTasks(TaskChoice::Kind::kNone)), kExitSkipped);
  const auto parts = PerLogin();
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0][1].Header("Cookie").find("Puser=qinglan"), std::string::npos);
  EXPECT_TRUE(
      reporter_.Said("[1/2 qinglan] skipped: another run holds the account (cli_daily_run_test, pid "));
}

// The server-info check runs once when a source is set and not at all when none is; when every source
// fails, no account runs and the line names each source and what it gave.
TEST_F(DailyRunTest, TheServerInfoCheckRunsOnlyWhenASourceIsSet) {
  Save("qinglan", "practice", true);
  const std::string source1 = "http://" + site_.Address("/serverinfo/1");
  const struct {
    const char* name;
    std::array<Text, 3> sources;
    std::string serves1;  // what source 1 serves
    int exit_code;
    std::vector<std::string> asked;
    int logins;
  } cases[] = {
      {"no source set: no check", {}, "!close", kExitDone, {}, 1},
      {"source 1 set and current", {source1, "", ""}, Text("版本【0.3】"), kExitDone, {"/serverinfo/1"}, 1},
      {"every source set fails",
       settings_.server_info_sources,
       "!close",
       kExitFailed,
       {"/serverinfo/1", "/serverinfo/2", "/serverinfo/3"},
       0},
  };
  site_.SetSwitch("serverinfo2", "!404");
  site_.SetSwitch("serverinfo3", "!404");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetKeptSessions();
    site_.ClearRequests();
    reporter_.lines.clear();
    site_.SetSwitch("serverinfo1", c.serves1);
    settings_.server_info_sources = c.sources;
    EXPECT_EQ(Run(WithTasks(TaskChoice::Kind::kNone)), c.exit_code);
    std::vector<std::string> asked;
    for (const RecordedRequest& r : site_.Requests()) {
      if (r.target.rfind("/serverinfo/", 0) == 0) asked.push_back(r.target);
    }
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(PerLogin().size(), static_cast<std::size_t>(c.logins));
  }
  // In the command line's words, not the window's message box text.
  EXPECT_TRUE(
      reporter_.Said("qinglan-cli: no server-info source gave a usable text, so no account was run; "
                     "check the network and the settings ServerInfoSource1 to 3, then run again"));
  EXPECT_TRUE(reporter_.Said("qinglan-cli: no server-info text from ServerInfoSource1 " + source1 +
                             ": no reply; ServerInfoSource2 http://" + site_.Address("/serverinfo/2") +
                             ": no reply; ServerInfoSource3 http://" + site_.Address("/serverinfo/3") +
                             ": no reply"))
      << reporter_.lines.back();
}

// A host written with its scheme (in any letter case) is used as written: the same requests reach the
// site as with the bare host, the points refresh included.
TEST_F(DailyRunTest, HostsWrittenWithTheirSchemeAreUsedAsWritten) {
  const std::vector<TaskBox> boxes{TaskBox::b1};
  std::vector<std::vector<std::string>> sent;
  for (const char* scheme : {"", "http://", "HTTP://"}) {
    SCOPED_TRACE(scheme);
    Settings settings = settings_;
    for (Text* host :
         {&settings.community_host, &settings.login_host, &settings.mall_host, &settings.portal_host}) {
      *host = scheme + *host;
    }
    KeyStore keys(DefaultKeyStoreOptions());
    DailyRunEnvironment env{settings, limits_, pauses_, reporter_, AccountFilePath(),
                            keys,     {},      nullptr, nullptr};
    site_.ClearRequests();
    const int points = site_.Points("qinglan");
    const UnattendedResult run = RunAccount({"qinglan", "practice", false, boxes}, "[qinglan]", env);
    EXPECT_EQ(run.end.outcome, Outcome::kDone) << run.end.detail.toStdString();
    EXPECT_EQ(run.end.points_before, std::optional<qint64>(points)) << "the points refresh after the login";
    EXPECT_EQ(run.end.points_after, std::optional<qint64>(site_.Points("qinglan")));
    std::vector<std::string> targets;
    for (const RecordedRequest& r : site_.Requests()) targets.push_back(r.method + " " + r.target);
    sent.push_back(targets);
  }
  EXPECT_EQ(sent[1], sent[0]);
  EXPECT_EQ(sent[2], sent[0]);
}

TEST_F(DailyRunTest, DryRunPrintsThePlanAndSendsNothing) {
  Save("qinglan", "practice", true);
  saved_boxes_ = [](const Text& account) -> std::optional<std::vector<TaskBox>> {
    if (account == "qinglan") return std::vector<TaskBox>{TaskBox::b1, TaskBox::c6};
    return std::nullopt;
  };
  DailyRunOptions options;
  options.dry_run = true;
  EXPECT_EQ(Run(options), kExitDone);
  EXPECT_TRUE(site_.Requests().empty());
  EXPECT_TRUE(pauses_.TakeRequestedMs().empty());
  const auto rows = testing::RequestsOf({"任务b1", "任务c6"});
  int pause = 0;
  for (const auto& row : rows) pause += row.pause_s;
  EXPECT_TRUE(reporter_.Said("qinglan: b1 " + Utf8("查看话题"))) << reporter_.lines.front();
  EXPECT_TRUE(reporter_.Said(std::to_string(rows.size() + 5) + " requests")) << reporter_.lines.front();
  ASSERT_LT(pause, 60);
  EXPECT_TRUE(reporter_.Said(", " + std::to_string(pause) + "s of pauses")) << reporter_.lines.front();
}

// A site that stops answering, or answers as to a visitor: the account fails with the run service's
// reason, points that could not be read stay unknown (never 0), and after three unanswered requests in
// a row the account's run spends no more requests or pauses on it.
TEST_F(DailyRunTest, AMisbehavingSiteFailsTheAccountAndTheRecordSaysWhy) {
  Save("qinglan", "practice", true);
  const std::string silent = "the site stopped answering";
  const struct {
    const char* name;
    const char* switch_name;
    const char* value;
    TaskChoice::Kind tasks;
    std::string why;
    RunReason reason;
    bool points_before_read;
    bool points_after_read;
    bool signed_in;
    std::size_t requests;  // after the login
    std::size_t pauses;
  } cases[] = {
      {"silent after the login", "silent_after", "0", TaskChoice::Kind::kDefault, silent,
       RunReason::kSiteSilent, false, false, false, 3, 0},
      // The points, the visit, the sign-in and two steps answered; three steps not, and no pause after them.
      {"silent in the middle of the tasks", "silent_after", "5", TaskChoice::Kind::kDefault, silent,
       RunReason::kSiteSilent, true, false, true, 8, 4},
      {"the sign-in answered 请先登录", "signin", "logged_out", TaskChoice::Kind::kNone,
       "the site answered as to someone not logged in", RunReason::kNotLoggedIn, true, true, false, 4, 0},
      // The site's "come back later" on the sign-in: not signed in, and not done.
      {"the sign-in answered with the site's warning", "warning", "always", TaskChoice::Kind::kNone,
       "the site is busy (" + Utf8("操作过于频繁，请稍后再试") + "); try again later", RunReason::kSiteBusy,
       true, true, false, 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir data;
    RunService service(data.filePath(QStringLiteral("history.sqlite")), FrontEnd::kCli);
    KeyStore keys(DefaultKeyStoreOptions());
    DailyRunEnvironment env{settings_, limits_, pauses_, reporter_, AccountFilePath(),
                            keys,      {},      nullptr, nullptr};
    RecordInto(service, env);
    ForgetKeptSessions();
    site_.ClearRequests();
    pauses_.TakeRequestedMs();
    reporter_.lines.clear();
    site_.SetSwitch(c.switch_name, c.value);
    const int points = site_.Points("qinglan");
    EXPECT_EQ(RunDaily(WithTasks(c.tasks), env), kExitFailed);
    site_.SetSwitch(c.switch_name, "");

    const auto parts = PerLogin();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].size(), 1 + c.requests);
    EXPECT_EQ(pauses_.TakeRequestedMs().size(), c.pauses);
    EXPECT_TRUE(reporter_.Said("[1/1 qinglan] failed: " + c.why)) << reporter_.lines.back();
    const std::vector<RunRecord> runs = service.History()->Runs(std::nullopt, {});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].outcome, Outcome::kFailed);
    EXPECT_EQ(runs[0].reason, c.reason);
    EXPECT_EQ(runs[0].points_before, c.points_before_read ? std::optional<qint64>(points) : std::nullopt);
    EXPECT_EQ(runs[0].points_after,
              c.points_after_read ? std::optional<qint64>(site_.Points("qinglan")) : std::nullopt);
    EXPECT_EQ(runs[0].signed_in, c.signed_in);
    EXPECT_GE(site_.Points("qinglan"), points);
  }
}

// --- Kept sessions ---------------------------------------------------------------------------------

// The member at the terminal as a test plays them: the picture's code read off the site's switch.
class CodeReader final : public CaptchaAnswerer {
 public:
  explicit CodeReader(const practice::PracticeSite& site) : site_(site) {}
  std::optional<SecureBuffer> Answer(const Text&, const Bytes& picture, int, int) override {
    ++asked;
    EXPECT_FALSE(picture.empty());
    return SecureBuffer::Copy(site_.Switch("captcha_code"));
  }
  int asked = 0;

 private:
  const practice::PracticeSite& site_;
};

// The login form posts the site received since it was last cleared.
std::size_t LoginPosts(const practice::PracticeSite& site) {
  std::size_t n = 0;
  for (const RecordedRequest& r : site.Requests()) n += r.target.starts_with("/ptlogin/login.do") ? 1 : 0;
  return n;
}

// Day after day: while the site knows the session no login is sent at all; once it has expired the
// run falls back to the password and still ends done; nothing of a session is readable anywhere.
TEST_F(DailyRunTest, AKeptSessionSparesTheLoginUntilItExpires) {
  Save("qinglan", "practice", true);
  site_.SetSwitch("session_days", "7");
  RunService service(home_.filePath(QStringLiteral("history.sqlite")), FrontEnd::kCli);
  KeyStore keys(DefaultKeyStoreOptions());
  DailyRunEnvironment env{settings_, limits_, pauses_, reporter_, AccountFilePath(),
                          keys,      {},      nullptr, nullptr};
  RecordInto(service, env);
  const struct {
    const char* day;
    bool logs_in;
  } days[] = {{"2024-05-01", true},
              {"2024-05-02", false},
              {"2024-05-07", false},
              {"2024-05-08", true},
              {"2024-05-09", false}};
  std::vector<std::string> tokens;
  for (const auto& d : days) {
    SCOPED_TRACE(d.day);
    site_.SetSwitch("day", d.day);
    site_.ClearRequests();
    const int before = site_.Points("qinglan");
    notify::RunSummary summary;
    ASSERT_EQ(RunDaily(WithTasks(TaskChoice::Kind::kNone), env, &summary), kExitDone);
    EXPECT_EQ(LoginPosts(site_), d.logs_in ? 1u : 0u);
    EXPECT_EQ(site_.Points("qinglan"), before + 1) << "signed in for the day";
    ASSERT_EQ(summary.accounts.size(), 1u);
    EXPECT_EQ(summary.accounts[0].points_gained, 1);
    std::vector<RecordedRequest> sent = site_.Requests();
    std::erase_if(sent, [](const RecordedRequest& r) { return r.target.starts_with("/serverinfo/"); });
    ASSERT_FALSE(sent.empty());
    if (!d.logs_in) {
      // The question asked first is the points page, with the session kept the day before.
      EXPECT_EQ(sent[0].target, "/jifen/myProduct-scoreList");
      EXPECT_NE(sent[0].Header("Cookie").find("Pauth=" + tokens.back()), std::string::npos);
    }
    for (const RecordedRequest& r : sent) {
      const std::string cookie = r.Header("Cookie");
      if (const std::size_t at = cookie.find("Pauth="); at != std::string::npos)
        tokens.push_back(cookie.substr(at + 6, 32));
    }
    EXPECT_TRUE(reporter_.Said("[1/1 qinglan] log in" + Utf8(" … ") +
                               (d.logs_in ? "logged in (points " : "the kept session holds (points ") +
                               std::to_string(before) + ")"))
        << reporter_.lines.front();
    reporter_.lines.clear();
  }
  EXPECT_FALSE(KeptSession("qinglan", FreshKeys()).empty());
  // Never in the clear: not in any file of the home (account file, sessions, history), not in a line.
  ASSERT_FALSE(tokens.empty());
  std::string everything;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.path().toStdString())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    everything.append(std::istreambuf_iterator<char>(in), {});
  }
  for (const std::string& l : reporter_.lines) everything += l;
  for (const std::string& token : tokens) EXPECT_EQ(everything.find(token), std::string::npos) << token;
}

// A captcha met on the way is answered by the member at hand and the run goes on; the session that
// login leaves is kept, so the next day needs no login at all. Without anyone at hand it needs you.
TEST_F(DailyRunTest, ACaptchaIsAnsweredByTheMemberAtHandAndTheSessionKept) {
  Save("qinglan", "practice", true);
  site_.SetSwitch("captcha", "qinglan");
  site_.SetSwitch("captcha_code", "4321");
  KeyStore keys(DefaultKeyStoreOptions());
  DailyRunEnvironment env{settings_, limits_, pauses_, reporter_, AccountFilePath(),
                          keys,      {},      nullptr, nullptr};
  EXPECT_EQ(RunDaily(WithTasks(TaskChoice::Kind::kNone), env), kExitNeedsYou);
  EXPECT_TRUE(reporter_.Said("needs you: the site asks for a captcha; run `"));
  EXPECT_TRUE(reporter_.Said("qinglan-cli login qinglan`"));
  EXPECT_TRUE(KeptSession("qinglan", FreshKeys()).empty());

  CodeReader member(site_);
  env.captcha = &member;
  site_.ClearRequests();
  EXPECT_EQ(RunDaily(WithTasks(TaskChoice::Kind::kNone), env), kExitDone);
  EXPECT_EQ(member.asked, 1);
  EXPECT_EQ(LoginPosts(site_), 2u);  // the normal login, then the captcha login

  site_.SetSwitch("day", "2024-05-02");
  site_.ClearRequests();
  EXPECT_EQ(RunDaily(WithTasks(TaskChoice::Kind::kNone), env), kExitDone);
  EXPECT_EQ(LoginPosts(site_), 0u);
  EXPECT_EQ(member.asked, 1);
}

// A session is only ever sent for its own account: each account asks with its own; a session the site
// does not know is forgotten and the password used.
TEST_F(DailyRunTest, EachAccountSendsOnlyItsOwnSession) {
  Save("qinglan", "practice", true);
  Save("alice", "wonder", true);
  KeyStore keys(DefaultKeyStoreOptions());
  DailyRunEnvironment env{settings_, limits_, pauses_, reporter_, AccountFilePath(),
                          keys,      {},      nullptr, nullptr};
  ASSERT_EQ(RunDaily(WithTasks(TaskChoice::Kind::kNone), env), kExitDone);
  const Text qinglan = KeptSession("qinglan", FreshKeys());
  const Text alice = KeptSession("alice", FreshKeys());
  ASSERT_FALSE(qinglan.empty());
  ASSERT_FALSE(alice.empty());
  EXPECT_NE(qinglan, alice);

  site_.ClearRequests();
  site_.SetSwitch("day", "2024-05-02");
  ASSERT_EQ(RunDaily(WithTasks(TaskChoice::Kind::kNone), env), kExitDone);
  const auto token = [](const Text& cookies) { return TextBetween(cookies + ";", "Pauth=", ";"); };
  std::vector<std::string> sent_with;
  for (const RecordedRequest& r : site_.Requests()) {
    if (!r.target.starts_with("/serverinfo/")) sent_with.push_back(r.Header("Cookie"));
  }
  ASSERT_FALSE(sent_with.empty());
  // In the file's order: qinglan's requests carry qinglan's token alone, then alice's hers.
  std::size_t switched = 0;
  while (switched < sent_with.size() && sent_with[switched].find(token(qinglan)) != std::string::npos)
    ++switched;
  ASSERT_GT(switched, 0u);
  for (std::size_t i = switched; i < sent_with.size(); ++i) {
    EXPECT_EQ(sent_with[i].find(token(qinglan)), std::string::npos) << i;
    EXPECT_NE(sent_with[i].find(token(alice)), std::string::npos) << i;
  }

  ASSERT_EQ(KeepSession("qinglan", "Pauth=unknown", FreshKeys()), KeepResult::kKept);
  site_.ClearRequests();
  site_.SetSwitch("day", "2024-05-03");
  ASSERT_EQ(RunDaily(WithTasks(TaskChoice::Kind::kNone), env), kExitDone);
  EXPECT_EQ(LoginPosts(site_), 1u) << "the unknown session falls back to qinglan's password";
  EXPECT_NE(KeptSession("qinglan", FreshKeys()), "Pauth=unknown");
}

// The site's warning ("操作过于频繁，请稍后再试") stops that account for the day, failed with the
// site-busy reason, before any task; the other accounts go on. Busy at the first task step, likewise.
TEST_F(DailyRunTest, AWarningStopsThatAccountForTheDayAndTheOthersGoOn) {
  Save("qinglan", "practice", true);
  Save("alice", "wonder", true);
  site_.SetSwitch("warning", "qinglan");
  KeyStore keys(DefaultKeyStoreOptions());
  DailyRunEnvironment env{settings_, limits_, pauses_, reporter_, AccountFilePath(),
                          keys,      {},      nullptr, nullptr};
  pauses_.TakeRequestedMs();
  notify::RunSummary summary;
  EXPECT_EQ(RunDaily(WithTasks(TaskChoice::Kind::kDefault), env, &summary), kExitFailed);
  const auto parts = PerLogin();
  ASSERT_EQ(parts.size(), 2u);
  // The login, its points and visit, the sign-in; after the warning no task, only the points read.
  ASSERT_EQ(parts[0].size(), 5u);
  EXPECT_EQ(parts[0][3].target, "/plugins/sign/set-t-1454395570821");
  EXPECT_EQ(parts[0][4].target, "/jifen/myProduct-scoreList");
  EXPECT_TRUE(reporter_.Said("[1/2 qinglan] failed: the site is busy (" + Utf8("操作过于频繁，请稍后再试") +
                             "); try again later"))
      << reporter_.lines.back();
  ASSERT_EQ(summary.accounts.size(), 2u);
  EXPECT_EQ(summary.accounts[0].state, Outcome::kFailed);
  EXPECT_EQ(summary.accounts[1].state, Outcome::kDone);
  EXPECT_GT(parts[1].size(), 5u) << "alice's tasks ran";
}

// Between two accounts of a run, a gap drawn anew each time (none before the first); AccountGaps
// draws from half the setting to all of it, and 0 switches it off.
TEST_F(DailyRunTest, AGapBetweenAccounts) {
  Save("qinglan", "practice", true);
  Save("alice", "wonder", true);
  KeyStore keys(DefaultKeyStoreOptions());
  DailyRunEnvironment env{settings_, limits_, pauses_, reporter_, AccountFilePath(),
                          keys,      {},      nullptr, nullptr};
  int drawn = 0;
  env.account_gap = [&] {
    ++drawn;
    return 25;
  };
  pauses_.TakeRequestedMs();
  ASSERT_EQ(RunDaily(WithTasks(TaskChoice::Kind::kNone), env), kExitDone);
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(pauses_.TakeRequestedMs(), std::vector<std::int64_t>{25000});

  EXPECT_FALSE(AccountGaps(0));
  const std::function<int()> gaps = AccountGaps(40);
  ASSERT_TRUE(gaps);
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    const int gap = gaps();
    EXPECT_GE(gap, 20);
    EXPECT_LE(gap, 40);
    seen.insert(gap);
  }
  EXPECT_GT(seen.size(), 5u);
}

// The bound of the whole run ends the account in progress as failed, whether it waits in a pause or on
// a site that trickles its reply, starts no other account, and says so.
TEST_F(DailyRunTest, TheRunBoundEndsTheAccountInProgressAndStartsNoOther) {
  Save("qinglan", "practice", true);
  Save("alice", "wonder", true);
  const struct {
    const char* name;
    const char* trickle_after;  // community replies answered before the site trickles; "": never
  } cases[] = {
      {"in a pause", ""},
      // The points, the visit and the sign-in answered; the first task step trickles.
      {"in a request that trickles", "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir data;
    RunService service(data.filePath(QStringLiteral("history.sqlite")), FrontEnd::kCli);
    // The engine's own limits are far off: only the bound can end the trickle in time.
    EngineLimits limits;
    limits.total_time = std::chrono::minutes(5);
    limits.stall_time = std::chrono::minutes(5);
    RunBound bound(std::chrono::seconds(1));
    BoundPauses pauses(bound);  // real pauses, as the command line's
    KeyStore keys(DefaultKeyStoreOptions());
    DailyRunEnvironment env{settings_, limits, pauses,  reporter_, AccountFilePath(),
                            keys,      {},     nullptr, &bound};
    RecordInto(service, env);
    ForgetKeptSessions();
    site_.ClearRequests();
    reporter_.lines.clear();
    site_.SetSwitch("trickle_after", c.trickle_after);
    notify::RunSummary summary;
    EXPECT_EQ(RunDaily(WithTasks(TaskChoice::Kind::kDefault), env, &summary), kExitFailed);
    site_.SetSwitch("trickle_after", "");

    // The notice tells both: the one the bound ended, the one it never started.
    EXPECT_EQ(
        notify::ComposeNotice(summary).text,
        QStringLiteral("qinglan: failed: the run bound was reached\n"
                       "alice: failed: not started: the run ended before its turn (its bound, or a signal)"));
    EXPECT_TRUE(bound.Reached());
    EXPECT_TRUE(reporter_.Said("[1/2 qinglan] failed: the run bound was reached"));
    EXPECT_TRUE(reporter_.Said(
        "[2/2 alice] failed: not started: the run ended before its turn (its bound, or a signal)"));
    EXPECT_TRUE(reporter_.Said("was reached; 1 account not started")) << reporter_.lines.back();
    EXPECT_EQ(PerLogin().size(), 1u) << "alice was never logged in";
    const std::vector<RunRecord> runs = service.History()->Runs(std::nullopt, {});
    // Every account of the run has its row, the one never reached too.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].account, QStringLiteral("qinglan"));
    EXPECT_EQ(runs[1].outcome, Outcome::kFailed);
    EXPECT_EQ(runs[1].reason, RunReason::kRunBound);
    EXPECT_EQ(runs[0].account, QStringLiteral("alice"));
    EXPECT_EQ(runs[0].outcome, Outcome::kFailed);
    EXPECT_EQ(runs[0].reason, RunReason::kNotStarted);
  }
}

// A run leaves a row per account and one per task step, with no password or cookie in any of them;
// --tasks saved takes the boxes the window saved for the account.
TEST_F(DailyRunTest, TheRunIsRecordedInTheHistory) {
  Save("qinglan", "practice", true);
  Save("alice", "wonder", true);
  site_.SetSwitch("captcha", "alice");
  RunService service(HistoryFilePath(), FrontEnd::kCli);
  HistoryDb* history = service.History();
  ASSERT_TRUE(history);
  ASSERT_TRUE(history->SaveTaskBoxes(QStringLiteral("qinglan"), {QStringLiteral("b1")}));
  KeyStore keys(DefaultKeyStoreOptions());
  DailyRunEnvironment env{settings_, limits_, pauses_, reporter_, AccountFilePath(),
                          keys,      {},      nullptr, nullptr};
  RecordInto(service, env);
  EXPECT_EQ(RunDaily(WithTasks(TaskChoice::Kind::kSaved), env), kExitNeedsYou);

  const auto expected = testing::RequestsOf({"任务b1"});
  const std::vector<RunRecord> runs = history->Runs(std::nullopt, {});
  ASSERT_EQ(runs.size(), 2u);
  const RunRecord& alice = runs[0];  // newest first
  const RunRecord& qinglan = runs[1];
  EXPECT_EQ(qinglan.account, QStringLiteral("qinglan"));
  EXPECT_EQ(qinglan.front_end, FrontEnd::kCli);
  EXPECT_EQ(qinglan.outcome, Outcome::kDone);
  EXPECT_EQ(qinglan.points_before, std::optional<qint64>(100));
  EXPECT_EQ(qinglan.points_after, std::optional<qint64>(site_.Points("qinglan")));
  EXPECT_FALSE(qinglan.sign_in_reply.isEmpty());
  EXPECT_TRUE(qinglan.end.isValid());
  const std::vector<StepRecord> steps = history->Steps(qinglan.id);
  ASSERT_EQ(steps.size(), expected.size());
  for (const StepRecord& step : steps) EXPECT_EQ(step.task, QString::fromStdString(Utf8("查看话题")));
  EXPECT_EQ(alice.outcome, Outcome::kNeedsYou);
  EXPECT_EQ(alice.reason, RunReason::kCaptchaAsked);
  EXPECT_TRUE(history->Steps(alice.id).empty());
  // Nothing secret in any text the history holds.
  for (const RunRecord& run : runs) {
    for (const QString& text : {run.detail, run.sign_in_reply}) {
      EXPECT_FALSE(text.contains(QStringLiteral("practice")) || text.contains(QStringLiteral("wonder")) ||
                   text.contains(QStringLiteral("Pauth")))
          << text.toStdString();
    }
  }
}

// The run tells its notice how each account ended: done with the points it gained, needs you, failed;
// and why no account ran when none did.
TEST_F(DailyRunTest, TheSummaryTellsHowEachAccountEnded) {
  Save("qinglan", "practice", true);
  Save("alice", "wonder", true);
  site_.SetSwitch("captcha", "alice");
  const int before = site_.Points("qinglan");
  KeyStore keys(DefaultKeyStoreOptions());
  DailyRunEnvironment env{settings_, limits_, pauses_, reporter_, AccountFilePath(), keys, {}, nullptr};
  notify::RunSummary summary;
  EXPECT_EQ(RunDaily(WithTasks(TaskChoice::Kind::kNone), env, &summary), kExitNeedsYou);
  EXPECT_EQ(summary.exit_code, kExitNeedsYou);
  EXPECT_TRUE(summary.problem.isEmpty());
  ASSERT_EQ(summary.accounts.size(), 2u);
  EXPECT_EQ(summary.accounts[0].account, QStringLiteral("qinglan"));
  EXPECT_EQ(summary.accounts[0].state, Outcome::kDone);
  EXPECT_EQ(summary.accounts[0].points_gained, std::optional<qint64>(site_.Points("qinglan") - before));
  EXPECT_EQ(summary.accounts[1].account, QStringLiteral("alice"));
  EXPECT_EQ(summary.accounts[1].state, Outcome::kNeedsYou);
  EXPECT_EQ(summary.accounts[1].points_gained, std::nullopt);
  EXPECT_TRUE(summary.accounts[1].reason.startsWith(u"the site asks for a captcha"))
      << summary.accounts[1].reason.toStdString();
  EXPECT_EQ(summary.accounts[1].command, AnswerCommand(u"alice"));
  EXPECT_EQ(notify::ComposeNotice(summary).title, QStringLiteral("Qinglan: 1 done, 1 needs you"));

  // No account with a remembered password: nothing ran, and the notice says why.
  const QString file = AccountFilePath();
  ASSERT_TRUE(QFile::remove(file));
  Save("bob", "secret", false);
  notify::RunSummary none;
  EXPECT_EQ(RunDaily(WithTasks(TaskChoice::Kind::kNone), env, &none), kExitNeedsYou);
  EXPECT_TRUE(none.accounts.empty());
  EXPECT_TRUE(none.problem_needs_you);
  EXPECT_TRUE(none.problem.startsWith(u"no saved account has a remembered password"))
      << none.problem.toStdString();
  EXPECT_EQ(notify::ComposeNotice(none).title, QStringLiteral("Qinglan: needs you"));
}

TEST(Wording, CountsReadAsEnglishDoes) {
  const struct {
    long long count;
    Noun noun;
    const char* said;
  } cases[] = {{0, Noun::kStep, "0 steps"},
               {1, Noun::kStep, "1 step"},
               {2, Noun::kAccount, "2 accounts"},
               {1, Noun::kDay, "1 day"},
               {1, Noun::kMinute, "1 minute"}};
  for (const auto& c : cases) EXPECT_EQ(Amount(c.count, c.noun), c.said);
}

TEST(TaskChoice, NamesReadAsTheirBoxes) {
  const struct {
    const char* text;
    bool ok;
    std::vector<TaskBox> boxes;  // for a list, and for "default" / "all" / "none" the boxes they tick
  } cases[] = {
      {"a1,b2", true, {TaskBox::a1, TaskBox::b2}},
      {"c6,a10,c6", true, {TaskBox::a10, TaskBox::c6}},  // in run order, once
      {"none", true, {}},
      {"a11", false, {}},
      {"a1,", false, {}},
      {"", false, {}},
      {"A1", false, {}},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto choice = ParseTaskChoice(c.text, &error);
    ASSERT_EQ(choice.has_value(), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(ChosenBoxes(*choice, std::nullopt), c.boxes) << c.text;
  }
  std::string error;
  const auto saved = ParseTaskChoice("saved", &error);
  ASSERT_TRUE(saved);
  const auto by_default = ChosenBoxes(*ParseTaskChoice("default", &error), std::nullopt);
  EXPECT_EQ(ChosenBoxes(*saved, std::nullopt), by_default);
  EXPECT_EQ(by_default.size(), testing::kTickedAtStart.size());
  EXPECT_EQ(ChosenBoxes(*saved, std::vector<TaskBox>{TaskBox::c1}), std::vector<TaskBox>{TaskBox::c1});
  EXPECT_EQ(ChosenBoxes(*ParseTaskChoice("all", &error), std::nullopt).size(), std::size(testing::kAllBoxes));
}

// --- The program ------------------------------------------------------------------------------------

struct Finished {
  int code = -1;
  std::string out;
  std::string err;
};

// The locale the program is started under: only LANG, so the member's language is the one it names.
void UseLocale(QProcessEnvironment& env, const QString& lang) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LANGUAGE"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("LANG"), lang);
}

Finished RunCli(const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  UseLocale(env, QStringLiteral("C.UTF-8"));
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(QINGLAN_CLI), arguments);
  process.waitForFinished(60000);
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

TEST(Program, HelpVersionAndUsageErrors) {
  Finished f = RunCli({QStringLiteral("--version")});
  EXPECT_EQ(f.code, 0);
  EXPECT_EQ(f.out, "qinglan-cli 1.3.0.0\n");
  for (const char* command : {"run", "login", "accounts", "status", "history", "schedule", "notify"}) {
    f = RunCli({QString::fromLatin1(command), QStringLiteral("--help")});
    EXPECT_EQ(f.code, 0) << command;
    EXPECT_NE(f.out.find("Exit codes:"), std::string::npos) << command << f.out;
    f = RunCli({QString::fromLatin1(command), QStringLiteral("--version")});
    EXPECT_EQ(f.out, "qinglan-cli 1.3.0.0\n") << command;
  }
  const QStringList usage_errors[] = {
      {QStringLiteral("fly")},
      {},
      {QStringLiteral("run"), QStringLiteral("--tasks"), QStringLiteral("z9")},
      {QStringLiteral("run"), QStringLiteral("--bogus")},
      {QStringLiteral("run"), QStringLiteral("--max-minutes"), QStringLiteral("0")},
      {QStringLiteral("run"), QStringLiteral("--max-minutes"), QStringLiteral("2h")},
      {QStringLiteral("schedule"), QStringLiteral("enable"), QStringLiteral("--at"), QStringLiteral("25:00")},
      {QStringLiteral("history"), QStringLiteral("--days"), QStringLiteral("x")},
  };
  for (const QStringList& args : usage_errors) {
    EXPECT_EQ(RunCli(args).code, kExitUsage) << args.join(u' ').toStdString();
  }
}

// status: today for each saved account in the account file's order, then for any other account that
// ran today; the latest run's failure and why. --json says the same, unknown points as null.
TEST_F(DailyRunTest, StatusListsSavedAccountsFirstAndSaysWhyARunFailed) {
  Save("zoe", "zoepw", true);
  Save("alice", "wonder", false);
  {
    HistoryOpening said;
    std::optional<HistoryDb> history = HistoryDb::Open(HistoryFilePath(), &said);
    ASSERT_TRUE(history.has_value()) << said.error.toStdString();
    RunWriter alice(&*history, QStringLiteral("alice"), FrontEnd::kWindow);
    alice.Step(QStringLiteral(u"查看话题"), QStringLiteral(u"接受任务成功"), false);
    alice.Step(QStringLiteral(u"查看话题"), QStringLiteral(u"领取成功"), true);
    RunEnd signed_in{Outcome::kDone, {}, 40, 42, QStringLiteral(u"签到成功")};
    signed_in.signed_in = true;
    ASSERT_TRUE(alice.End(signed_in).written);
    // A detail with a quote, a line break and a control character, as a site might send.
    RunWriter zoe(&*history, QStringLiteral("zoe"), FrontEnd::kCli);
    ASSERT_TRUE(zoe.End({Outcome::kFailed, QStringLiteral(u"网络错误：\"连接\"被拒绝\n\x01")}).written);
    RunWriter bob(&*history, QStringLiteral("bob"), FrontEnd::kCli);
    ASSERT_TRUE(bob.End({Outcome::kInterrupted, QStringLiteral("the window was closed")}).written);
    // carol: a name whose login was refused days ago, not saved.
    const QDateTime days_ago = QDateTime::currentDateTime().addDays(-3);
    RunWriter carol(&*history, QStringLiteral("carol"), FrontEnd::kWindow, days_ago);
    ASSERT_TRUE(
        carol.End({Outcome::kNeedsYou, QStringLiteral("wrong password"), {}, {}, {}, days_ago}).written);
  }

  Finished f = RunCli({QStringLiteral("status")});
  ASSERT_EQ(f.code, kExitDone) << f.err;
  const QString out = QString::fromUtf8(f.out);
  const qsizetype zoe = out.indexOf(QStringLiteral("zoe\tnot signed in\ttasks 0\tpoints ?\tfailed: ") +
                                    QStringLiteral(u"网络错误"));
  const qsizetype alice = out.indexOf(QStringLiteral("\nalice\tsigned in\ttasks 1\tpoints 42 (+2 today)\n"));
  const qsizetype bob = out.indexOf(
      QStringLiteral("\nbob\tnot signed in\ttasks 0\tpoints ?\tinterrupted: the window was closed\n"));
  EXPECT_TRUE(zoe == 0 && zoe < alice && alice < bob) << f.out;
  EXPECT_FALSE(out.contains(QStringLiteral("carol"))) << f.out;

  f = RunCli({QStringLiteral("status"), QStringLiteral("--json")});
  ASSERT_EQ(f.code, kExitDone) << f.err;
  // Every control character escaped: the only raw ones are the layout's line breaks.
  EXPECT_EQ(f.out.find('\x01'), std::string::npos);
  EXPECT_NE(f.out.find("\\u0001"), std::string::npos) << f.out;
  QJsonParseError error{};
  const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(f.out), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << f.out;
  ASSERT_TRUE(json.isArray()) << f.out;
  const QJsonArray days = json.array();
  ASSERT_EQ(days.size(), 3) << f.out;
  const QJsonObject z = days[0].toObject();
  const QJsonObject a = days[1].toObject();
  const QJsonObject b = days[2].toObject();
  EXPECT_EQ(z[QStringLiteral("account")].toString(), QStringLiteral("zoe"));
  EXPECT_EQ(z[QStringLiteral("signed_in")], QJsonValue(false));
  EXPECT_EQ(z[QStringLiteral("tasks_claimed")], QJsonValue(0));
  EXPECT_TRUE(z[QStringLiteral("points")].isNull()) << "unknown, never 0";
  EXPECT_TRUE(z[QStringLiteral("gain")].isNull());
  EXPECT_EQ(z[QStringLiteral("last_outcome")].toString(), QStringLiteral("failed"));
  EXPECT_EQ(z[QStringLiteral("detail")].toString(), QStringLiteral(u"网络错误：\"连接\"被拒绝\n\x01"));
  EXPECT_EQ(a[QStringLiteral("account")].toString(), QStringLiteral("alice"));
  EXPECT_EQ(a[QStringLiteral("signed_in")], QJsonValue(true));
  EXPECT_EQ(a[QStringLiteral("tasks_claimed")], QJsonValue(1));
  EXPECT_EQ(a[QStringLiteral("points")], QJsonValue(42));
  EXPECT_EQ(a[QStringLiteral("gain")], QJsonValue(2));
  EXPECT_EQ(a[QStringLiteral("last_outcome")].toString(), QStringLiteral("done"));
  EXPECT_EQ(b[QStringLiteral("account")].toString(), QStringLiteral("bob"));
  EXPECT_EQ(b[QStringLiteral("last_outcome")].toString(), QStringLiteral("interrupted"));
  EXPECT_EQ(b[QStringLiteral("detail")].toString(), QStringLiteral("the window was closed"));
}

// The settings a run used go before the command that answers it, unless they are the defaults.
TEST(AnswerCommand, CarriesTheSettingsThatAreNotTheDefaults) {
  const struct {
    std::vector<std::pair<const char*, const char*>> env;
    const char* prefix;
  } cases[] = {
      {{{"HOME", "/home/me"}}, ""},
      {{{"HOME", "/home/me"},
        {"XDG_CONFIG_HOME", "/home/me/.config"},
        {"XDG_DATA_HOME", "/home/me/.local/share/"},
        {"QINGLAN_SETTINGS", "/home/me/.config/qinglan/settings.ini"}},
       ""},
      {{{"HOME", "/home/me"}, {"QINGLAN_SETTINGS", "test.ini"}}, "QINGLAN_SETTINGS=/work/test.ini "},
      {{{"HOME", "/home/me"}, {"QINGLAN_SETTINGS", "/home/me/my site's.ini"}},
       "QINGLAN_SETTINGS='/home/me/my site'\\''s.ini' "},
      // The default file of another configuration folder: the folder alone says it.
      {{{"HOME", "/home/me"}, {"XDG_CONFIG_HOME", "/cfg"}, {"QINGLAN_SETTINGS", "/cfg/qinglan/settings.ini"}},
       "XDG_CONFIG_HOME=/cfg "},
      // A relative folder is ignored by the run, and so here.
      {{{"HOME", "/home/me"}, {"XDG_DATA_HOME", "data"}, {"XDG_STATE_HOME", "/srv/state"}},
       "XDG_STATE_HOME=/srv/state "},
      {{{"XDG_DATA_HOME", "/srv/data"}}, "XDG_DATA_HOME=/srv/data "},
  };
  for (const auto& c : cases) {
    QProcessEnvironment env;
    for (const auto& [name, value] : c.env) env.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    EXPECT_EQ(SettingsPrefix(env, QStringLiteral("/work")).toStdString(), c.prefix)
        << env.toStringList().join(u' ').toStdString();
  }
}

// The bar under a run's lines: the time left while steps remain, and no time left after the last.
TEST(Program, ProgressBarEndsDone) {
  const struct {
    int step, steps, pause_left;
    const char* bar;
  } cases[] = {
      {0, 3, 65, "[..............................] 0/3, 1m05s left"},
      {1, 3, 9, "[##########....................] 1/3, 9s left"},
      {2, 3, 0, "[####################..........] 2/3, 0s left"},
      {3, 3, 3, "[##############################] 3/3, done"},
      {1, 1, 0, "[##############################] 1/1, done"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgressBar(c.step, c.steps, c.pause_left), c.bar);
}

// Every subcommand refuses what it does not take, before it does anything.
TEST(Program, EverySubcommandRefusesExtraArguments) {
  const QStringList cases[] = {
      {QStringLiteral("run"), QStringLiteral("extra")},
      {QStringLiteral("run"), QStringLiteral("--dry-run"), QStringLiteral("extra")},
      {QStringLiteral("accounts"), QStringLiteral("extra")},
      {QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("alice"), QStringLiteral("extra")},
      {QStringLiteral("accounts"), QStringLiteral("remove"), QStringLiteral("alice"),
       QStringLiteral("extra")},
      {QStringLiteral("login"), QStringLiteral("alice"), QStringLiteral("extra")},
      {QStringLiteral("login"), QStringLiteral("--password-stdin"), QStringLiteral("alice"),
       QStringLiteral("extra")},
      {QStringLiteral("status"), QStringLiteral("extra")},
      {QStringLiteral("status"), QStringLiteral("--json"), QStringLiteral("extra")},
      {QStringLiteral("history"), QStringLiteral("extra")},
      {QStringLiteral("history"), QStringLiteral("--days"), QStringLiteral("3"), QStringLiteral("extra")},
      {QStringLiteral("schedule"), QStringLiteral("show"), QStringLiteral("extra")},
      {QStringLiteral("schedule"), QStringLiteral("disable"), QStringLiteral("extra")},
      {QStringLiteral("schedule"), QStringLiteral("enable"), QStringLiteral("extra")},
  };
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  for (const QStringList& args : cases) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
      env.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
    }
    // No systemctl to reach: a schedule command that went on would say so, not refuse its argument.
    env.insert(QStringLiteral("PATH"), home.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QINGLAN_CLI), args);
    ASSERT_TRUE(process.waitForFinished(60000));
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), kExitUsage) << args.join(u' ').toStdString() << "\n" << err;
    EXPECT_NE(err.find("unexpected argument extra"), std::string::npos)
        << args.join(u' ').toStdString() << err;
    // Nothing was made: no history, no units.
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        << args.join(u' ').toStdString();
  }
}

// The program, its environment pointed at the fixture's home and the practice site.
class ProgramTest : public DailyRunTest {
 protected:
  Finished Cli(const QStringList& arguments, const QString& lang) { return Cli(arguments, {}, lang); }
  Finished Cli(const QStringList& arguments, const QProcessEnvironment& extra = {},
               const QString& lang = QStringLiteral("C.UTF-8")) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    UseLocale(env, lang);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
      env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    }
    env.insert(QStringLiteral("QINGLAN_SETTINGS"), home_.filePath(QStringLiteral("site.ini")));
    env.insert(extra);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QINGLAN_CLI), arguments);
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
  }
};

// The program speaks Chinese under a zh locale and English otherwise: its plain output, its errors, its
// run lines and its help. The --json document is the same under both.
TEST_F(ProgramTest, SpeaksChineseUnderAZhLocaleAndEnglishOtherwise) {
  struct Case {
    QStringList arguments;
    int code;
    bool on_stdout;
    std::string english;
    std::string chinese;
  };
  const Case cases[] = {
      {{QStringLiteral("status")},
       kExitDone,
       true,
       "No saved account and no run today",
       QStringLiteral(u"没有已保存的账号，今天也没有运行").toStdString()},
      {{QStringLiteral("fly")},
       kExitUsage,
       false,
       "qinglan-cli: unknown command fly\nTry --help.",
       QStringLiteral(u"qinglan-cli: 未知的命令 fly\n请试试 --help。").toStdString()},
      // A word after one dash is one option, named as it was written, not its letters one by one.
      {{QStringLiteral("login"), QStringLiteral("-dash")},
       kExitUsage,
       false,
       "qinglan-cli login: -dash is no option of this command; its options are listed by --help (a long one "
       "starts with --)\nTry --help.",
       QStringLiteral(u"qinglan-cli login: -dash 不是这个命令的选项；它的选项见 --help（长选项以 -- "
                      u"开头）\n请试试 --help。")
           .toStdString()},
      // The usage line names the command as typed, not the path the program was started by.
      {{QStringLiteral("login"), QStringLiteral("--help")},
       kExitDone,
       true,
       "Usage: qinglan-cli login [options] NAME\n",
       QStringLiteral(u"用法：qinglan-cli login [选项] NAME\n").toStdString()},
      {{QStringLiteral("--help")},
       kExitDone,
       true,
       "Usage: qinglan-cli [options] command\n",
       QStringLiteral(u"用法：qinglan-cli [选项] command\n").toStdString()},
      {{QStringLiteral("run"), QStringLiteral("--help")},
       kExitDone,
       true,
       "  128+N  stopped by signal N (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP)",
       QStringLiteral(u"  128+N  被信号 N 停止（130 Ctrl-C，143 SIGTERM，129 SIGHUP）").toStdString()},
      {{QStringLiteral("history"), QStringLiteral("--days"), QStringLiteral("x")},
       kExitUsage,
       false,
       "--days takes a whole number of days",
       QStringLiteral(u"--days 需要 1 或更大的整数天数").toStdString()},
      {{QStringLiteral("run"), QStringLiteral("--help")},
       kExitDone,
       true,
       "accounts':\n  0  every account asked for done",
       QStringLiteral(u"最坏的账号：\n  0  要求的每个账号都已完成").toStdString()},
  };
  for (const Case& c : cases) {
    for (const bool chinese : {false, true}) {
      const Finished f =
          Cli(c.arguments, chinese ? QStringLiteral("zh_CN.UTF-8") : QStringLiteral("C.UTF-8"));
      const std::string& said = c.on_stdout ? f.out : f.err;
      EXPECT_EQ(f.code, c.code) << c.arguments.join(u' ').toStdString();
      EXPECT_NE(said.find(chinese ? c.chinese : c.english), std::string::npos)
          << c.arguments.join(u' ').toStdString() << "\n"
          << said;
    }
  }

  // The help reads in one language: Qt's own words (the parser's headings and option texts) too.
  {
    const Finished help =
        Cli({QStringLiteral("run"), QStringLiteral("--help")}, QStringLiteral("zh_CN.UTF-8"));
    for (const char* english : {"Usage:", "Options:", "Displays"}) {
      EXPECT_EQ(help.out.find(english), std::string::npos) << english << "\n" << help.out;
    }
    EXPECT_NE(help.out.find(QStringLiteral(u"选项：").toStdString()), std::string::npos) << help.out;
  }

  // A run's plan and the status line of a saved account.
  Save("qinglan", "practice", true);
  Finished f = Cli(
      {QStringLiteral("run"), QStringLiteral("--dry-run"), QStringLiteral("--tasks"), QStringLiteral("b1")});
  EXPECT_EQ(f.code, kExitDone);
  EXPECT_NE(f.err.find("dry run: 1 account, "), std::string::npos) << f.err;
  EXPECT_NE(f.err.find(" requests, "), std::string::npos) << f.err;
  f = Cli(
      {QStringLiteral("run"), QStringLiteral("--dry-run"), QStringLiteral("--tasks"), QStringLiteral("b1")},
      QStringLiteral("zh_CN.UTF-8"));
  EXPECT_EQ(f.code, kExitDone);
  EXPECT_NE(f.err.find(QStringLiteral(u"演练：1 个账号，").toStdString()), std::string::npos) << f.err;
  EXPECT_NE(f.err.find(QStringLiteral(u"个请求，暂停共").toStdString()), std::string::npos) << f.err;
  EXPECT_EQ(f.err.find("requests"), std::string::npos) << f.err;

  f = Cli({QStringLiteral("status")}, QStringLiteral("zh_CN.UTF-8"));
  EXPECT_NE(f.out.find(QStringLiteral(u"qinglan\t未签到\t任务 0\t积分 ?").toStdString()), std::string::npos)
      << f.out;
  EXPECT_EQ(Cli({QStringLiteral("status"), QStringLiteral("--json")}, QStringLiteral("zh_CN.UTF-8")).out,
            Cli({QStringLiteral("status"), QStringLiteral("--json")}).out);
}

// A name differing only in ASCII case is the same account: `run --account ALICE` runs alice, under the
// name she was saved with.
TEST_F(ProgramTest, AccountNamesMatchWithoutAsciiCase) {
  Save("alice", "wonder", true);
  Save("qinglan", "practice", true);
  for (const char* given : {"ALICE", "Alice", "alice"}) {
    SCOPED_TRACE(given);
    ForgetKeptSessions();
    site_.ClearRequests();
    const Finished f = Cli({QStringLiteral("run"), QStringLiteral("--tasks"), QStringLiteral("none"),
                            QStringLiteral("--account"), QString::fromLatin1(given)});
    EXPECT_EQ(f.code, kExitDone) << f.err;
    EXPECT_NE(f.err.find("[1/1 alice]"), std::string::npos) << f.err;
    EXPECT_EQ(PerLogin().size(), 1u) << "alice alone";
  }
  // A name that is no saved account's in any case is still refused.
  const Finished f = Cli({QStringLiteral("run"), QStringLiteral("--account"), QStringLiteral("ALICIA")});
  EXPECT_EQ(f.code, kExitUsage);
  EXPECT_NE(f.err.find("no saved account is named \"ALICIA\""), std::string::npos) << f.err;
}

// Text from the site or the command line is shown, never acted on: an ESC sequence, a carriage
// return, a line break, DEL and C1 characters come out as \xHH in plain output; --json keeps its
// own escaping, unchanged.
TEST_F(ProgramTest, ControlCharactersAreShownEscapedInPlainOutputOnly) {
  const QString reply = QStringLiteral(u"领取成功\x1b[2J\x1b]0;owned\x07\rfake line\nnext\x7f\x9b");
  // Narrow literals are code-page-936 bytes; the program writes UTF-8.
  const std::string shown = Utf8("领取成功") + "\\x1b[2J\\x1b]0;owned\\x07\\x0dfake line\\x0anext\\x7f\\x9b";
  Save("alice", "wonder", true);
  {
    HistoryOpening said;
    std::optional<HistoryDb> history = HistoryDb::Open(HistoryFilePath(), &said);
    ASSERT_TRUE(history.has_value()) << said.error.toStdString();
    RunWriter alice(&*history, QStringLiteral("alice"), FrontEnd::kCli);
    alice.Step(QStringLiteral(u"查看话题"), reply, true);
    ASSERT_TRUE(alice.End({Outcome::kFailed, reply, 40, 42, reply}).written);
  }
  const auto raw_free = [](const std::string& out) {
    return std::none_of(out.begin(), out.end(),
                        [](char c) {
                          const auto u = static_cast<unsigned char>(c);
                          return (u < 0x20 && c != '\n' && c != '\t') || u == 0x7f;
                        }) &&
           out.find("\xc2\x9b") == std::string::npos;
  };
  for (const char* command : {"status", "history"}) {
    SCOPED_TRACE(command);
    Finished f = Cli({QString::fromLatin1(command)});
    ASSERT_EQ(f.code, kExitDone) << f.err;
    EXPECT_TRUE(raw_free(f.out)) << f.out;
    EXPECT_NE(f.out.find(shown), std::string::npos) << f.out;

    f = Cli({QString::fromLatin1(command), QStringLiteral("--json")});
    ASSERT_EQ(f.code, kExitDone) << f.err;
    EXPECT_EQ(f.out.find("\\x1b"), std::string::npos) << f.out;
    EXPECT_NE(f.out.find("\\u001b[2J"), std::string::npos) << f.out;
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(f.out));
    ASSERT_TRUE(json.isArray()) << f.out;
    EXPECT_EQ(json.array()[0].toObject()[QStringLiteral("detail")].toString(), reply);
  }

  // An account name from the command line, in a refusal and in a run's lines.
  Finished f = Cli({QStringLiteral("run"), QStringLiteral("--account"), QStringLiteral(u"eve\x1b[2J\r")});
  EXPECT_EQ(f.code, kExitUsage);
  EXPECT_TRUE(raw_free(f.err)) << f.err;
  EXPECT_NE(f.err.find("\"eve\\x1b[2J\\x0d\""), std::string::npos) << f.err;
  f = Cli({QStringLiteral("run"), QStringLiteral("--bogus\x1b[2J")});
  EXPECT_EQ(f.code, kExitUsage);
  EXPECT_TRUE(raw_free(f.err)) << f.err;
  EXPECT_NE(f.err.find("bogus\\x1b[2J"), std::string::npos) << f.err;
}

// status, history and accounts only read: a history file nobody may write is read all the same, left
// as it was, and nothing says the history is not being recorded; where there is none, none is made.
TEST_F(ProgramTest, ReadOnlyCommandsReadTheHistoryWithoutWritingIt) {
  Save("alice", "wonder", true);
  const QString file = HistoryFilePath();
  for (const char* command : {"status", "history", "accounts"}) {
    const Finished f = Cli({QString::fromLatin1(command)});
    EXPECT_EQ(f.code, kExitDone) << command << f.err;
    EXPECT_FALSE(QFileInfo::exists(file)) << command << " made a history file";
  }
  {
    HistoryOpening said;
    std::optional<HistoryDb> history = HistoryDb::Open(file, &said);
    ASSERT_TRUE(history.has_value()) << said.error.toStdString();
    RunWriter alice(&*history, QStringLiteral("alice"), FrontEnd::kCli);
    RunEnd end{Outcome::kDone, {}, 40, 44, QStringLiteral(u"签到成功")};
    end.signed_in = true;
    ASSERT_TRUE(alice.End(end).written);
  }
  const QString folder = QFileInfo(file).path();
  ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner));
  ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
  const QStringList before = QDir(folder).entryList(QDir::Files);
  const QByteArray bytes_before = [&] {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  Finished status = Cli({QStringLiteral("status")});
  const Finished history = Cli({QStringLiteral("history")});
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);

  EXPECT_EQ(status.code, kExitDone) << status.err;
  EXPECT_EQ(status.err, "");
  EXPECT_NE(status.out.find("alice\tsigned in\ttasks 0\tpoints 44 (+4 today)"), std::string::npos)
      << status.out;
  EXPECT_EQ(history.code, kExitDone) << history.err;
  EXPECT_EQ(history.err, "");
  EXPECT_NE(history.out.find("\talice\tcli\tdone\tpoints 40 -> 44"), std::string::npos) << history.out;
  // SQLite's own -wal and -shm beside the file may appear; nothing else, and the file is unchanged.
  QStringList after = QDir(folder).entryList(QDir::Files);
  after.removeIf([](const QString& name) { return name.endsWith(u"-wal") || name.endsWith(u"-shm"); });
  EXPECT_EQ(after, before);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), bytes_before);
}

// --- Notices ---------------------------------------------------------------------------------------

class NoticeTest : public ProgramTest {
 protected:
  // The practice site's settings with these lines after them, the file as an editor leaves it (0644).
  void WriteSettings(const std::string& lines) {
    const std::string ini = home_.filePath(QStringLiteral("site.ini")).toStdString();
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << site_.SettingsIni() << lines;
    std::filesystem::permissions(ini, std::filesystem::perms(0644));
  }
  // Every push service's server at base, as a member's own server is set; nothing when base is empty.
  static std::string Servers(const std::string& base) {
    if (base.empty()) return {};
    std::string lines;
    for (const char* key : {"NotifyServerChanServer", "NotifyPushPlusServer", "NotifyWeComServer",
                            "NotifyDingTalkServer", "NotifyTelegramServer"}) {
      lines += std::string(key) + "=" + base + "\n";
    }
    return lines;
  }
  static int Lines(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  test_support::HttpReceiver receiver_;
};

// A run that needs you ends with its notice by every channel set: the web hook gets the summary; a
// channel that fails is said once on stderr and recorded, without its token; the exit code is the
// run's. A settings file holding tokens that others may read is said so, with the command that fixes it.
TEST_F(NoticeTest, ARunEndsWithItsNoticeAndAFailingChannelChangesNothing) {
  Save("qinglan", "practice", true);
  Save("alice", "wonder", true);
  site_.SetSwitch("captcha", "alice");
  receiver_.Answer("/topic-s3cret", 500, "{}");
  WriteSettings("NotifyWebhook=" + receiver_.Base() + "/hook/t0ken-abc\n" + "NotifyNtfy=" + receiver_.Base() +
                "/topic-s3cret\n");
  const Finished f = Cli({QStringLiteral("run"), QStringLiteral("--tasks"), QStringLiteral("none")});
  EXPECT_EQ(f.code, kExitNeedsYou) << f.err;

  std::vector<test_support::ReceivedRequest> requests = receiver_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  std::sort(requests.begin(), requests.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  EXPECT_EQ(requests[0].path, "/hook/t0ken-abc");
  const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(requests[0].body)).object();
  EXPECT_EQ(summary[QStringLiteral("title")].toString(), QStringLiteral("Qinglan: 1 done, 1 needs you"));
  EXPECT_EQ(summary[QStringLiteral("exit_code")].toInt(), kExitNeedsYou);
  const QJsonArray accounts = summary[QStringLiteral("accounts")].toArray();
  ASSERT_EQ(accounts.size(), 2);
  EXPECT_EQ(accounts[0].toObject()[QStringLiteral("outcome")].toString(), QStringLiteral("done"));
  EXPECT_GT(accounts[0].toObject()[QStringLiteral("points_gained")].toInt(), 0) << requests[0].body;
  EXPECT_EQ(accounts[1].toObject()[QStringLiteral("account")].toString(), QStringLiteral("alice"));
  EXPECT_EQ(accounts[1].toObject()[QStringLiteral("outcome")].toString(), QStringLiteral("needs_you"));
  EXPECT_EQ(accounts[1].toObject()[QStringLiteral("reason")].toString(),
            QStringLiteral("the site asks for a captcha"));
  // The command carries the settings and folders the run used, so that typed as shown it reaches the
  // same site and files.
  const QString h = home_.path();
  EXPECT_EQ(accounts[1].toObject()[QStringLiteral("command")].toString(),
            QStringLiteral("QINGLAN_SETTINGS=") + h + QStringLiteral("/site.ini XDG_CONFIG_HOME=") + h +
                QStringLiteral("/config XDG_DATA_HOME=") + h + QStringLiteral("/data XDG_STATE_HOME=") + h +
                QStringLiteral("/state qinglan-cli login alice"));
  EXPECT_EQ(requests[1].path, "/topic-s3cret");
  EXPECT_NE(requests[1].body.find("alice: needs you"), std::string::npos) << requests[1].body;

  EXPECT_EQ(Lines(f.err,
                  "qinglan-cli: the notice by ntfy failed: HTTP 500 from 127.0.0.1; the service is "
                  "failing: try again later\n"),
            1)
      << f.err;
  EXPECT_EQ(Lines(f.err, "notice by"), 1) << f.err;
  const std::string ini = home_.filePath(QStringLiteral("site.ini")).toStdString();
  EXPECT_EQ(Lines(f.err, "qinglan-cli: " + ini +
                             " holds notice tokens or passwords and other users may read it; "
                             "make it yours alone: chmod 600 " +
                             ini + "\n"),
            1)
      << f.err;
  for (const char* secret : {"t0ken-abc", "topic-s3cret"})
    EXPECT_EQ(f.err.find(secret), std::string::npos) << f.err;

  {
    HistoryOpening said;
    std::optional<HistoryDb> history = HistoryDb::Open(HistoryFilePath(), &said);
    ASSERT_TRUE(history.has_value()) << said.error.toStdString();
    const std::vector<NoticeRecord> notices = history->Notices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].channel, QStringLiteral("webhook"));
    EXPECT_TRUE(notices[0].sent);
    EXPECT_EQ(notices[1].channel, QStringLiteral("ntfy"));
    EXPECT_FALSE(notices[1].sent);
    EXPECT_EQ(notices[1].detail,
              QStringLiteral("HTTP 500 from 127.0.0.1; the service is failing: try again later"));
  }

  // Made private, the file is no longer said; the run's code is the run's whatever the notice did.
  std::filesystem::permissions(ini, std::filesystem::perms(0600));
  receiver_.Answer("*", 500, "{}");
  const Finished again = Cli({QStringLiteral("run"), QStringLiteral("--tasks"), QStringLiteral("none")});
  EXPECT_EQ(again.code, kExitNeedsYou);
  EXPECT_EQ(again.err.find("chmod"), std::string::npos) << again.err;
  EXPECT_EQ(Lines(again.err, "notice by"), 2) << again.err;
}

// Notify=problems (the default) tells nothing of a run where every account is done; always does, and
// never tells nothing even of problems.
TEST_F(NoticeTest, OnlyProblemsAreToldByDefault) {
  Save("qinglan", "practice", true);
  const struct {
    const char* notify;
    bool captcha;
    int code;
    std::size_t requests;
  } cases[] = {
      {"", false, kExitDone, 0},
      {"Notify=problems\n", false, kExitDone, 0},
      {"Notify=always\n", false, kExitDone, 1},
      {"Notify=problems\n", true, kExitNeedsYou, 1},
      {"Notify=never\n", true, kExitNeedsYou, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.notify) + (c.captcha ? " captcha" : ""));
    ForgetKeptSessions();
    receiver_.Clear();
    site_.SetSwitch("captcha", c.captcha ? "qinglan" : "");
    WriteSettings(std::string(c.notify) + "NotifyWebhook=" + receiver_.Base() + "/hook\n");
    const Finished f = Cli({QStringLiteral("run"), QStringLiteral("--tasks"), QStringLiteral("none")});
    EXPECT_EQ(f.code, c.code) << f.err;
    EXPECT_EQ(receiver_.Requests().size(), c.requests);
  }
  // A dry run sends nothing, whatever Notify says.
  receiver_.Clear();
  WriteSettings("Notify=always\nNotifyWebhook=" + receiver_.Base() + "/hook\n");
  EXPECT_EQ(Cli({QStringLiteral("run"), QStringLiteral("--dry-run")}).code, kExitDone);
  EXPECT_TRUE(receiver_.Requests().empty());
}

// notify --test: a line per channel set, "sent" or "failed: why"; 0 when all were sent, 1 when one
// failed, 2 when none is set.
TEST_F(NoticeTest, NotifyTestSaysWhatEachChannelDid) {
  receiver_.Answer("*", 200, R"({"errcode":0,"errmsg":"ok"})");
  receiver_.Answer("/down", 503, "{}");
  const std::string hook = "NotifyWebhook=" + receiver_.Base() + "/hook\n";
  const struct {
    const char* name;
    std::string settings;
    std::string base;
    int code;
    std::string out;
  } cases[] = {
      {"no channel set", "NotifyDesktop=false\n", "", kExitUsage, ""},
      {"no channel set but the desktop's, and no bus", "", "", kExitUsage, ""},
      {"a web hook and a DingTalk robot", hook + "NotifyDingTalk=dt0token\nNotifyDingTalkSecret=SECabc\n",
       receiver_.Base(), kExitDone, "webhook: sent\ndingtalk: sent\n"},
      {"one of them failing", hook + "NotifyNtfy=" + receiver_.Base() + "/down\n", "", kExitFailed,
       "webhook: sent\nntfy: failed: HTTP 503 from 127.0.0.1; the service is failing: try again later\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    receiver_.Clear();
    WriteSettings(c.settings + Servers(c.base));
    const Finished f = Cli({QStringLiteral("notify"), QStringLiteral("--test")});
    EXPECT_EQ(f.code, c.code) << f.err;
    EXPECT_EQ(f.out, c.out) << f.err;
  }
  const std::vector<test_support::ReceivedRequest> requests = receiver_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].body.find("test notice"), std::string::npos) << requests[0].body;

  // A server of one's own over plain http is taken only on this machine, for the token goes in the
  // request: another host's is said and the service's own address stays.
  WriteSettings(hook + "NotifyTelegramServer=http://10.1.2.3:" + std::to_string(receiver_.port()) + "\n");
  const Finished f = Cli({QStringLiteral("notify"), QStringLiteral("--test")});
  EXPECT_EQ(f.code, kExitDone) << f.err;
  EXPECT_NE(f.err.find("NotifyTelegramServer"), std::string::npos) << f.err;
  EXPECT_NE(f.err.find("https://, or http:// to this machine only"), std::string::npos) << f.err;
  EXPECT_EQ(Cli({QStringLiteral("notify")}).code, kExitUsage);
  EXPECT_EQ(Cli({QStringLiteral("notify"), QStringLiteral("--test"), QStringLiteral("extra")}).code,
            kExitUsage);
}

// notify --test against channels that answer with a redirect to another host, or with what is not the
// service's answer: each is a failure said in the member's language with what to mend, the exit code
// says one failed, and the host a redirect names gets nothing.
TEST_F(NoticeTest, NotifyTestSaysWhyAChannelFailedAndWhatToMend) {
  test_support::HttpReceiver elsewhere("127.0.0.2");
  receiver_.Answer("/hook", 302, "", elsewhere.Base() + "/caught");
  receiver_.Answer("/SCTkey.send", 200, R"({"ok":true})");
  WriteSettings("NotifyWebhook=" + receiver_.Base() + "/hook\nNotifyServerChan=SCTkey\n" +
                Servers(receiver_.Base()));
  const struct {
    const char* lang;
    std::string out;
  } cases[] = {
      {"C.UTF-8",
       "webhook: failed: HTTP 302 from 127.0.0.1, a redirect to 127.0.0.2: a notice follows no redirect, so "
       "nothing was delivered; if 127.0.0.2 is the service, write its address in NotifyWebhook\n"
       "serverchan: failed: 127.0.0.1 answered without \"code\", so the answer is not the service's; check "
       "that NotifyServerChan names the service\n"},
      {"zh_CN.UTF-8",
       QStringLiteral(
           u"webhook: 失败: 127.0.0.1 回答 HTTP 302，转向 127.0.0.2：通知不跟随转向，所以没有送达；"
           u"如果 127.0.0.2 就是该服务，请把它的地址写进 NotifyWebhook\n"
           u"serverchan: 失败: 127.0.0.1 的回答里没有 \"code\"，不是该服务的回答；请检查 "
           u"NotifyServerChan 是否指向该服务\n")
           .toStdString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    const Finished f = Cli({QStringLiteral("notify"), QStringLiteral("--test")}, QString::fromLatin1(c.lang));
    EXPECT_EQ(f.code, kExitFailed) << f.err;
    EXPECT_EQ(f.out, c.out) << f.err;
  }
  EXPECT_TRUE(elsewhere.Requests().empty());
}

// The program runs without a display: it links neither Qt Gui nor Qt Widgets.

// The program runs without a display: nothing it loads, directly or through another library, is Qt
// Gui, Qt Widgets or an X or OpenGL library (the qinglan-cli package depends on none of them).
TEST(Program, LinksNoGuiLibrary) {
  QProcess ldd;
  ldd.start(QStringLiteral("ldd"), {QStringLiteral(QINGLAN_CLI)});
  ASSERT_TRUE(ldd.waitForFinished(30000));
  const std::string libraries = ldd.readAllStandardOutput().toStdString();
  ASSERT_NE(libraries.find("libQt6Core.so"), std::string::npos) << libraries;
  for (const char* gui : {"libQt6Gui", "libQt6Widgets", "libQt6Charts", "libQt6OpenGL", "libX11", "libxcb",
                          "libGL", "libEGL", "libxkbcommon"}) {
    EXPECT_EQ(libraries.find(gui), std::string::npos) << gui << " in\n" << libraries;
  }
}

// Ctrl-C, SIGTERM or SIGHUP during a run: the account in progress ends interrupted with the signal's
// name, the one never reached is recorded not started, the notice still goes, the lock is let go, and
// the exit status is 128 + the signal's number. Read-only status says the same words.
TEST_F(NoticeTest, ASignalEndsTheRunInterruptedAndItsNoticeStillGoes) {
  Save("qinglan", "practice", true);
  Save("alice", "wonder", true);
  WriteSettings("Notify=always\nNotifyWebhook=" + receiver_.Base() + "/hook\n");
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    const QString name = SignalName(signal_number);
    SCOPED_TRACE(name.toStdString());
    receiver_.Clear();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    UseLocale(env, QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("QINGLAN_SETTINGS"), home_.filePath(QStringLiteral("site.ini")));
    process.setProcessEnvironment(env);
    // a1 and b1: four steps and 13 s of pauses, time enough to be stopped in one.
    process.start(QStringLiteral(QINGLAN_CLI),
                  {QStringLiteral("run"), QStringLiteral("--tasks"), QStringLiteral("a1,b1")});
    ASSERT_TRUE(process.waitForStarted());
    process.setReadChannel(QProcess::StandardError);
    QByteArray err;
    while (!err.contains("1/4") && process.waitForReadyRead(20000)) err += process.readAllStandardError();
    ASSERT_TRUE(err.contains("1/4")) << err.toStdString();
    ::kill(static_cast<pid_t>(process.processId()), signal_number);
    ASSERT_TRUE(process.waitForFinished(30000));
    err += process.readAllStandardError();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 128 + signal_number) << err.toStdString();
    EXPECT_TRUE(err.contains(("[1/2 qinglan] interrupted: stopped by " + name).toUtf8()))
        << err.toStdString();

    std::optional<HistoryDb> history = HistoryDb::OpenToRead(HistoryFilePath(), nullptr);
    ASSERT_TRUE(history.has_value());
    const std::vector<RunRecord> runs = history->Runs(std::nullopt, {});
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[1].account, QStringLiteral("qinglan"));
    EXPECT_EQ(runs[1].outcome, Outcome::kInterrupted);
    EXPECT_EQ(runs[1].reason, RunReason::kSignal);
    EXPECT_EQ(runs[1].detail, name);
    EXPECT_EQ(runs[0].account, QStringLiteral("alice"));
    EXPECT_EQ(runs[0].reason, RunReason::kNotStarted);
    EXPECT_TRUE(AccountRunLock::TryLock(QStringLiteral("qinglan")).has_value());

    const std::vector<test_support::ReceivedRequest> requests = receiver_.Requests();
    ASSERT_EQ(requests.size(), 1u) << "the run's notice";
    const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(requests[0].body)).object();
    EXPECT_EQ(summary[QStringLiteral("exit_code")].toInt(), 128 + signal_number);
    EXPECT_EQ(
        summary[QStringLiteral("accounts")].toArray()[0].toObject()[QStringLiteral("outcome")].toString(),
        QStringLiteral("interrupted"));

    const Finished status = Cli({QStringLiteral("status")});
    EXPECT_NE(status.out.find("interrupted: stopped by " + name.toStdString()), std::string::npos)
        << status.out;
  }
}

}  // namespace
}  // namespace qinglan::cli
