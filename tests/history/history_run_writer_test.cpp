// A run recorded while the file is busy: another connection holds its write lock past the busy
// timeout (short here) while the run writes; after End the run is whole in the file, once.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "history/history.h"
#include "history/raw_database.h"

namespace qinglan {
namespace {

using namespace std::chrono_literals;
using test_support::RawDatabase;
using test_support::WriteLockHolder;

std::string Str(const QString& text) {
  return text.toStdString();
}

class RunWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  [[nodiscard]] QString File() const { return dir_.filePath(QStringLiteral(u"history.sqlite")); }

  std::optional<HistoryDb> Open(std::chrono::milliseconds busy_timeout) {
    HistoryOptions options;
    options.busy_timeout = busy_timeout;
    HistoryOpening said;
    std::optional<HistoryDb> history = HistoryDb::Open(File(), &said, options);
    EXPECT_TRUE(history.has_value()) << Str(said.error);
    return history;
  }

  // The run as the file has it: one line per run and per step.
  [[nodiscard]] QStringList FileRows() const {
    const RawDatabase raw(File());
    QStringList rows = raw.Column(QStringLiteral(
        u"SELECT account || ' ' || outcome || ' ' || start_ms || '-' || end_ms || ' '"
        u" || coalesce(points_before, 'null') || '>' || coalesce(points_after, 'null') || ' signed_in='"
        u" || signed_in FROM runs ORDER BY id"));
    rows << raw.Column(QStringLiteral(
        u"SELECT run || ' ' || task || ' ' || reply || ' ' || time_ms || ' claimed=' || claimed FROM steps"
        u" ORDER BY id"));
    return rows;
  }

  static inline const QDateTime kStart = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

  struct PlannedStep {
    const char16_t* task;
    const char16_t* reply;
    bool claimed;
  };
  static constexpr PlannedStep kSteps[] = {
      {u"查看话题", u"接受任务成功", false},
      {u"查看话题", u"领取成功", true},
      {u"浏览主页", u"领取成功", true},
  };

  // A run with kSteps, a second apart, and its end: points before unknown, after 7, signed in.
  static RunEnd TheEnd() {
    RunEnd end{Outcome::kDone, {}, std::nullopt, 7, QStringLiteral(u"签到成功"), kStart.addSecs(10)};
    end.signed_in = true;
    return end;
  }

  // What FileRows gives for that run with id 1.
  static QStringList Expected() {
    return {QStringLiteral(u"alice done 1700000000000-1700000010000 null>7 signed_in=1"),
            QStringLiteral(u"1 查看话题 接受任务成功 1700000001000 claimed=0"),
            QStringLiteral(u"1 查看话题 领取成功 1700000002000 claimed=1"),
            QStringLiteral(u"1 浏览主页 领取成功 1700000003000 claimed=1")};
  }

  QTemporaryDir dir_;
};

TEST_F(RunWriterTest, WritesHeldUpByABusyFileAreWrittenAtTheEndInOrderAndOnce) {
  struct Case {
    const char* what;
    std::size_t busy_from;  // the first write made while the lock is held: 0 the begin, n the nth step
    bool released_during_end;
  };
  const Case cases[] = {
      {"its begin; let go before End", 0, false},
      {"its second step; let go before End", 2, false},
      {"its begin; let go while End waits", 0, true},
      {"its last step; let go while End waits", 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(File());
    std::optional<HistoryDb> history = Open(1000ms);
    ASSERT_TRUE(history.has_value());
    std::optional<WriteLockHolder> holder;
    const auto hold = [&] {
      holder.emplace(File());
      ASSERT_TRUE(holder->Held());
    };
    if (c.busy_from == 0) hold();
    std::optional<RunWriter> run;
    run.emplace(&*history, QStringLiteral(u"alice"), FrontEnd::kCli, kStart);
    EXPECT_EQ(run->Id() == 0, c.busy_from == 0);
    for (std::size_t i = 0; i < std::size(kSteps); ++i) {
      if (c.busy_from == i + 1) hold();
      run->Step(QString::fromUtf16(kSteps[i].task), QString::fromUtf16(kSteps[i].reply), kSteps[i].claimed,
                kStart.addSecs(static_cast<int>(i) + 1));
    }
    ASSERT_TRUE(holder.has_value());
    if (c.released_during_end) {
      holder->ReleaseAfter(100ms);
    } else {
      holder->Release();
    }
    const RunWritten written = run->End(TheEnd());
    EXPECT_TRUE(written.written) << Str(written.error);
    EXPECT_EQ(written.error, QString());
    holder.reset();
    EXPECT_EQ(run->Id(), 1);
    EXPECT_EQ(run->Steps().size(), 3u);
    EXPECT_EQ(run->Steps().back().run, 1);
    history.reset();
    EXPECT_EQ(FileRows(), Expected());
  }
}

TEST_F(RunWriterTest, AnEndThatCannotBeWrittenSaysWhyAndALaterEndWritesItOnce) {
  std::optional<HistoryDb> history = Open(200ms);
  ASSERT_TRUE(history.has_value());
  WriteLockHolder holder(File());
  ASSERT_TRUE(holder.Held());
  RunWriter run(&*history, QStringLiteral(u"alice"), FrontEnd::kCli, kStart);
  for (std::size_t i = 0; i < std::size(kSteps); ++i) {
    run.Step(QString::fromUtf16(kSteps[i].task), QString::fromUtf16(kSteps[i].reply), kSteps[i].claimed,
             kStart.addSecs(static_cast<int>(i) + 1));
  }
  const RunWritten failed = run.End(TheEnd());
  EXPECT_FALSE(failed.written);
  EXPECT_TRUE(failed.error.contains(QStringLiteral(u"locked"))) << Str(failed.error);
  EXPECT_EQ(run.Id(), 0);
  // Kept in memory meanwhile.
  EXPECT_EQ(run.Run().outcome, Outcome::kDone);
  EXPECT_EQ(run.Run().points_before, std::nullopt);
  EXPECT_EQ(run.Steps().size(), 3u);

  holder.Release();
  EXPECT_TRUE(FileRows().isEmpty()) << "nothing half-written";
  RunEnd other = TheEnd();
  other.outcome = Outcome::kFailed;
  EXPECT_TRUE(run.End(other).written);
  EXPECT_TRUE(run.End(other).written);
  history.reset();
  EXPECT_EQ(FileRows(), Expected()) << "the first end stands; nothing twice";
}

// A write failing for a reason of its own (here, its run taken away underneath it) is kept too,
// and End says why it still cannot be written.
TEST_F(RunWriterTest, AnEndOfARunThatIsGoneFailsWithAMessage) {
  std::optional<HistoryDb> history = Open(1000ms);
  ASSERT_TRUE(history.has_value());
  RunWriter run(&*history, QStringLiteral(u"alice"), FrontEnd::kWindow, kStart);
  ASSERT_EQ(run.Id(), 1);
  {
    const RawDatabase raw(File());
    raw.Exec({u"DELETE FROM runs"});
  }
  run.Step(QStringLiteral(u"查看话题"), QStringLiteral(u"领取成功"), true, kStart.addSecs(1));
  const RunWritten written = run.End(TheEnd());
  EXPECT_FALSE(written.written);
  EXPECT_FALSE(written.error.isEmpty());
  EXPECT_FALSE(written.no_history);
  history.reset();
  EXPECT_TRUE(FileRows().isEmpty());
}

TEST_F(RunWriterTest, WithoutAHistoryTheRunIsKeptInMemoryAndEndSaysItIsNotWritten) {
  RunWriter run(nullptr, QStringLiteral(u"alice"), FrontEnd::kCli);
  run.Step(QStringLiteral(u"查看话题"), QStringLiteral(u"领取成功"), true);
  const RunWritten written = run.End(TheEnd());
  EXPECT_FALSE(written.written);
  EXPECT_TRUE(written.no_history);
  EXPECT_EQ(run.Id(), 0);
  EXPECT_EQ(run.Run().account, QStringLiteral(u"alice"));
  EXPECT_TRUE(run.Run().start.isValid());
  EXPECT_EQ(run.Run().points_after, std::optional<qint64>(7));
  EXPECT_TRUE(run.Run().signed_in);
  ASSERT_EQ(run.Steps().size(), 1u);
  EXPECT_TRUE(run.Steps()[0].claimed);
}

// Each run's end folds the WAL into the file and empties it; a reader in the middle of a read
// does not hold the end up, and the WAL is emptied at a later end.
TEST_F(RunWriterTest, ARunsEndEmptiesTheWal) {
  std::optional<HistoryDb> history = Open(30s);
  ASSERT_TRUE(history.has_value());
  const QString wal = File() + QStringLiteral(u"-wal");
  const auto write_run = [&](const QString& account) {
    RunWriter run(&*history, account, FrontEnd::kCli);
    for (int i = 0; i < 50; ++i) run.Step(QString(100, u'任'), QString(100, u'务'), i % 2 == 0);
    EXPECT_GT(QFileInfo(wal).size(), 0);
    EXPECT_TRUE(run.End(TheEnd()).written);
  };
  write_run(QStringLiteral(u"alice"));
  EXPECT_EQ(QFileInfo(wal).size(), 0);

  {
    const RawDatabase reader(File());
    reader.Exec({u"BEGIN"});
    EXPECT_EQ(reader.Int(QStringLiteral(u"SELECT count(*) FROM runs")), 1);
    write_run(QStringLiteral(u"bob"));
    EXPECT_GT(QFileInfo(wal).size(), 0) << "kept while a reader may need it";
    reader.Exec({u"COMMIT"});
  }
  write_run(QStringLiteral(u"carol"));
  EXPECT_EQ(QFileInfo(wal).size(), 0);
  EXPECT_EQ(history->Runs(std::nullopt, {}).size(), 3u);
  EXPECT_EQ(history->Steps(2).size(), 50u);
}

}  // namespace
}  // namespace qinglan
