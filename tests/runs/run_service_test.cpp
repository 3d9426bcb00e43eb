// The run service where its decisions are made: who may run an account, what a refused or dropped
// run leaves in the history, and a write the history lost kept and written later.
#include "runs/run_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "history/raw_database.h"

namespace qinglan {
namespace {

using namespace std::chrono_literals;
using test_support::WriteLockHolder;

class RunServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  [[nodiscard]] QString File() const { return dir_.filePath(QStringLiteral(u"history.sqlite")); }
  [[nodiscard]] QString Locks() const { return dir_.filePath(QStringLiteral(u"locks")); }
  // Whether another process could take the account's run lock now.
  [[nodiscard]] bool LockFree(const QString& account) const {
    return AccountRunLock::TryLockIn(Locks(), account).has_value();
  }
  // The runs as a new reader of the file sees them, newest first.
  [[nodiscard]] std::vector<RunRecord> Runs() const {
    std::optional<HistoryDb> db = HistoryDb::OpenToRead(File(), nullptr);
    return db ? db->Runs(std::nullopt, {}) : std::vector<RunRecord>{};
  }

  QTemporaryDir dir_;
};

// A lock that cannot be made fails the run, its case and folder as data, and the history's detail as
// older rows hold it.
TEST_F(RunServiceTest, ARunWithNoLockIsRefusedAndRecordedFailed) {
  QFile blocker(Locks());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
  blocker.close();
  RunService service(File(), FrontEnd::kCli, Locks());

  const std::unique_ptr<AccountRun> run = service.Begin(QStringLiteral(u"alice"));
  ASSERT_TRUE(run->Refused());
  EXPECT_EQ(run->LockRefusal(), (RunLockRefusal{RunLockFailure::kNoFolder, Locks(), std::nullopt}));
  EXPECT_EQ(run->Refusal().outcome, Outcome::kFailed);
  EXPECT_EQ(run->Refusal().reason, RunReason::kNoLock);
  EXPECT_EQ(run->Refusal().detail, QStringLiteral(u"cannot make the run-lock folder ") + Locks());
  const std::vector<RunRecord> runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].reason, RunReason::kNoLock);
  EXPECT_EQ(runs[0].detail, run->Refusal().detail);
}

TEST_F(RunServiceTest, ARunAnotherHoldsIsRefusedAndRecordedSkipped) {
  std::optional<AccountRunLock> other = AccountRunLock::TryLockIn(Locks(), QStringLiteral(u"alice"));
  ASSERT_TRUE(other.has_value());
  RunService service(File(), FrontEnd::kCli, Locks());
  int changed = 0;
  service.history_changed = [&changed] { ++changed; };

  const std::unique_ptr<AccountRun> run = service.Begin(QStringLiteral(u"Alice"));
  ASSERT_TRUE(run->Refused());
  EXPECT_EQ(run->Refusal().outcome, Outcome::kSkipped);
  EXPECT_EQ(run->Refusal().reason, RunReason::kHeld);
  // Who holds it, as data, and in the history's detail as that column has always held it.
  ASSERT_TRUE(run->LockRefusal());
  EXPECT_EQ(run->LockRefusal()->failure, RunLockFailure::kHeld);
  ASSERT_TRUE(run->LockRefusal()->holder);
  EXPECT_EQ(run->LockRefusal()->holder->pid, QCoreApplication::applicationPid());
  const QString program = run->LockRefusal()->holder->program;
  EXPECT_EQ(run->Refusal().detail, (program.isEmpty() ? QString() : program + QStringLiteral(u", ")) +
                                       QStringLiteral(u"pid ") +
                                       QString::number(QCoreApplication::applicationPid()));
  EXPECT_EQ(run->End().reason, RunReason::kHeld);
  EXPECT_EQ(changed, 1);

  const std::vector<RunRecord> runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].account, QStringLiteral(u"Alice"));
  EXPECT_EQ(runs[0].outcome, Outcome::kSkipped);
  EXPECT_EQ(runs[0].reason, RunReason::kHeld);
  EXPECT_TRUE(runs[0].end.isValid());
}

// The window's actions inside a task run's pause: a sign-in while the one-click run waits shares its
// lock, and the lock goes only when the last of them ends.
TEST_F(RunServiceTest, TwoActionsOfOneServiceShareTheAccountsLock) {
  RunService service(File(), FrontEnd::kWindow, Locks());
  std::unique_ptr<AccountRun> tasks = service.Begin(QStringLiteral(u"bob"));
  ASSERT_FALSE(tasks->Refused());
  EXPECT_FALSE(LockFree(QStringLiteral(u"BOB")));
  std::unique_ptr<AccountRun> sign_in = service.Begin(QStringLiteral(u"BOB"));
  ASSERT_FALSE(sign_in->Refused()) << "the same service's action waits for nobody";

  // Another service (another process) is refused meanwhile.
  RunService other(File(), FrontEnd::kCli, Locks());
  EXPECT_TRUE(other.Begin(QStringLiteral(u"bob"))->Refused());

  sign_in->End();
  EXPECT_FALSE(LockFree(QStringLiteral(u"bob"))) << "the task run still holds it";
  tasks->End();
  EXPECT_TRUE(LockFree(QStringLiteral(u"bob")));

  std::size_t done = 0;
  for (const RunRecord& run : Runs()) done += run.outcome == Outcome::kDone ? 1 : 0;
  EXPECT_EQ(done, 2u);
}

TEST_F(RunServiceTest, ARunDroppedWithoutItsEndIsRecordedInterrupted) {
  RunService service(File(), FrontEnd::kCli, Locks());
  service.Begin(QStringLiteral(u"carol")).reset();
  const std::vector<RunRecord> runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].outcome, Outcome::kInterrupted);
  EXPECT_EQ(runs[0].reason, RunReason::kDropped);
  EXPECT_TRUE(LockFree(QStringLiteral(u"carol")));

  // Every run in progress, told of a signal, ends with its name.
  std::unique_ptr<AccountRun> run = service.Begin(QStringLiteral(u"carol"));
  service.InterruptAll(RunReason::kSignal, QStringLiteral(u"SIGTERM"));
  const RunEnd end = run->End();
  EXPECT_EQ(end.outcome, Outcome::kInterrupted);
  EXPECT_EQ(end.reason, RunReason::kSignal);
  EXPECT_EQ(end.detail, QStringLiteral(u"SIGTERM"));
}

// Another program holds the file's write lock past the busy timeout: the end is kept, said, and
// written whole by the next End once the file is free.
TEST_F(RunServiceTest, ALostWriteIsKeptAndWrittenAtTheNextEnd) {
  RunService service(File(), FrontEnd::kCli, Locks(), 50ms);
  const std::unique_ptr<AccountRun> run = service.Begin(QStringLiteral(u"dave"));
  ASSERT_FALSE(run->Refused());
  run->NeedsYou(RunReason::kNoPassword);
  {
    WriteLockHolder holder(File());
    ASSERT_TRUE(holder.Held());
    EXPECT_EQ(run->End().reason, RunReason::kNoPassword);
    EXPECT_FALSE(run->WriteError().isEmpty());
    holder.Release();
  }
  EXPECT_EQ(run->End().reason, RunReason::kNoPassword) << "the first end stands";
  EXPECT_TRUE(run->WriteError().isEmpty()) << run->WriteError().toStdString();
  const std::vector<RunRecord> runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].outcome, Outcome::kNeedsYou);
  EXPECT_EQ(runs[0].reason, RunReason::kNoPassword);
}

TEST_F(RunServiceTest, AnAccountNeverReachedHasItsRow) {
  RunService service(File(), FrontEnd::kCli, Locks());
  const RunEnd end = service.NotStarted(QStringLiteral(u"erin"));
  EXPECT_EQ(end.outcome, Outcome::kFailed);
  EXPECT_EQ(end.reason, RunReason::kNotStarted);
  const std::vector<RunRecord> runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].reason, RunReason::kNotStarted);
}

}  // namespace
}  // namespace qinglan
