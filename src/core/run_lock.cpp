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

// Who the file names; nothing when it names nobody.
std::optional<RunLockHolder> HolderOf(const QLockFile& lock) {
  RunLockHolder holder;
  if (!lock.getLockInfo(&holder.pid, &holder.host, &holder.program)) return std::nullopt;
  if (holder.host == QSysInfo::machineHostName()) holder.host.clear();
  return holder;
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

std::optional<AccountRunLock> AccountRunLock::TryLock(const QString& account, RunLockRefusal* refusal) {
  return TryLockIn(RunLockFolder(), account, refusal);
}

std::optional<AccountRunLock> AccountRunLock::TryLockIn(const QString& folder, const QString& account,
                                                        RunLockRefusal* refusal) {
  const QString path = LockFilePath(folder, account);
  auto fail = [&](RunLockFailure why, const QString& where,
                  std::optional<RunLockHolder> holder = {}) -> std::optional<AccountRunLock> {
    if (refusal) *refusal = RunLockRefusal{why, where, std::move(holder)};
    return std::nullopt;
  };
  if (!MakeFolder(folder)) return fail(RunLockFailure::kNoFolder, folder);
  auto lock = std::make_unique<QLockFile>(path);
  // Runs last minutes and a live run's lock must never be taken from it, so age alone makes no lock
  // stale; QLockFile still takes over one whose process has ended or that predates the last boot.
  lock->setStaleLockTime(0);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (lock->tryLock(0)) return AccountRunLock(std::move(lock));
    if (lock->error() != QLockFile::LockFailedError) {
      return fail(lock->error() == QLockFile::PermissionError ? RunLockFailure::kPermission
                                                              : RunLockFailure::kUnknown,
                  path);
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
  return fail(RunLockFailure::kHeld, path, HolderOf(*lock));
}

std::optional<RunLockHolder> AccountRunLock::Holder(const QString& folder, const QString& account) {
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
