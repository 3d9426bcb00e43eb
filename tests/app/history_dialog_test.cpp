// "今日 / 历史": opened through the status line's link on the real window, reading a history file
// written with the history module into the test's own data folder, every row's time given.
#include "app/history_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/status_line_end.h"
#include "app/window_runs.h"
#include "cli/history_words.h"
#include "core/language.h"
#include "history/history.h"
#include "site_window.h"
#include "task_requests.h"

namespace qinglan {
namespace {

using testing::kTickedAtStart;
using testing::RequestsOf;

QString U(const char16_t* text) {
  return QString::fromUtf16(text);
}

class HistoryDialogTest : public testing::SiteWindowTest {
 protected:
  void SetUp() override {
    SiteWindowTest::SetUp();
    // The dialog as a member under a Chinese locale sees it; English is checked on its own below.
    ASSERT_TRUE(UseLanguage(QLocale(QLocale::Chinese, QLocale::China))) << "the built translation is missing";
    Window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
  }
  void TearDown() override {
    UseLanguage(QLocale::c());
    SiteWindowTest::TearDown();
  }

  struct Step {
    QString task;
    QString reply;
    bool claimed = true;  // the step claimed the task's reward
  };

  // A run of account that started at hour:00 local time days_ago days before today, with its steps.
  void WriteRun(HistoryDb& db, const QString& account, int days_ago, int hour, RunEnd end,
                const std::vector<Step>& steps = {}, FrontEnd front_end = FrontEnd::kCli) {
    const QDateTime start(today_.addDays(-days_ago), QTime(hour, 0));
    const qint64 run = db.BeginRun(account, front_end, start);
    ASSERT_GT(run, 0) << db.LastError().toStdString();
    int minute = 0;
    for (const Step& step : steps) {
      ASSERT_TRUE(db.AddStep(run, step.task, step.reply, step.claimed, start.addSecs(60 * ++minute)))
          << db.LastError().toStdString();
    }
    end.end = start.addSecs(60 * (minute + 1));
    ASSERT_TRUE(db.EndRun(run, end)) << db.LastError().toStdString();
  }

  HistoryDialog* OpenThroughTheLink() {
    QAbstractButton* link = Window().StatusEnd()->HistoryLink();
    EXPECT_TRUE(link->isVisible());
    QTest::mouseClick(link, Qt::LeftButton);
    HistoryDialog* dialog = Window().History();
    EXPECT_NE(dialog, nullptr);
    if (dialog != nullptr) {
      dialog->today = [this] { return today_; };
      dialog->Reload(saved_);
      Settle(dialog);
    }
    return dialog;
  }

  // Waits for the dialog's read on its worker thread to be shown.
  static void Settle(const HistoryDialog* dialog) {
    EXPECT_TRUE(QTest::qWaitFor([dialog] { return !dialog->Reading(); }, 20000)) << "the read never ended";
  }

  // The today table as text, row by row.
  static std::vector<std::vector<QString>> Rows(const QTableWidget* table) {
    std::vector<std::vector<QString>> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
      std::vector<QString> row;
      for (int c = 0; c < table->columnCount(); ++c) row.push_back(table->item(r, c)->text());
      rows.push_back(row);
    }
    return rows;
  }

  // Every column but the last (which takes the rest) is as wide as its widest text or its header.
  static void ExpectColumnsFit(const QTableWidget* table) {
    for (int c = 0; c + 1 < table->columnCount(); ++c) {
      EXPECT_EQ(table->columnWidth(c),
                std::max(static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(c),
                         table->horizontalHeader()->sectionSizeHint(c)))
          << "column " << c;
    }
  }

  // Waits for the days axis to be laid out with the label of day among its labels.
  static bool DaysAxisShows(const QChartView* view, const QDate& day) {
    const QString label = day.toString(QStringLiteral("M/d"));
    return QTest::qWaitFor(
        [&] {
          for (const QGraphicsItem* item : view->scene()->items()) {
            const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
            if (text != nullptr && text->isVisible() && text->toPlainText() == label) return true;
          }
          return false;
        },
        5000);
  }

  // The points axis, [min, max], holds every point drawn, its ticks on multiples of a round step
  // (1, 2 or 5 times a power of ten).
  static void ExpectRoundPointsAxis(const QChartView* view, double min, double max) {
    const auto axes = view->chart()->axes(Qt::Vertical);
    ASSERT_EQ(axes.size(), 1);
    const auto* axis = qobject_cast<const QValueAxis*>(axes.front());
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->min(), min);
    EXPECT_EQ(axis->max(), max);
    for (const auto& [name, line] : Lines(view)) {
      for (const auto& [day, points] : line) {
        EXPECT_LT(axis->min(), static_cast<double>(points)) << name.toStdString();
        EXPECT_GT(axis->max(), static_cast<double>(points)) << name.toStdString();
      }
    }
    const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    EXPECT_TRUE(step == power || step == 2 * power || step == 5 * power) << step;
    EXPECT_EQ(std::fmod(axis->min(), step), 0.0);
  }

  // Each line's colour by its account.
  static std::map<QString, QColor> Colours(const QChartView* view) {
    std::map<QString, QColor> colours;
    for (QAbstractSeries* series : view->chart()->series()) {
      if (auto* line = dynamic_cast<QLineSeries*>(series)) colours[line->name()] = line->color();
    }
    return colours;
  }

  // Each line of the chart: account -> (day, points) in order.
  static std::map<QString, std::vector<std::pair<QDate, qint64>>> Lines(const QChartView* view) {
    std::map<QString, std::vector<std::pair<QDate, qint64>>> lines;
    for (QAbstractSeries* series : view->chart()->series()) {
      auto* line = dynamic_cast<QLineSeries*>(series);
      if (line == nullptr) continue;
      auto& points = lines[line->name()];
      for (const QPointF& p : line->points()) {
        points.emplace_back(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(p.x())).date(),
                            static_cast<qint64>(p.y()));
      }
    }
    return lines;
  }

  // A fixed "today" a little in the past, so every row written for it lies before now.
  QDate today_ = QDate::currentDate().addDays(-1);
  QStringList saved_;
};

TEST_F(HistoryDialogTest, WithoutHistorySaysHowToGetSome) {
  HistoryDialog* dialog = OpenThroughTheLink();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(dialog->Notice().contains(U(u"一键完成"))) << dialog->Notice().toStdString();
  EXPECT_TRUE(dialog->Notice().contains(QStringLiteral("qinglan-cli run")));
  EXPECT_FALSE(dialog->TodayTable()->isVisible());
  // Only looking makes no file.
  EXPECT_FALSE(QFile::exists(HistoryFilePath()));

  // A file with no run in it says the same.
  ASSERT_TRUE(HistoryDb::Open(HistoryFilePath(), nullptr).has_value());
  dialog->Reload({});
  Settle(dialog);
  EXPECT_TRUE(dialog->Notice().contains(QStringLiteral("qinglan-cli run")));
}

// Outside a Chinese locale the dialog speaks English; the window's captions it names stay as they are.
TEST_F(HistoryDialogTest, SpeaksTheMembersLanguage) {
  const struct {
    QLocale locale;
    const char16_t* title;
    const char16_t* first_header;
    const char16_t* notice;
  } cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), u"Today / History", u"Account",
       u"No run has been recorded yet"},
      {QLocale(QLocale::German, QLocale::Germany), u"Today / History", u"Account",
       u"No run has been recorded yet"},
      {QLocale(QLocale::Chinese, QLocale::Taiwan), u"今日 / 历史", u"账号", u"还没有运行记录"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale.name().toStdString());
    EXPECT_EQ(UseLanguage(c.locale), SpeaksChinese(c.locale));
    HistoryDialog dialog(nullptr);
    dialog.Reload({});
    Settle(&dialog);
    EXPECT_EQ(dialog.windowTitle(), U(c.title));
    EXPECT_EQ(dialog.TodayTable()->horizontalHeaderItem(0)->text(), U(c.first_header));
    EXPECT_TRUE(dialog.Notice().startsWith(U(c.notice))) << dialog.Notice().toStdString();
    EXPECT_TRUE(dialog.Notice().contains(U(u"“一键完成”")) || dialog.Notice().contains(U(u"\"一键完成\"")))
        << dialog.Notice().toStdString();
  }
}

TEST_F(HistoryDialogTest, ShowsTodayPerAccountALineOfPointsPerAccountAndTheLastRunsSteps) {
  {
    HistoryOpening said;
    std::optional<HistoryDb> db = HistoryDb::Open(HistoryFilePath(), &said);
    ASSERT_TRUE(db.has_value()) << said.error.toStdString();
    // alice: a run a day for three days, the last one today with two tasks.
    WriteRun(*db, QStringLiteral("alice"), 2, 8, {Outcome::kDone, {}, 100, 104, U(u"签到成功"), {}, true});
    WriteRun(*db, QStringLiteral("alice"), 1, 8, {Outcome::kDone, {}, 104, 109, U(u"签到成功"), {}, true});
    WriteRun(*db, QStringLiteral("alice"), 0, 8, {Outcome::kDone, {}, 109, 121, U(u"签到成功"), {}, true},
             {{U(u"查看话题"), U(u"领取成功")},
              {U(u"浏览小说"), U(u"领取成功")},
              {U(u"浏览小说"), U(u"奖励已发放")}});
    // bob: points known two days ago; today a captcha stopped the run.
    WriteRun(*db, QStringLiteral("bob"), 2, 9, {Outcome::kDone, {}, 50, 55, U(u"签到成功"), {}});
    WriteRun(
        *db, QStringLiteral("bob"), 0, 9,
        {Outcome::kNeedsYou, U(u"登录要输入验证码：请在窗口里登陆一次"), std::nullopt, std::nullopt, {}, {}});
    // The latest run with steps: carol in the window, an hour later, one task accepted and claimed.
    WriteRun(*db, QStringLiteral("carol"), 0, 10, {Outcome::kDone, {}, 7, 9, {}, {}},
             {{U(u"逛盒币商城"), U(u"任务：逛盒币商城"), false}, {U(u"逛盒币商城"), U(u"领取成功")}},
             FrontEnd::kWindow);
    // eve: today the network failed her run.
    WriteRun(*db, QStringLiteral("eve"), 0, 11,
             {Outcome::kFailed, U(u"网络不通：连接被拒绝"), std::nullopt, std::nullopt, {}, {}});
    // frank: a name whose login was refused three days ago, and never since.
    WriteRun(*db, QStringLiteral("frank"), 3, 9,
             {Outcome::kNeedsYou, U(u"密码错误"), std::nullopt, std::nullopt, {}, {}});
  }
  saved_ = {QStringLiteral("dave"), QStringLiteral("Alice")};  // as the account box lists them
  HistoryDialog* dialog = OpenThroughTheLink();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(dialog->Notice(), QString());

  // Saved accounts first in the account box's order (alice matched without case), then the others
  // that ran today, by name; frank ran on an earlier day only.
  const std::vector<std::vector<QString>> today = {
      {QStringLiteral("dave"), U(u"未签到"), QStringLiteral("0"), U(u"—"), U(u"—"), {}},
      {QStringLiteral("Alice"),
       U(u"已签到"),
       QStringLiteral("2"),
       QStringLiteral("121"),
       QStringLiteral("+12"),
       {}},
      {QStringLiteral("bob"), U(u"未签到"), QStringLiteral("0"), QStringLiteral("55"), U(u"—"),
       U(u"登录要输入验证码：请在窗口里登陆一次")},
      {QStringLiteral("carol"),
       U(u"未签到"),
       QStringLiteral("1"),
       QStringLiteral("9"),
       QStringLiteral("+2"),
       {}},
      {QStringLiteral("eve"), U(u"未签到"), QStringLiteral("0"), U(u"—"), U(u"—"),
       U(u"失败：网络不通：连接被拒绝")},
  };
  EXPECT_EQ(Rows(dialog->TodayTable()), today);
  ExpectColumnsFit(dialog->TodayTable());
  EXPECT_EQ(dialog->TodayTable()->item(4, 5)->toolTip(), U(u"失败：网络不通：连接被拒绝"));
  EXPECT_EQ(dialog->TodayTable()->item(1, 1)->toolTip(), U(u"签到成功"));

  using Line = std::vector<std::pair<QDate, qint64>>;
  const std::map<QString, Line> lines = {
      {QStringLiteral("alice"), {{today_.addDays(-2), 104}, {today_.addDays(-1), 109}, {today_, 121}}},
      {QStringLiteral("bob"), {{today_.addDays(-2), 55}, {today_.addDays(-1), 55}, {today_, 55}}},
      {QStringLiteral("carol"), {{today_, 9}}},
  };
  EXPECT_EQ(Lines(dialog->Chart()), lines);
  ExpectRoundPointsAxis(dialog->Chart(), 0, 200);  // points 9 to 121
  EXPECT_EQ(dialog->ChartDays(), 30);

  EXPECT_TRUE(dialog->LastRunTitle().startsWith(U(u"carol，窗口，"))) << dialog->LastRunTitle().toStdString();
  const std::vector<std::vector<QString>> steps = {
      {QStringLiteral("10:01:00"), U(u"逛盒币商城"), U(u"任务：逛盒币商城")},
      {QStringLiteral("10:02:00"), U(u"逛盒币商城"), U(u"领取成功")},
  };
  EXPECT_EQ(Rows(dialog->StepsTable()), steps);
}

// The chart spans 30 or 90 days; points older than the span are left out.
TEST_F(HistoryDialogTest, NinetyDaysReachFurtherBack) {
  {
    std::optional<HistoryDb> db = HistoryDb::Open(HistoryFilePath(), nullptr);
    ASSERT_TRUE(db.has_value());
    WriteRun(*db, QStringLiteral("alice"), 60, 8, {Outcome::kDone, {}, 10, 20, {}, {}});
    WriteRun(*db, QStringLiteral("alice"), 80, 8, {Outcome::kDone, {}, 5, 8, {}, {}});
  }
  HistoryDialog* dialog = OpenThroughTheLink();
  ASSERT_NE(dialog, nullptr);
  // In the last 30 days alice's latest known points stand for every day.
  auto lines = Lines(dialog->Chart());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[QStringLiteral("alice")].size(), 30u);
  // The axis starts half a day before the first day, and says so.
  EXPECT_TRUE(DaysAxisShows(dialog->Chart(), today_.addDays(-30)));
  EXPECT_EQ(lines[QStringLiteral("alice")].front(), std::make_pair(today_.addDays(-29), qint64{20}));

  QTest::mouseClick(dialog->findChildren<QRadioButton*>().at(1), Qt::LeftButton);
  Settle(dialog);
  EXPECT_EQ(dialog->ChartDays(), 90);
  lines = Lines(dialog->Chart());
  const auto& alice = lines[QStringLiteral("alice")];
  ASSERT_EQ(alice.size(), 81u);                   // from the first day with points on
  ExpectRoundPointsAxis(dialog->Chart(), 5, 25);  // points 8 to 20
  EXPECT_TRUE(DaysAxisShows(dialog->Chart(), today_.addDays(-90)));
  EXPECT_EQ(alice.front(), std::make_pair(today_.addDays(-80), qint64{8}));
  EXPECT_EQ(alice[20], std::make_pair(today_.addDays(-60), qint64{20}));
}

// Each line is named in the legend by its account; beyond eight accounts a list beside the chart
// picks the lines (the saved accounts first, the others by name with numbers as numbers, the first
// eight drawn until the user picks), and the legend names what is drawn.
TEST_F(HistoryDialogTest, LinesAreNamedAndBeyondEightAccountsAListPicksThem) {
  const auto legend = [](const QChartView* view) {
    QStringList names;
    for (const QLegendMarker* marker : view->chart()->legend()->markers()) names << marker->label();
    return names;
  };
  std::optional<HistoryDb> db = HistoryDb::Open(HistoryFilePath(), nullptr);
  ASSERT_TRUE(db.has_value());
  for (int i = 1; i <= 3; ++i) {
    WriteRun(*db, QStringLiteral("acct%1").arg(i), 1, 8, {Outcome::kDone, {}, 10 * i, 10 * i + 1, {}, {}});
  }
  HistoryDialog* dialog = OpenThroughTheLink();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->Chart()->chart()->legend()->isVisible());
  EXPECT_EQ(legend(dialog->Chart()), QStringList({"acct1", "acct2", "acct3"}));
  EXPECT_FALSE(dialog->Picks()->isVisible());

  for (int i = 4; i <= 12; ++i) {
    WriteRun(*db, QStringLiteral("acct%1").arg(i), 1, 8, {Outcome::kDone, {}, 10 * i, 10 * i + 1, {}, {}});
  }
  saved_ = {QStringLiteral("acct11"), QStringLiteral("ACCT5")};
  dialog->Reload(saved_);
  Settle(dialog);
  ASSERT_TRUE(dialog->Picks()->isVisible());
  QStringList listed;
  QStringList checked;
  for (int i = 0; i < dialog->Picks()->count(); ++i) {
    listed << dialog->Picks()->item(i)->text();
    if (dialog->Picks()->item(i)->checkState() == Qt::Checked) checked << listed.back();
  }
  EXPECT_EQ(listed.join(u' ').toStdString(),
            QStringList({"acct11", "acct5", "acct1", "acct2", "acct3", "acct4", "acct6", "acct7", "acct8",
                         "acct9", "acct10", "acct12"})
                .join(u' ')
                .toStdString());
  EXPECT_EQ(checked, listed.mid(0, HistoryDialog::kMostLines));
  EXPECT_EQ(legend(dialog->Chart()), checked);
  EXPECT_EQ(Lines(dialog->Chart()).size(), 8u);

  // Picked: one line fewer, another more; the picks outlast the next read.
  dialog->Picks()->item(2)->setCheckState(Qt::Unchecked);  // acct1
  dialog->Picks()->item(11)->setCheckState(Qt::Checked);   // acct12
  Settle(dialog);                                          // the lines picked are read
  auto lines = Lines(dialog->Chart());
  EXPECT_EQ(lines.count(QStringLiteral("acct1")), 0u);
  EXPECT_EQ(lines[QStringLiteral("acct12")],
            (std::vector<std::pair<QDate, qint64>>{{today_.addDays(-1), 121}, {today_, 121}}));
  // Read again as it stands: the same lines in the same colours and legend.
  const std::map<QString, QColor> colours = Colours(dialog->Chart());
  const QStringList drawn = legend(dialog->Chart());
  dialog->Reload(saved_);
  Settle(dialog);
  EXPECT_EQ(Colours(dialog->Chart()), colours);
  EXPECT_EQ(legend(dialog->Chart()), drawn);
  Window().HistoryChanged();
  Settle(dialog);
  lines = Lines(dialog->Chart());
  EXPECT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines.count(QStringLiteral("acct1")), 0u);
  EXPECT_EQ(lines.count(QStringLiteral("acct12")), 1u);
  EXPECT_EQ(HistoryDialog::PointTip(QStringLiteral("acct12"), QDate(2026, 3, 9), 121),
            U(u"acct12\n2026年3月9日\n积分 121"));
}

// A run's end written while the dialog is open shows once the window hears of it.
TEST_F(HistoryDialogTest, HistoryChangedRereadsAnOpenDialog) {
  std::optional<HistoryDb> db = HistoryDb::Open(HistoryFilePath(), nullptr);
  ASSERT_TRUE(db.has_value());
  WriteRun(*db, QStringLiteral("alice"), 0, 8, {Outcome::kDone, {}, 100, 101, U(u"签到成功"), {}});
  HistoryDialog* dialog = OpenThroughTheLink();
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->TodayTable()->rowCount(), 1);
  EXPECT_EQ(dialog->TodayTable()->item(0, 3)->text(), QStringLiteral("101"));

  WriteRun(*db, QStringLiteral("alice"), 0, 9, {Outcome::kDone, {}, 101, 117, {}, {}},
           {{U(u"查看话题"), U(u"领取成功")}}, FrontEnd::kWindow);
  WriteRun(*db, QStringLiteral("bob"), 0, 10, {Outcome::kNeedsYou, U(u"密码错误"), {}, {}, {}, {}});
  Window().HistoryChanged();
  // Read on its worker thread: until the new rows are there the dialog shows what it had.
  EXPECT_TRUE(dialog->Reading());
  EXPECT_EQ(dialog->TodayTable()->rowCount(), 1);
  EXPECT_EQ(dialog->TodayTable()->item(0, 3)->text(), QStringLiteral("101"));
  Settle(dialog);
  EXPECT_EQ(Rows(dialog->TodayTable()).size(), 2u);
  EXPECT_EQ(dialog->TodayTable()->item(0, 3)->text(), QStringLiteral("117"));
  ExpectColumnsFit(dialog->TodayTable());
  ExpectColumnsFit(dialog->StepsTable());
  // The same line, its point moved.
  EXPECT_EQ(
      Lines(dialog->Chart()),
      (std::map<QString, std::vector<std::pair<QDate, qint64>>>{{QStringLiteral("alice"), {{today_, 117}}}}));
  EXPECT_EQ(dialog->TodayTable()->item(0, 4)->text(), QStringLiteral("+17"));
  EXPECT_EQ(dialog->TodayTable()->item(1, 5)->text(), U(u"密码错误"));
  // bob's run is the latest, but a login alone: the last steps are alice's.
  EXPECT_TRUE(dialog->LastRunTitle().startsWith(U(u"alice，窗口，"))) << dialog->LastRunTitle().toStdString();
  EXPECT_EQ(
      Rows(dialog->StepsTable()),
      (std::vector<std::vector<QString>>{{QStringLiteral("09:01:00"), U(u"查看话题"), U(u"领取成功")}}));

  // A closed dialog is left alone until it is opened again.
  dialog->close();
  WriteRun(*db, QStringLiteral("carol"), 0, 11, {Outcome::kDone, {}, 1, 2, {}, {}});
  Window().HistoryChanged();
  EXPECT_FALSE(dialog->Reading());
  EXPECT_EQ(dialog->TodayTable()->rowCount(), 2);
}

// Wired as start-up wires the window: the history recorder of the handlers tells the window's
// progress of each step and the window of each end it writes. Two accounts' real runs against the
// practice site show in the dialog left open meanwhile.
TEST_F(HistoryDialogTest, TwoRealRunsShowInTheOpenDialog) {
  today_ = QDate::currentDate();
  site_.AddMember("bob", "bobpw", "bob", 100);
  pauses_.set_scale(0);
  WindowRuns runs(HistoryFilePath(), &Window().RunProgress());
  runs.history_changed = [this] { Window().HistoryChanged(); };
  runs_ = &runs;
  Window().SetHandlers(MakeHandlers(Recorder(), session_, Svc(), runs_));
  HistoryDialog* dialog = OpenThroughTheLink();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->Notice().contains(QStringLiteral("qinglan-cli run")));

  std::vector<QString> counts_seen;
  Recorder().on_status_write = [&](int, const Text&) {
    counts_seen.push_back(Window().StatusEnd()->StepCount());
  };
  for (const auto& [account, password] : {std::pair{"qinglan", "practice"}, std::pair{"bob", "bobpw"}}) {
    SCOPED_TRACE(account);
    if (Enabled(Ctl::退出)) Click(Ctl::退出);
    Window().SetText(Ctl::登陆_账号, account);
    Window().SetText(Ctl::登陆_密码, password);
    Click(Ctl::登陆);
    ASSERT_TRUE(Enabled(Ctl::退出));
    Window().SelectPage(Ctl::高级选择夹1, 1);
    Click(Ctl::任务完成);
    EXPECT_FALSE(Window().StatusEnd()->RunShown());
  }
  // The progress was told through the recorder: the count ran up to the last step.
  const QString last_count = QStringLiteral(u"%1/%1").arg(RequestsOf(kTickedAtStart).size());
  EXPECT_NE(std::find(counts_seen.begin(), counts_seen.end(), last_count), counts_seen.end());

  Settle(dialog);
  EXPECT_EQ(dialog->Notice(), QString());
  std::map<QString, std::vector<QString>> rows;
  for (const std::vector<QString>& row : Rows(dialog->TodayTable())) rows[row[0]] = row;
  ASSERT_EQ(rows.size(), 2u);
  for (const char* account : {"qinglan", "bob"}) {
    SCOPED_TRACE(account);
    const std::vector<QString>& row = rows[QString::fromLatin1(account)];
    ASSERT_EQ(row.size(), 6u);
    // Which steps claimed a reward is the recorder's to say (the window's recorder here says
    // nothing of it yet); the steps themselves are all there, below.
    EXPECT_EQ(row[3], QStringLiteral("100"));  // the points the login showed
    EXPECT_EQ(row[5], QString());
  }
  using Line = std::vector<std::pair<QDate, qint64>>;
  const std::map<QString, Line> lines = {{QStringLiteral("bob"), {{today_, 100}}},
                                         {QStringLiteral("qinglan"), {{today_, 100}}}};
  EXPECT_EQ(Lines(dialog->Chart()), lines);
  EXPECT_TRUE(dialog->LastRunTitle().startsWith(U(u"bob，窗口，"))) << dialog->LastRunTitle().toStdString();
  EXPECT_EQ(dialog->StepsTable()->rowCount(), static_cast<int>(RequestsOf(kTickedAtStart).size()));
  Recorder().on_status_write = nullptr;
  runs_ = nullptr;
}

// What opening the file said reaches the dialog: a damaged file is set aside and a new one begun.
TEST_F(HistoryDialogTest, WhatOpeningTheFileSaidIsShown) {
  const QString path = HistoryFilePath();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  QFile junk(path);
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write(QByteArray(4096, 'x'));
  junk.close();
  HistoryDialog* dialog = OpenThroughTheLink();
  ASSERT_NE(dialog, nullptr);
  const QStringList aside =
      QDir(QFileInfo(path).path()).entryList({QStringLiteral("history.sqlite.damaged-*")});
  ASSERT_FALSE(aside.isEmpty());
  // The words of the copy set aside by the read that opened the file first.
  HistoryOpening said;
  said.what = HistoryOpened::kDamagedSetAside;
  said.file = QFileInfo(path).absoluteFilePath();
  bool worded = false;
  for (const QString& name : aside) {
    said.set_aside = QFileInfo(path).absolutePath() + u'/' + name;
    worded = worded || dialog->Notice().contains(HistoryOpeningWords(said));
  }
  EXPECT_TRUE(worded) << dialog->Notice().toStdString() << " " << aside.join(u' ').toStdString();
  EXPECT_TRUE(dialog->Notice().contains(QStringLiteral("qinglan-cli run")));
}

TEST_F(HistoryDialogTest, WindowAndDialogCarryTheProgramsIcon) {
  EXPECT_FALSE(Window().windowIcon().isNull());
  EXPECT_FALSE(Window().windowIcon().pixmap(32, 32).isNull()) << "the SVG icon engine plugin is missing";
  HistoryDialog* dialog = OpenThroughTheLink();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowIcon().pixmap(32, 32).toImage(), Window().windowIcon().pixmap(32, 32).toImage());
}

}  // namespace
}  // namespace qinglan
