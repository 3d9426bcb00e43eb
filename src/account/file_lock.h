// The lock beside a file of the account layer (the account file, the kept sessions) that every
// change of that file holds. Another copy of the program may be changing it too. Each reads the
// file, changes its section and replaces the file, so each does it holding this lock, reading the
// file afresh under it: neither replaces what the other has just saved. A copy that died holding
// the lock leaves a stale one, which the next taker removes.
#pragma once

#include <QLockFile>
#include <QString>

namespace qinglan {

class AccountFileLock {
 public:
  // The lock file is file + ".lock".
  explicit AccountFileLock(const QString& file);
  // Waits up to 5 s for the lock.
  bool Take();
  // Take failed because another copy held the lock all the while.
  [[nodiscard]] bool Busy() const { return lock_.error() == QLockFile::LockFailedError; }

 private:
  QString path_;
  QLockFile lock_;
};

}  // namespace qinglan
