// Retention: old task steps pruned, runs (the points record) kept, the freed pages given back to
// the file system; on a real file in a temporary folder.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

#include "history/history.h"
#include "raw_database.h"

namespace qinglan {
namespace {

std::string Str(const QString& text) {
  return text.toStdString();
}

const QDate kToday(2026, 6, 1);

// A run a day, days_ago days before kToday at 08:00 local time, with steps long replies each (a
// few pages' worth per run, so that pruning frees whole pages).
void WriteDays(HistoryDb& history, const QString& account, int from_days_ago, int to_days_ago, int steps) {
  std::vector<RecordedRun> runs;
  for (int d = from_days_ago; d >= to_days_ago; --d) {
    RecordedRun recorded;
    recorded.run.account = account;
    recorded.run.front_end = FrontEnd::kCli;
    recorded.run.start = QDateTime(kToday.addDays(-d), QTime(8, 0));
    for (int s = 0; s < steps; ++s) {
      recorded.steps.push_back({0, QStringLiteral(u"查看话题"), QString(300, u'领'),
                                recorded.run.start.addSecs(10 * (s + 1)), s % 2 == 1});
    }
    recorded.run.end = recorded.run.start.addSecs(10 * (steps + 1));
    recorded.run.outcome = Outcome::kDone;
    recorded.run.points_before = 100 + d;
    recorded.run.points_after = 101 + d;
    runs.push_back(recorded);
  }
  ASSERT_TRUE(history.AddRuns(runs)) << Str(history.LastError());
}

TEST(HistoryPrune, RemovesOldStepsOnlyKeepsEveryRunAndTheFileShrinks) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral(u"history.sqlite"));
  std::optional<HistoryDb> history = HistoryDb::Open(file, nullptr);
  ASSERT_TRUE(history.has_value());
  // 30 days kept: days 40 to 31 before today are older, 30 to 0 are kept (day 30 from its start).
  WriteDays(*history, QStringLiteral(u"alice"), 40, 0, 20);
  WriteDays(*history, QStringLiteral(u"bob"), 40, 35, 20);
  const auto steps_of = [&](int days_ago, const QString& account) {
    for (const RunRecord& run : history->Runs(account, {})) {
      if (run.start.date() == kToday.addDays(-days_ago)) return history->Steps(run.id).size();
    }
    return std::size_t{999};
  };
  ASSERT_EQ(steps_of(31, QStringLiteral(u"alice")), 20u);
  const qint64 size_before = QFileInfo(file).size();

  const Pruned pruned = history->Prune(30, kToday);
  ASSERT_TRUE(pruned.done) << Str(pruned.error);
  EXPECT_EQ(pruned.steps, (10 + 6) * 20);
  // Every run stays, with its points.
  EXPECT_EQ(history->Runs(QStringLiteral(u"alice"), {}).size(), 41u);
  EXPECT_EQ(history->Runs(QStringLiteral(u"bob"), {}).size(), 6u);
  EXPECT_EQ(history->Runs(QStringLiteral(u"bob"), {}).back().points_after, 141);
  EXPECT_EQ(steps_of(31, QStringLiteral(u"alice")), 0u);
  EXPECT_EQ(steps_of(40, QStringLiteral(u"alice")), 0u);
  EXPECT_EQ(steps_of(30, QStringLiteral(u"alice")), 20u);
  EXPECT_EQ(steps_of(0, QStringLiteral(u"alice")), 20u);
  EXPECT_EQ(steps_of(35, QStringLiteral(u"bob")), 0u);

  // The pages are given back: the file itself is smaller, by what Prune said.
  const qint64 size_after = QFileInfo(file).size();
  // A third of the steps went: the file is at least a quarter smaller.
  EXPECT_LT(size_after, size_before * 3 / 4) << size_before << " -> " << size_after;
  EXPECT_EQ(pruned.bytes, size_before - size_after);

  // Nothing more to do the second time; at least one day is always kept.
  const Pruned again = history->Prune(30, kToday);
  EXPECT_TRUE(again.done);
  EXPECT_EQ(again.steps, 0);
  EXPECT_EQ(again.bytes, 0);
  const Pruned none = history->Prune(0, kToday);
  EXPECT_FALSE(none.done);
  EXPECT_TRUE(none.too_few_days);
}

// A file made before pruning existed has no incremental vacuum: its first open by this version gives
// it one (a VACUUM, keeping every row), and a prune then shrinks it too.
TEST(HistoryPrune, AnOlderFileTakesIncrementalVacuumAtOpenAndShrinks) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral(u"history.sqlite"));
  {
    std::optional<HistoryDb> history = HistoryDb::Open(file, nullptr);
    ASSERT_TRUE(history.has_value());
    WriteDays(*history, QStringLiteral(u"alice"), 40, 0, 20);
  }
  {
    const test_support::RawDatabase raw(file);
    raw.Exec({u"PRAGMA auto_vacuum = NONE", u"VACUUM"});
    ASSERT_EQ(raw.Int(QStringLiteral(u"PRAGMA auto_vacuum")), 0);
  }
  std::optional<HistoryDb> history = HistoryDb::Open(file, nullptr);
  ASSERT_TRUE(history.has_value());
  {
    const test_support::RawDatabase raw(file);
    EXPECT_EQ(raw.Int(QStringLiteral(u"PRAGMA auto_vacuum")), 2);  // incremental
    EXPECT_EQ(raw.Int(QStringLiteral(u"SELECT count(*) FROM steps")), 41 * 20);
  }
  const qint64 size_before = QFileInfo(file).size();
  const Pruned pruned = history->Prune(30, kToday);
  ASSERT_TRUE(pruned.done) << Str(pruned.error);
  EXPECT_EQ(pruned.steps, 10 * 20);
  // (The VACUUM at open may still sit in the WAL, so the file's size before is only roughly its own.)
  EXPECT_LT(QFileInfo(file).size(), size_before);
  EXPECT_GT(pruned.bytes, 0);
}

}  // namespace
}  // namespace qinglan
