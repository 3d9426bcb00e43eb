// The window's logins, sign-ins and one-click runs in the history, and the run lock a one-click run
// holds: through the real window against the practice site.
#include "app/window_runs.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>

#include "core/run_lock.h"
#include "site_window.h"
#include "task_requests.h"
#include "text/codepage.h"

namespace qinglan {
namespace {

class WindowRunsTest : public testing::SiteWindowTest {
 protected:
  void SetUp() override {
    SiteWindowTest::SetUp();
    path_ = home_dir_.filePath(QStringLiteral("history.sqlite"));
    runs_owner_ = std::make_unique<WindowRuns>(path_, nullptr);
    runs_owner_->history_changed = [this] { ++changes_; };
    runs_ = runs_owner_.get();
    pauses_.set_scale(0);
    Window().show();
  }
  void LogIn(const char* account, const char* password) {
    Window().SetText(Ctl::登陆_账号, account);
    Window().SetText(Ctl::登陆_密码, password);
    Click(Ctl::登陆);
  }
  HistoryDb Db() {
    std::optional<HistoryDb> db = HistoryDb::Open(path_, nullptr);
    EXPECT_TRUE(db);
    return std::move(*db);
  }

  QString path_;
  std::unique_ptr<WindowRuns> runs_owner_;
  int changes_ = 0;
};

TEST_F(WindowRunsTest, LoginSignInAndOneClickRunAreWritten) {
  LogIn("qinglan", "practice");
  ASSERT_TRUE(Enabled(Ctl::退出));
  Window().SelectPage(Ctl::高级选择夹1, 1);
  Click(Ctl::任务完成);
  Window().SelectPage(Ctl::高级选择夹1, 2);
  Click(Ctl::签到);

  HistoryDb db = Db();
  const std::vector<RunRecord> runs = db.Runs(std::nullopt, {});
  ASSERT_EQ(runs.size(), 3u);
  const RunRecord& sign_in = runs[0];
  const RunRecord& one_click = runs[1];
  const RunRecord& login = runs[2];
  for (const RunRecord& r : runs) {
    EXPECT_EQ(r.account, QStringLiteral("qinglan"));
    EXPECT_EQ(r.front_end, FrontEnd::kWindow);
    EXPECT_EQ(r.outcome, Outcome::kDone) << r.detail.toStdString();
  }
  EXPECT_EQ(login.points_after, std::optional<qint64>(100));
  EXPECT_EQ(one_click.points_before, std::optional<qint64>(100));
  EXPECT_EQ(db.Steps(one_click.id).size(), testing::RequestsOf(testing::kTickedAtStart).size());
  EXPECT_FALSE(sign_in.sign_in_reply.isEmpty());
  EXPECT_FALSE(sign_in.sign_in_reply.startsWith(QStringLiteral(u"辅助状态")));
  EXPECT_EQ(changes_, 3);
  // The boxes the run ticked, for an unattended run's --tasks saved.
  QStringList expected;
  for (const char* box : testing::kAllBoxes) {
    if (testing::kTickedAtStart.count(box) != 0) {
      expected.append(QString::fromStdU16String(AnsiToUtf16(std::string_view(box).substr(4))));
    }
  }
  EXPECT_EQ(db.TaskBoxes(QStringLiteral("qinglan")), std::optional<QStringList>(expected));
}

// Every points reading counts: after the login, after a one-click run, 刷新积分 reads the points, and
// today's points and gain are the latest reading's, as the site holds them.
TEST_F(WindowRunsTest, TodaysPointsAreTheLatestReading) {
  LogIn("qinglan", "practice");
  ASSERT_TRUE(Enabled(Ctl::退出));
  const int at_login = site_.Points("qinglan");
  Window().SelectPage(Ctl::高级选择夹1, 1);
  Click(Ctl::任务完成);
  ASSERT_GT(site_.Points("qinglan"), at_login) << "the run claimed something";
  site_.ClearRequests();
  QTest::mouseClick(Window().findChild<QWidget*>(testing::Unicode(Ctl::超级链接框3)), Qt::LeftButton);
  ASSERT_EQ(RequestLines().size(), 1u) << "刷新积分 sends its one request, as before";
  const int refreshed = site_.Points("qinglan");
  EXPECT_EQ(Label(Ctl::信息_积分), Text(std::to_string(refreshed)));

  HistoryDb db = Db();
  const std::optional<std::vector<AccountDay>> today = db.Today(QDate::currentDate(), {});
  ASSERT_TRUE(today.has_value());
  ASSERT_EQ(today->size(), 1u);
  EXPECT_EQ((*today)[0].points, std::optional<qint64>(refreshed));
  EXPECT_EQ((*today)[0].gain, std::optional<qint64>(refreshed - at_login));
  // The one-click run read no points of its own: unknown after it, never 0.
  const std::vector<RunRecord> runs = db.Runs(std::nullopt, {});
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].points_after, std::nullopt);
  EXPECT_EQ(runs[0].points_after, std::optional<qint64>(refreshed));
}

TEST_F(WindowRunsTest, RefusedAndCaptchaLoginsNeedYou) {
  LogIn("qinglan", "wrong");
  site_.SetSwitch("captcha", "always");
  LogIn("qinglan", "practice");
  const std::vector<RunRecord> runs = Db().Runs(std::nullopt, {});
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].outcome, Outcome::kNeedsYou);
  EXPECT_EQ(runs[1].reason, RunReason::kPasswordRefused);
  EXPECT_FALSE(runs[1].detail.isEmpty()) << "the site's own reason";
  EXPECT_EQ(runs[0].outcome, Outcome::kNeedsYou);
  EXPECT_EQ(runs[0].reason, RunReason::kCaptchaAsked);
}

// A scheduled run holding the account: the window's one-click run says so and sends nothing.
TEST_F(WindowRunsTest, OneClickRunWaitsForNoOtherRunOfTheAccount) {
  LogIn("qinglan", "practice");
  const auto held = AccountRunLock::TryLock(QStringLiteral("qinglan"));
  ASSERT_TRUE(held);
  site_.ClearRequests();
  Window().SelectPage(Ctl::高级选择夹1, 1);
  Click(Ctl::任务完成);
  EXPECT_TRUE(RequestLines().empty());
  EXPECT_TRUE(pauses_.TakeRequestedMs().empty());
  EXPECT_EQ(Window().StatusPart(1), "另一个青岚正在为这个账号做任务，请稍后再试");
  const std::vector<RunRecord> runs = Db().Runs(std::nullopt, {});
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0].outcome, Outcome::kSkipped);
}

// 退出 during a one-click run's pause: the run goes on without cookies, as the window always let it,
// and the record says it was interrupted, not done.
TEST_F(WindowRunsTest, LoggingOutDuringARunRecordsItInterrupted) {
  LogIn("qinglan", "practice");
  site_.ClearRequests();
  pauses_.TakeRequestedMs();
  pauses_.on_pause = [this](std::size_t index) {
    if (index == 0) Click(Ctl::退出);
  };
  Window().SelectPage(Ctl::高级选择夹1, 1);
  Click(Ctl::任务完成);
  pauses_.on_pause = nullptr;

  const auto requests = site_.Requests();
  ASSERT_EQ(requests.size(), testing::RequestsOf(testing::kTickedAtStart).size());
  EXPECT_NE(requests[0].Header("Cookie").find("Pauth="), std::string::npos);
  for (std::size_t i = 1; i < requests.size(); ++i) EXPECT_EQ(requests[i].HeaderCount("Cookie"), 0u) << i;
  const RunRecord run = Db().Runs(std::nullopt, {}).front();
  EXPECT_EQ(run.outcome, Outcome::kInterrupted);
  EXPECT_EQ(run.reason, RunReason::kLoggedOut);
}

// Closing the window during a pause ends the run there: nothing more is sent, the run is recorded
// interrupted, and the program leaves its event loops through Qt instead of ending on the spot.
TEST_F(WindowRunsTest, ClosingTheWindowDuringARunStopsItAndRecordsIt) {
  LogIn("qinglan", "practice");
  site_.ClearRequests();
  pauses_.TakeRequestedMs();
  pauses_.on_pause = [this](std::size_t index) {
    if (index == 1) Window().close();
  };
  Window().SelectPage(Ctl::高级选择夹1, 1);
  // The click inside an event loop, as the program's own: the close leaves it through Qt, with 0.
  QEventLoop program;
  QTimer::singleShot(0, [this] { Click(Ctl::任务完成); });
  QTimer::singleShot(10000, [&program] { program.exit(1); });
  EXPECT_EQ(program.exec(), 0);
  pauses_.on_pause = nullptr;

  EXPECT_EQ(site_.Requests().size(), 2u) << "a request after the close";
  EXPECT_EQ(pauses_.TakeRequestedMs().size(), 2u);
  EXPECT_FALSE(Window().isVisible());
  const RunRecord run = Db().Runs(std::nullopt, {}).front();
  EXPECT_EQ(run.outcome, Outcome::kInterrupted);
  EXPECT_EQ(run.reason, RunReason::kWindowClosed);
  EXPECT_TRUE(run.end.isValid());
  // The application's loop starts afresh for whatever runs after this test.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

// SIGINT or SIGTERM to the window during a one-click run: the run stops at its next step and is
// recorded interrupted by the signal, with its name.
TEST_F(WindowRunsTest, ASignalDuringARunStopsItAndRecordsIt) {
  LogIn("qinglan", "practice");
  site_.ClearRequests();
  pauses_.on_pause = [this](std::size_t index) {
    if (index == 1) runs_->Stopped(SIGTERM);
  };
  Window().SelectPage(Ctl::高级选择夹1, 1);
  Click(Ctl::任务完成);
  pauses_.on_pause = nullptr;
  EXPECT_EQ(site_.Requests().size(), 2u) << "a request after the signal";
  const RunRecord run = Db().Runs(std::nullopt, {}).front();
  EXPECT_EQ(run.outcome, Outcome::kInterrupted);
  EXPECT_EQ(run.reason, RunReason::kSignal);
  EXPECT_EQ(run.detail, QStringLiteral("SIGTERM"));
  EXPECT_TRUE(AccountRunLock::TryLock(QStringLiteral("qinglan")).has_value());
}

// The program itself, told SIGTERM or SIGINT, ends with 128 + the signal's number.
TEST(WindowProgram, ASignalEndsTheProgramWith128PlusItsNumber) {
  const char* binary = std::getenv("QINGLAN_BINARY");
  ASSERT_NE(binary, nullptr);
  for (const int signal_number : {SIGTERM, SIGINT}) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
      env.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QString::fromLocal8Bit(binary), {});
    ASSERT_TRUE(program.waitForStarted());
    // Until the window is up: its history is opened at its first paint, after the handlers are set.
    QTest::qWait(1500);
    ::kill(static_cast<pid_t>(program.processId()), signal_number);
    ASSERT_TRUE(program.waitForFinished(20000)) << program.readAll().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 128 + signal_number) << program.readAll().toStdString();
  }
}

}  // namespace
}  // namespace qinglan
