#include "core/run_lock.h"

#include <signal.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <cerrno>
#include <utility>

#include "core/qt_text.h"

namespace qinglan {
namespace {

// Makes every missing folder of path owner-only, as the base-directory rules ask; existing ones are
// left as they are.
bool MakeFolder(const QString& path) {
  const QString clean = QDir::cleanPath(QDir(path).absolutePath());
  if (QFileInfo(clean).isDir()) return true;
  qsizetype at = 0;
  while (at >= 0) {
    at = clean.indexOf(u'/', at + 1);
    const QByteArray part = QFile::encodeName(at < 0 ? clean : clean.left(at));
    if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) return false;
  }
  return QFileInfo(clean).isDir();
}

// "qinglan-cli, pid 4242" (" on HOST" when it is another host's); empty when the file names nobody.
QString HolderOf(const QLockFile& lock) {
  qint64 pid = 0;
  QString host;
  QString program;
  if (!lock.getLockInfo(&pid, &host, &program)) return {};
  QString who = program.isEmpty() ? QString() : program + QStringLiteral(u", ");
  who += QStringLiteral(u"pid ") + QString::number(pid);
  if (!host.isEmpty() && host != QSysInfo::machineHostName()) who += QStringLiteral(u" on ") + host;
  return who;
}

QString HolderMessage(const QLockFile& lock) {
  const QString who = HolderOf(lock);
  if (who.isEmpty()) return QStringLiteral(u"another Qinglan run is working on this account");
  return QStringLiteral(u"another Qinglan run (") + who + QStringLiteral(u") is working on this account");
}

}  // namespace

QString RunLockFolder() {
  QString base = qEnvironmentVariable("XDG_STATE_HOME");
  if (base.isEmpty() || QDir::isRelativePath(base))
    base = QDir::homePath() + QStringLiteral(u"/.local/state");
  return base + QStringLiteral(u"/qinglan/run-locks");
}

QString AccountRunLock::LockFilePath(const QString& folder, const QString& account) {
  // Names match without ASCII case, as in the account file and the history: "Foo" and "foo" are
  // one account, with one lock.
  const QByteArray hash =
      QCryptographicHash::hash(FoldedAccountName(account).toUtf8(), QCryptographicHash::Sha256).toHex();
  return folder + u'/' + QString::fromLatin1(hash) + QStringLiteral(u".lock");
}

std::optional<AccountRunLock> AccountRunLock::TryLock(const QString& account, QString* message,
                                                      RunLockFailure* failure) {
  return TryLockIn(RunLockFolder(), account, message, failure);
}

std::optional<AccountRunLock> AccountRunLock::TryLockIn(const QString& folder, const QString& account,
                                                        QString* message, RunLockFailure* failure) {
  const QString path = LockFilePath(folder, account);
  auto fail = [&](RunLockFailure why, const QString& text) -> std::optional<AccountRunLock> {
    if (message) *message = text;
    if (failure) *failure = why;
    return std::nullopt;
  };
  if (!MakeFolder(folder)) {
    return fail(RunLockFailure::kUnavailable, QStringLiteral(u"cannot make the run-lock folder ") + folder);
  }
  auto lock = std::make_unique<QLockFile>(path);
  // Runs last minutes and a live run's lock must never be taken from it, so age alone makes no lock
  // stale; QLockFile still takes over one whose process has ended or that predates the last boot.
  lock->setStaleLockTime(0);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (lock->tryLock(0)) return AccountRunLock(std::move(lock));
    if (lock->error() != QLockFile::LockFailedError) {
      const QString why = lock->error() == QLockFile::PermissionError ? QStringLiteral(u"permission denied")
                                                                      : QStringLiteral(u"unknown error");
      return fail(RunLockFailure::kUnavailable,
                  QStringLiteral(u"cannot take the run lock ") + path + QStringLiteral(u": ") + why);
    }
    // A taker that died between making the file and naming itself in it leaves a file without a
    // holder, which no process check can clear; a taker names itself at once, so one a second old is
    // left over. The removal fails while anyone holds the file.
    qint64 pid = 0;
    QString host;
    QString program;
    const QDateTime made = QFileInfo(path).lastModified();
    if (lock->getLockInfo(&pid, &host, &program) || !made.isValid() ||
        made.msecsTo(QDateTime::currentDateTime()) <= 1000 || !lock->removeStaleLockFile()) {
      break;
    }
  }
  return fail(RunLockFailure::kHeld, HolderMessage(*lock));
}

QString AccountRunLock::Holder(const QString& folder, const QString& account) {
  return HolderOf(QLockFile(LockFilePath(folder, account)));
}

bool AccountRunLock::HeldByALiveProcess(const QString& folder, const QString& account) {
  QLockFile lock(LockFilePath(folder, account));
  qint64 pid = 0;
  QString host;
  QString program;
  if (!lock.getLockInfo(&pid, &host, &program) || pid <= 0) return false;
  if (!host.isEmpty() && host != QSysInfo::machineHostName()) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

AccountRunLock::AccountRunLock(std::unique_ptr<QLockFile> lock) : lock_(std::move(lock)) {}
AccountRunLock::AccountRunLock(AccountRunLock&&) noexcept = default;
AccountRunLock& AccountRunLock::operator=(AccountRunLock&&) noexcept = default;
AccountRunLock::~AccountRunLock() = default;

}  // namespace qinglan
