// What the history dialog is given to show, read from a real file in a temporary folder without a
// window: today's rows, the chart's accounts and lines, the last run with its steps.
#include "history/history_view.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

#include "history/history.h"

namespace qinglan {
namespace {

QDateTime At(const QDate& day, int hour, int minute) {
  return QDateTime(day, QTime(hour, minute), Qt::LocalTime);
}

std::vector<QString> Names(const std::vector<AccountDay>& rows) {
  std::vector<QString> names;
  for (const AccountDay& row : rows) names.push_back(row.account);
  return names;
}

std::vector<QString> Names(const std::vector<AccountPoints>& lines) {
  std::vector<QString> names;
  for (const AccountPoints& line : lines) names.push_back(line.account);
  return names;
}

class HistoryViewRead : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  [[nodiscard]] QString Path() const { return dir_.filePath(QStringLiteral(u"history.sqlite")); }

  // One finished run of account on day with points before and after and a claimed step per task.
  void Run(HistoryDb& db, const QString& account, const QDate& day, int hour, qint64 before, qint64 after,
           const std::vector<QString>& tasks = {}) {
    const QDateTime start = At(day, hour, 0);
    const qint64 run = db.BeginRun(account, FrontEnd::kCli, start);
    ASSERT_GT(run, 0) << db.LastError().toStdString();
    int minute = 0;
    for (const QString& task : tasks) {
      ASSERT_TRUE(db.AddStep(run, task, QStringLiteral(u"领取成功"), true, start.addSecs(60 * ++minute)));
    }
    RunEnd end;
    end.points_before = before;
    end.points_after = after;
    end.end = start.addSecs(600);
    end.signed_in = true;
    ASSERT_TRUE(db.EndRun(run, end)) << db.LastError().toStdString();
  }

  std::optional<HistoryDb> Open() {
    HistoryOpening said;
    std::optional<HistoryDb> db = HistoryDb::Open(Path(), &said);
    EXPECT_TRUE(db.has_value()) << said.error.toStdString();
    return db;
  }

  static inline const QDate kDay{2024, 3, 10};
  QTemporaryDir dir_;
};

TEST_F(HistoryViewRead, WithoutAFileNothingIsReadAndNoneIsMade) {
  const HistoryView view =
      HistoryViewReader(Path()).Read({{QStringLiteral(u"alice")}, std::nullopt, kDay, 30});
  EXPECT_FALSE(view.has_file);
  EXPECT_FALSE(view.opened);
  EXPECT_FALSE(view.opening.has_value());
  EXPECT_FALSE(view.last_run.has_value());
  EXPECT_FALSE(QFileInfo::exists(Path()));
}

TEST_F(HistoryViewRead, AFileWithNoRunIsOpenedAndShowsNoRows) {
  ASSERT_TRUE(Open().has_value());
  const HistoryView view =
      HistoryViewReader(Path()).Read({{QStringLiteral(u"alice")}, std::nullopt, kDay, 30});
  EXPECT_TRUE(view.has_file);
  EXPECT_TRUE(view.opened);
  EXPECT_FALSE(view.opening.has_value());
  EXPECT_FALSE(view.last_run.has_value());
  EXPECT_TRUE(view.today.empty());  // without a run nothing below is read
  EXPECT_TRUE(view.accounts.empty());
}

TEST_F(HistoryViewRead, AForeignFileIsSetAsideAndSaysSo) {
  QFile foreign(Path());
  ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
  foreign.write(QByteArray(8192, 'x'));
  foreign.close();
  const HistoryView view = HistoryViewReader(Path()).Read({{}, std::nullopt, kDay, 30});
  EXPECT_TRUE(view.has_file);
  EXPECT_TRUE(view.opened);
  ASSERT_TRUE(view.opening.has_value());
  EXPECT_EQ(view.opening->what, HistoryOpened::kDamagedSetAside);
  EXPECT_FALSE(view.last_run.has_value());
}

TEST_F(HistoryViewRead, TodayTheChartAndTheLastRunInTheDialogsOrder) {
  {
    std::optional<HistoryDb> db = Open();
    ASSERT_TRUE(db.has_value());
    Run(*db, QStringLiteral(u"acct10"), kDay.addDays(-1), 9, 100, 110);
    Run(*db, QStringLiteral(u"acct2"), kDay, 8, 50, 60);
    Run(*db, QStringLiteral(u"Bob"), kDay, 9, 300, 320);
    Run(*db, QStringLiteral(u"acct10"), kDay, 10, 110, 125,
        {QStringLiteral(u"签到"), QStringLiteral(u"分享游戏")});
  }
  // The saved account spelt otherwise, and one saved account that never ran.
  const HistoryViewAsk ask{{QStringLiteral(u"bob"), QStringLiteral(u"carol")}, std::nullopt, kDay, 30};
  const HistoryView view = HistoryViewReader(Path()).Read(ask);
  ASSERT_TRUE(view.opened);
  EXPECT_FALSE(view.opening.has_value());

  // The saved accounts first in the window's order, then the others that ran today by name.
  EXPECT_EQ(Names(view.today), (std::vector<QString>{QStringLiteral(u"bob"), QStringLiteral(u"carol"),
                                                     QStringLiteral(u"acct10"), QStringLiteral(u"acct2")}));
  EXPECT_EQ(view.today[2].tasks_claimed, 2);
  EXPECT_EQ(view.today[2].gain, 15);

  // The chart: saved first, then numbers as numbers; every line drawn with this few accounts.
  EXPECT_EQ(view.accounts, (std::vector<QString>{QStringLiteral(u"Bob"), QStringLiteral(u"acct2"),
                                                 QStringLiteral(u"acct10")}));
  EXPECT_EQ(Names(view.lines), view.accounts);
  ASSERT_EQ(view.lines[2].days.size(), 2U);
  EXPECT_EQ(view.lines[2].days[0].day, kDay.addDays(-1));
  EXPECT_EQ(view.lines[2].days[0].points, 110);
  EXPECT_EQ(view.lines[2].days[1].points, 125);

  // The last run started is shown with its steps, in their order.
  ASSERT_TRUE(view.last_run.has_value());
  EXPECT_EQ(view.last_run->account, QStringLiteral(u"acct10"));
  ASSERT_EQ(view.steps.size(), 2U);
  EXPECT_EQ(view.steps[0].task, QStringLiteral(u"签到"));
  EXPECT_EQ(view.steps[1].task, QStringLiteral(u"分享游戏"));
}

TEST_F(HistoryViewRead, BeyondTheMostLinesOnlyTheFirstOrThePickedAreRead) {
  constexpr int kAccounts = HistoryViewReader::kMostLines + 2;
  {
    std::optional<HistoryDb> db = Open();
    ASSERT_TRUE(db.has_value());
    for (int i = 1; i <= kAccounts; ++i) Run(*db, QStringLiteral(u"acct%1").arg(i), kDay, 8, i, i + 1);
  }
  const HistoryViewReader reader(Path());
  HistoryViewAsk ask{{}, std::nullopt, kDay, 30};
  HistoryView view = reader.Read(ask);
  ASSERT_EQ(view.accounts.size(), static_cast<std::size_t>(kAccounts));
  EXPECT_EQ(view.accounts.back(), QStringLiteral(u"acct10"));
  // Until the user picks, the first ones in the pick list's order.
  const std::vector<QString> first(view.accounts.begin(),
                                   view.accounts.begin() + HistoryViewReader::kMostLines);
  EXPECT_EQ(Names(view.lines), first);

  // Picked names match without case; the lines keep the list's order, not the picks'.
  ask.picked = QStringList{QStringLiteral(u"ACCT10"), QStringLiteral(u"acct3")};
  view = reader.Read(ask);
  EXPECT_EQ(Names(view.lines), (std::vector<QString>{QStringLiteral(u"acct3"), QStringLiteral(u"acct10")}));
  // Picking none draws none.
  ask.picked = QStringList{};
  EXPECT_TRUE(reader.Read(ask).lines.empty());
}

}  // namespace
}  // namespace qinglan
