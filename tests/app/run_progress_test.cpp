// A one-click run's progress in the free end of the status line, and the notification at its end,
// through the real window against the practice site; pauses scaled to nothing, each one recorded.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QProgressBar>
#include <QTest>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "app/status_line_end.h"
#include "site_window.h"
#include "task_requests.h"
#include "tasks/points.h"

namespace qinglan {
namespace {

using testing::kTickedAtStart;
using testing::RequestsOf;

// What the free end showed right after one call of the observer.
struct Shown {
  bool running = false;
  QString count;
  int value = 0;
  int maximum = 0;
  QString tip;
  bool bar_shown = false;
  bool link_shown = false;
};

// Tells the window's own observer, as start-up fans the services' observer out to it, and records
// what the free end shows after each call. at_end runs after the window has been told of the end.
class ShownRecorder final : public RunObserver {
 public:
  explicit ShownRecorder(MainWindow& window) : window_(window) {}

  std::vector<Shown> shown;
  std::function<void()> at_end;

  void RunStarted(int steps, int pause_seconds) override {
    window_.RunProgress().RunStarted(steps, pause_seconds);
    Record();
  }
  void StepDone(const StepReport& report) override {
    window_.RunProgress().StepDone(report);
    Record();
  }
  void RunEnded() override {
    window_.RunProgress().RunEnded();
    if (at_end) at_end();
    Record();
  }

 private:
  void Record() {
    const StatusLineEnd* end = window_.StatusEnd();
    shown.push_back({end->RunShown(), end->StepCount(), end->Bar()->value(), end->Bar()->maximum(),
                     end->toolTip(), !end->Bar()->isHidden(), !end->HistoryLink()->isHidden()});
  }

  MainWindow& window_;
};

class RunProgressTest : public testing::SiteWindowTest {
 protected:
  void SetUp() override {
    SiteWindowTest::SetUp();
    pauses_.set_scale(0);
    recorder_ = std::make_unique<ShownRecorder>(Window());
    SetRunObserver(recorder_.get());
    Window().SetNotifier([this](const QString& text) { notified_.push_back(text); });
    Window().SelectPage(Ctl::高级选择夹1, 1);
    Window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
  }

  void LogIn() {
    Window().SetText(Ctl::登陆_账号, "qinglan");
    Window().SetText(Ctl::登陆_密码, "practice");
    Click(Ctl::登陆);
    ASSERT_TRUE(Enabled(Ctl::退出)) << "login failed";
    ASSERT_EQ(Label(Ctl::信息_积分), "100");
  }

  void RunTasks() {
    recorder_->shown.clear();
    Click(Ctl::任务完成);
  }

  std::unique_ptr<ShownRecorder> recorder_;
  std::vector<QString> notified_;
};

TEST(TimeLeftText, MinutesAndSeconds) {
  const struct {
    int seconds;
    const char16_t* text;
  } cases[] = {{0, u"0秒"},       {59, u"59秒"},     {60, u"1分0秒"},
               {112, u"1分52秒"}, {218, u"3分38秒"}, {-4, u"0秒"}};
  for (const auto& c : cases) EXPECT_EQ(TimeLeftText(c.seconds), QString::fromUtf16(c.text)) << c.seconds;
}

// Idle, the strip holds only the small link; during the run the count and the bar go through every
// step, the tool tip naming the step's task and the pauses still ahead; at the end only the link.
TEST_F(RunProgressTest, CountsEveryStepOfTheRunAndClearsAtTheEnd) {
  const StatusLineEnd* end = Window().StatusEnd();
  EXPECT_FALSE(end->RunShown());
  EXPECT_FALSE(end->Bar()->isVisible());
  EXPECT_TRUE(end->HistoryLink()->isVisible());
  LogIn();
  RunTasks();

  const std::vector<testing::ExpectedRequest> steps = RequestsOf(kTickedAtStart);
  const int n = static_cast<int>(steps.size());
  ASSERT_EQ(recorder_->shown.size(), steps.size() + 2) << "start, each step, end";
  const Shown& start = recorder_->shown.front();
  EXPECT_TRUE(start.running);
  EXPECT_EQ(start.count, QStringLiteral(u"0/%1").arg(n));
  EXPECT_EQ(start.tip, QStringLiteral(u"还剩 1分47秒"));  // the 107 s of the boxes ticked at start
  EXPECT_TRUE(start.bar_shown);
  EXPECT_FALSE(start.link_shown);

  int pause_left =
      std::accumulate(steps.begin(), steps.end(), 0,
                      [](int sum, const testing::ExpectedRequest& r) { return sum + r.pause_s; });
  for (int k = 1; k <= n; ++k) {
    SCOPED_TRACE(k);
    const testing::ExpectedRequest& step = steps[static_cast<std::size_t>(k - 1)];
    const Shown& s = recorder_->shown[static_cast<std::size_t>(k)];
    EXPECT_TRUE(s.running);
    EXPECT_EQ(s.count, QStringLiteral(u"%1/%2").arg(k).arg(n));
    EXPECT_EQ(s.value, k);
    EXPECT_EQ(s.maximum, n);
    const QString task = testing::Unicode(Window().ReadText(testing::ControlNamed(step.box)));
    EXPECT_EQ(s.tip, task + QStringLiteral(u" — 还剩 ") + TimeLeftText(pause_left));
    EXPECT_TRUE(s.bar_shown);
    EXPECT_FALSE(s.link_shown);
    pause_left -= step.pause_s;
  }

  const Shown& last = recorder_->shown.back();
  EXPECT_FALSE(last.running);
  EXPECT_EQ(last.count, QString());
  EXPECT_EQ(last.tip, QString());
  EXPECT_FALSE(last.bar_shown);
  EXPECT_TRUE(last.link_shown);
  EXPECT_FALSE(end->Bar()->isVisible());
  EXPECT_TRUE(end->HistoryLink()->isVisible());
}

// The status line's two parts are as they were: the strip lies right of them.
TEST_F(RunProgressTest, TheStripLiesRightOfTheTwoParts) {
  const StatusLineEnd* end = Window().StatusEnd();
  const QWidget* status = Window().findChild<QWidget*>(testing::Unicode(Ctl::状态条1));
  ASSERT_EQ(end->parentWidget(), status);
  EXPECT_EQ(end->geometry(), QRect(770, 0, 47, 20));
  EXPECT_EQ(end->HistoryLink()->text(), QStringLiteral(u"今日/历史"));
  EXPECT_LE(end->HistoryLink()->sizeHint().width(), 47);
}

// Not in front: a notification says the run is done, with the points gained when the window shows
// them after the run (here a refresh as the run ends, a request that lets events run), without when
// it does not.
TEST_F(RunProgressTest, NotifiesWhenTheWindowIsNotActive) {
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  ASSERT_FALSE(Window().isActiveWindow());
  LogIn();
  recorder_->at_end = [this] { Recorder().SetText(Ctl::信息_积分, RefreshPoints(session_, Svc()).cell); };
  RunTasks();
  const int gained = site_.Points("qinglan") - 100;
  ASSERT_GT(gained, 0);
  ASSERT_EQ(Label(Ctl::信息_积分), std::to_string(site_.Points("qinglan")));
  EXPECT_EQ(notified_, std::vector<QString>{QStringLiteral(u"积分任务已经完成：+%1").arg(gained)});

  // Points unchanged on the window: nothing is known of a gain.
  notified_.clear();
  recorder_->at_end = nullptr;
  RunTasks();
  EXPECT_EQ(notified_, std::vector<QString>{QStringLiteral(u"积分任务已经完成")});
}

TEST_F(RunProgressTest, NoNotificationWhileTheWindowIsActive) {
  Window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
  LogIn();
  recorder_->at_end = [this] { Recorder().SetText(Ctl::信息_积分, RefreshPoints(session_, Svc()).cell); };
  RunTasks();
  EXPECT_GT(site_.Points("qinglan"), 100);
  EXPECT_TRUE(notified_.empty());
}

}  // namespace
}  // namespace qinglan
