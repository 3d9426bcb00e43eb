#include "account/file_lock.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace qinglan {
namespace {

// A save holds the lock for milliseconds; one held this long belongs to a copy that hangs.
constexpr int kStaleLockMs = 30000;
// How long a save waits for another copy's save before it gives up, the window frozen meanwhile.
constexpr int kLockWaitMs = 5000;

bool OlderThanASecond(const QString& path) {
  const QDateTime made = QFileInfo(path).lastModified();
  return made.isValid() && made.msecsTo(QDateTime::currentDateTime()) > 1000;
}

}  // namespace

AccountFileLock::AccountFileLock(const QString& file) : path_(file + QStringLiteral(u".lock")), lock_(path_) {
  lock_.setStaleLockTime(kStaleLockMs);
}

// QLockFile clears a lock whose owner has gone, but not one whose taker died before it could write
// its name into it: that one would stand for the whole stale time. It is cleared here once it is a
// second old (a taker names itself at once); the removal fails while anyone still holds the file.
// The same goes for the ".rmlock" files QLockFile takes while it clears a stale lock: a copy killed
// between making one and naming itself in it would otherwise keep every later save from clearing
// the stale lock.
bool AccountFileLock::Take() {
  const QDeadlineTimer deadline(kLockWaitMs);
  for (;;) {
    if (lock_.tryLock(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 200)))) return true;
    if (lock_.error() != QLockFile::LockFailedError || deadline.hasExpired()) return false;
    qint64 pid = 0;
    QString host;
    QString program;
    if (!lock_.getLockInfo(&pid, &host, &program) && OlderThanASecond(path_)) lock_.removeStaleLockFile();
    for (QString rmlock = path_ + QStringLiteral(u".rmlock"); QFileInfo::exists(rmlock);
         rmlock += QStringLiteral(u".rmlock")) {
      if (QFileInfo(rmlock).size() == 0 && OlderThanASecond(rmlock)) QFile::remove(rmlock);
    }
  }
}

}  // namespace qinglan
