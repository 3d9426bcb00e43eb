// Runs left "running" by a process that is gone are closed as interrupted when the history is next
// opened; a run whose account's lock is held, even by this process, may still be going and is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/run_lock.h"
#include "history/history.h"
#include "history/raw_database.h"
#include "support/child_process.h"

namespace qinglan {
namespace {

using test_support::RawDatabase;

std::string Str(const QString& text) {
  return text.toStdString();
}

// The reason of a run closed because its process is gone, and its (empty) detail.
const QString kStopped = QStringLiteral(u"process_gone|");

class HistoryRecovery : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Run locks in the test's own folder, for this process and the writers it starts.
    old_state_ = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir_.filePath(QStringLiteral(u"state"))));
  }
  void TearDown() override { qputenv("XDG_STATE_HOME", old_state_); }

  [[nodiscard]] QString File() const { return dir_.filePath(QStringLiteral(u"history.sqlite")); }

  // The run of account as the file has it: outcome, detail, and its end against its last step's
  // time (or its start).
  [[nodiscard]] std::string Row(const QString& account) const {
    const RawDatabase raw(File());
    return Str(raw.Value(QStringLiteral(u"SELECT outcome || '|' || CASE WHEN outcome = 'interrupted' THEN "
                                        u"reason || '|' ELSE '' END ||"
                                        u" detail || '|' || CASE"
                                        u" WHEN end_ms IS NULL THEN 'no end'"
                                        u" WHEN end_ms = (SELECT max(time_ms) FROM steps WHERE run = runs.id)"
                                        u"  THEN 'ends at its last step'"
                                        u" WHEN end_ms = start_ms THEN 'ends at its start'"
                                        u" ELSE 'ends elsewhere' END FROM runs WHERE account = '%1'")
                             .arg(account))
                   .toString());
  }

  QTemporaryDir dir_;
  QByteArray old_state_;
};

// A real writer, holding its account's lock as a real run does, killed in the middle of its run.
TEST_F(HistoryRecovery, ARunWhoseProcessWasKilledIsClosedAtTheNextOpen) {
  const char* writer = std::getenv("QINGLAN_HISTORY_WRITER");
  ASSERT_NE(writer, nullptr) << "QINGLAN_HISTORY_WRITER names no program";

  // A run of this process, its lock held: it may still be going.
  std::optional<AccountRunLock> held_lock = AccountRunLock::TryLock(QStringLiteral(u"held"));
  ASSERT_TRUE(held_lock.has_value());
  HistoryOpening opening;
  std::optional<HistoryDb> mine = HistoryDb::Open(File(), &opening);
  ASSERT_TRUE(mine.has_value()) << Str(opening.error);
  const qint64 held = mine->BeginRun(QStringLiteral(u"held"), FrontEnd::kWindow);
  ASSERT_TRUE(mine->AddStep(held, QStringLiteral(u"查看话题"), QStringLiteral(u"领取成功"), true));

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = test_support::SpawnOnPipe(
      {writer, QFile::encodeName(File()).toStdString(), "--midway", "killed"}, STDOUT_FILENO, out[1], out[0]);
  close(out[1]);
  ASSERT_NE(pid, -1);
  char said[16] = {};
  const ssize_t got = read(out[0], said, sizeof said - 1);
  close(out[0]);
  if (got <= 0 || std::string(said) != "ready\n") kill(pid, SIGKILL);
  ASSERT_EQ(std::string(said, got > 0 ? static_cast<std::size_t>(got) : 0u), "ready\n");

  // Begun after the writer opened the file, so that its open leaves it: a run with no step.
  const qint64 no_step = mine->BeginRun(QStringLiteral(u"no step"), FrontEnd::kCli);
  ASSERT_GT(no_step, 0);
  mine.reset();

  // While the writer lives, its lock is held and its run is left as it is.
  ASSERT_TRUE(HistoryDb::Open(File(), &opening).has_value()) << Str(opening.error);
  EXPECT_EQ(Row(QStringLiteral(u"killed")), "running||no end");
  EXPECT_EQ(Row(QStringLiteral(u"no step")), "interrupted|" + Str(kStopped) + "|ends at its start");

  // A reader (status, history) sees the live run as running.
  const auto read = [this](const QString& account) {
    std::optional<HistoryDb> reader = HistoryDb::OpenToRead(File(), nullptr);
    const std::vector<RunRecord> runs = reader ? reader->Runs(account, {}) : std::vector<RunRecord>{};
    return runs.empty() ? std::make_pair(Outcome::kRunning, RunReason::kNone)
                        : std::make_pair(runs[0].outcome, runs[0].reason);
  };
  EXPECT_EQ(read(QStringLiteral(u"killed")), std::make_pair(Outcome::kRunning, RunReason::kNone));

  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));

  // Before any writer closes it, a reader already reads it as interrupted: its process is gone, and
  // the file is left as it is.
  EXPECT_EQ(read(QStringLiteral(u"killed")), std::make_pair(Outcome::kInterrupted, RunReason::kProcessGone));
  EXPECT_EQ(read(QStringLiteral(u"held")), std::make_pair(Outcome::kRunning, RunReason::kNone));
  {
    std::optional<HistoryDb> reader = HistoryDb::OpenToRead(File(), nullptr);
    ASSERT_TRUE(reader.has_value());
    bool killed_today = false;
    for (const AccountDay& day : reader->Today(QDate::currentDate()).value_or(std::vector<AccountDay>{})) {
      if (day.account != QStringLiteral(u"killed")) continue;
      killed_today = true;
      EXPECT_EQ(day.last_outcome, Outcome::kInterrupted);
      EXPECT_EQ(day.last_reason, RunReason::kProcessGone);
    }
    EXPECT_TRUE(killed_today);
  }
  EXPECT_EQ(Row(QStringLiteral(u"killed")), "running||no end");

  std::optional<HistoryDb> next = HistoryDb::Open(File(), &opening);
  ASSERT_TRUE(next.has_value()) << Str(opening.error);
  EXPECT_EQ(opening.what, HistoryOpened::kQuiet);
  EXPECT_EQ(Row(QStringLiteral(u"killed")), "interrupted|" + Str(kStopped) + "|ends at its last step");
  EXPECT_EQ(Row(QStringLiteral(u"held")), "running||no end") << "its lock is held by this very process";
  const std::vector<RunRecord> killed = next->Runs(QStringLiteral(u"killed"), {});
  ASSERT_EQ(killed.size(), 1u);
  EXPECT_EQ(killed[0].outcome, Outcome::kInterrupted);
  EXPECT_EQ(next->Steps(killed[0].id).size(), 2u) << "the steps written before the kill stay";

  // The run that was going on ends as it ended, whatever an open made of it meanwhile.
  held_lock.reset();
  next.reset();
  next = HistoryDb::Open(File(), &opening);
  ASSERT_TRUE(next.has_value()) << Str(opening.error);
  EXPECT_EQ(Row(QStringLiteral(u"held")), "interrupted|" + Str(kStopped) + "|ends at its last step");
  EXPECT_TRUE(next->EndRun(held, RunEnd{Outcome::kDone}));
  EXPECT_EQ(next->Runs(QStringLiteral(u"held"), {}).at(0).outcome, Outcome::kDone);
}

// The lock check is the caller's to give: only running rows are asked about, each once.
TEST_F(HistoryRecovery, OnlyRunningRowsAreAskedAboutAndOnlyThoseWithAFreeLockClosed) {
  {
    std::optional<HistoryDb> history = HistoryDb::Open(File(), nullptr);
    ASSERT_TRUE(history.has_value());
    history->BeginRun(QStringLiteral(u"alice"), FrontEnd::kWindow);
    history->BeginRun(QStringLiteral(u"bob"), FrontEnd::kCli);
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60);
    const qint64 carol = history->BeginRun(QStringLiteral(u"carol"), FrontEnd::kCli, start);
    ASSERT_TRUE(history->EndRun(
        carol, RunEnd{Outcome::kFailed, QStringLiteral(u"网络错误"), {}, {}, {}, start.addSecs(5)}));
  }
  QStringList asked;
  HistoryOptions options;
  options.run_lock_free = [&](const QString& account) {
    asked << account;
    return account == u"bob";
  };
  ASSERT_TRUE(HistoryDb::Open(File(), nullptr, options).has_value());
  EXPECT_EQ(asked, QStringList({QStringLiteral(u"alice"), QStringLiteral(u"bob")}));
  EXPECT_EQ(Row(QStringLiteral(u"alice")), "running||no end");
  EXPECT_EQ(Row(QStringLiteral(u"bob")), "interrupted|" + Str(kStopped) + "|ends at its start");
  EXPECT_EQ(Row(QStringLiteral(u"carol")), Str(QStringLiteral(u"failed|网络错误|ends elsewhere")));
}

}  // namespace
}  // namespace qinglan
