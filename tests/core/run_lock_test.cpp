// The per-account run lock: held against this and other processes, taken over from a dead holder,
// one per account, and named so that no account name reaches a path.
#include "core/run_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

namespace qinglan {
namespace {

constexpr char kHolderFolder[] = "QINGLAN_TEST_LOCK_HOLDER_FOLDER";
constexpr char kHolderAccount[] = "QINGLAN_TEST_LOCK_HOLDER_ACCOUNT";

// Started again by the tests below as another process, this binary takes the lock named in its
// environment, says "locked" and holds it until its stdin closes; then it ends without running a test.
[[maybe_unused]] const bool kIsHolder = [] {
  if (!qEnvironmentVariableIsSet(kHolderFolder)) return false;
  {
    RunLockRefusal refusal;
    const auto lock = AccountRunLock::TryLockIn(qEnvironmentVariable(kHolderFolder),
                                                qEnvironmentVariable(kHolderAccount), &refusal);
    std::printf("%s\n", lock ? "locked" : qPrintable(QStringLiteral(u"failed: ") + refusal.path));
    std::fflush(stdout);
    if (!lock) std::_Exit(1);
    while (std::getchar() != EOF) {
    }
  }
  std::_Exit(0);
}();

// Another process holding account's lock in folder.
class Holder {
 public:
  Holder(const QString& folder, const QString& account) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kHolderFolder), folder);
    env.insert(QString::fromLatin1(kHolderAccount), account);
    process_.setProcessEnvironment(env);
    process_.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()), {});
  }
  ~Holder() {
    process_.kill();
    process_.waitForFinished();
  }
  // True once the other process says it holds the lock.
  bool Locked() {
    while (!process_.canReadLine()) {
      if (!process_.waitForReadyRead(30000)) return false;
    }
    return process_.readLine() == "locked\n";
  }
  qint64 Pid() const { return process_.processId(); }
  // Ends the other process's run normally: it releases the lock.
  bool Release() {
    process_.closeWriteChannel();
    return process_.waitForFinished(30000) && process_.exitCode() == 0;
  }
  // Ends it as a crash would, leaving its lock file behind.
  void Kill() {
    process_.kill();
    process_.waitForFinished(30000);
  }

 private:
  QProcess process_;
};

class RunLock : public ::testing::Test {
 protected:
  QString Folder() const { return dir_.filePath(QStringLiteral(u"locks")); }
  std::optional<AccountRunLock> Take(const QString& account, RunLockRefusal* refusal = nullptr) {
    return AccountRunLock::TryLockIn(Folder(), account, refusal);
  }
  QString PathOf(const QString& account) const { return AccountRunLock::LockFilePath(Folder(), account); }
  QTemporaryDir dir_;
};

TEST_F(RunLock, SecondTakerInTheSameProcessWaitsForTheFirstToRelease) {
  std::optional<AccountRunLock> first = Take(QStringLiteral(u"qinglan"));
  ASSERT_TRUE(first);
  RunLockRefusal refusal;
  EXPECT_FALSE(Take(QStringLiteral(u"qinglan"), &refusal));
  EXPECT_EQ(refusal.failure, RunLockFailure::kHeld);
  EXPECT_EQ(refusal.path, PathOf(QStringLiteral(u"qinglan")));
  ASSERT_TRUE(refusal.holder);
  EXPECT_EQ(refusal.holder->pid, ::getpid());
  EXPECT_EQ(refusal.holder->host, QString()) << "this host is not named";
  EXPECT_EQ(AccountRunLock::Holder(Folder(), QStringLiteral(u"qinglan")), refusal.holder);

  // A moved lock is still held; only its end releases it.
  std::optional<AccountRunLock> moved = std::move(first);
  first.reset();
  EXPECT_FALSE(Take(QStringLiteral(u"qinglan")));
  moved.reset();
  EXPECT_FALSE(QFile::exists(AccountRunLock::LockFilePath(Folder(), QStringLiteral(u"qinglan"))));
  EXPECT_TRUE(Take(QStringLiteral(u"qinglan")));
}

TEST_F(RunLock, AnotherProcessHoldingTheLockKeepsThisRunOut) {
  const QString account = QStringLiteral(u"青岚 2");
  Holder other(Folder(), account);
  ASSERT_TRUE(other.Locked());
  RunLockRefusal refusal;
  EXPECT_FALSE(Take(account, &refusal));
  EXPECT_EQ(refusal.failure, RunLockFailure::kHeld);
  EXPECT_EQ(refusal.path, PathOf(account));
  ASSERT_TRUE(refusal.holder);
  EXPECT_EQ(refusal.holder->pid, other.Pid());
  EXPECT_FALSE(refusal.holder->program.isEmpty()) << "its file names its program";
  EXPECT_EQ(refusal.holder->host, QString());
  EXPECT_TRUE(Take(QStringLiteral(u"someone else")));  // other accounts are free meanwhile

  ASSERT_TRUE(other.Release());
  EXPECT_TRUE(Take(account));
}

TEST_F(RunLock, LockOfAKilledProcessIsTakenOver) {
  const QString account = QStringLiteral(u"qinglan");
  Holder other(Folder(), account);
  ASSERT_TRUE(other.Locked());
  ASSERT_FALSE(Take(account));
  other.Kill();
  // The dead holder's file is still there; the next run takes it over instead of waiting for ever.
  ASSERT_TRUE(QFile::exists(AccountRunLock::LockFilePath(Folder(), account)));
  std::optional<AccountRunLock> lock = Take(account);
  EXPECT_TRUE(lock);
  EXPECT_FALSE(Take(account));
}

// A file without a holder's name is left by a taker that died before writing it; it is cleared once it
// is too old to belong to a taker that is still writing.
TEST_F(RunLock, NamelessLockFileIsClearedOnlyWhenOld) {
  const QString account = QStringLiteral(u"qinglan");
  const QString path = AccountRunLock::LockFilePath(Folder(), account);
  ASSERT_TRUE(QDir().mkpath(Folder()));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  RunLockRefusal refusal;
  EXPECT_FALSE(Take(account, &refusal));
  EXPECT_EQ(refusal, (RunLockRefusal{RunLockFailure::kHeld, path, std::nullopt})) << "held by nobody named";
  EXPECT_EQ(AccountRunLock::Holder(Folder(), account), std::nullopt);

  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
  file.close();
  EXPECT_TRUE(Take(account));
}

// Names match without ASCII case, as in the account file and the history: "Foo" typed in the window
// and "foo" given on the command line are one account, and only one of them runs it.
TEST_F(RunLock, NamesThatDifferInAsciiCaseShareOneLock) {
  std::optional<AccountRunLock> held = Take(QStringLiteral(u"Foo"));
  ASSERT_TRUE(held);
  for (const char16_t* other : {u"foo", u"FOO", u"fOo"}) {
    RunLockRefusal why;
    EXPECT_FALSE(Take(QString::fromUtf16(other), &why)) << QString::fromUtf16(other).toStdString();
    EXPECT_EQ(why.failure, RunLockFailure::kHeld);
    EXPECT_EQ(why.path, PathOf(QStringLiteral(u"Foo")));
  }
  // Only ASCII letters fold: other characters keep their case.
  EXPECT_TRUE(Take(QStringLiteral(u"Ä")));
  EXPECT_TRUE(Take(QStringLiteral(u"ä")));
}

TEST_F(RunLock, EveryAccountHasItsOwnLockInsideTheFolder) {
  const QString names[] = {
      QStringLiteral(u"qinglan"),       QStringLiteral(u"Qinglan-2"), QStringLiteral(u"../../escaped"),
      QStringLiteral(u"/etc/passwd"),   QStringLiteral(u"a/b"),       QStringLiteral(u".."),
      QStringLiteral(u" spaced name "), QStringLiteral(u"青岚助手"),  QString(),
  };
  std::vector<AccountRunLock> held;
  for (const QString& name : names) {
    std::optional<AccountRunLock> lock = Take(name);
    ASSERT_TRUE(lock) << qPrintable(name);
    held.push_back(std::move(*lock));
  }
  // Only hex-named lock files, one per name, all in the folder; nothing beside or above it.
  const QStringList files = QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  EXPECT_EQ(files.size(), std::size(names)) << qPrintable(files.join(u' '));
  for (const QString& file : files) {
    EXPECT_TRUE(QRegularExpression(QStringLiteral(u"^[0-9a-f]{64}\\.lock$")).match(file).hasMatch())
        << qPrintable(file);
  }
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral(u"locks")});
  EXPECT_EQ(QFileInfo(Folder()).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                 QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
            QFile::Permissions());
}

TEST_F(RunLock, FolderThatCannotBeMadeIsReportedNotIgnored) {
  QFile blocker(dir_.filePath(QStringLiteral(u"locks")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
  blocker.close();
  RunLockRefusal refusal;
  EXPECT_FALSE(Take(QStringLiteral(u"qinglan"), &refusal));
  EXPECT_EQ(refusal, (RunLockRefusal{RunLockFailure::kNoFolder, Folder(), std::nullopt}));
}

TEST(RunLockFolder, FollowsTheStateHome) {
  const QByteArray old_state = qgetenv("XDG_STATE_HOME");
  const bool had_state = qEnvironmentVariableIsSet("XDG_STATE_HOME");
  const struct {
    const char* state_home;
    QString expected;
  } cases[] = {
      {"/srv/state", QStringLiteral(u"/srv/state/qinglan/run-locks")},
      {"relative/state", QDir::homePath() + QStringLiteral(u"/.local/state/qinglan/run-locks")},
      {"", QDir::homePath() + QStringLiteral(u"/.local/state/qinglan/run-locks")},
      {nullptr, QDir::homePath() + QStringLiteral(u"/.local/state/qinglan/run-locks")},
  };
  for (const auto& c : cases) {
    if (c.state_home) {
      qputenv("XDG_STATE_HOME", c.state_home);
    } else {
      qunsetenv("XDG_STATE_HOME");
    }
    EXPECT_EQ(RunLockFolder(), c.expected) << (c.state_home ? c.state_home : "(unset)");
  }
  if (had_state) {
    qputenv("XDG_STATE_HOME", old_state);
  } else {
    qunsetenv("XDG_STATE_HOME");
  }
}

}  // namespace
}  // namespace qinglan
