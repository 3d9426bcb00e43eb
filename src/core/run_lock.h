// One run per account at a time, across processes: the window and a scheduled run of the same
// account would otherwise log in, sign in and claim tasks side by side. Each account has a lock file
// that its run holds; a second run finds it taken, says who holds it and skips that account.
#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "core/qt_text.h"

class QLockFile;

namespace qinglan {

// $XDG_STATE_HOME/qinglan/run-locks, else ~/.local/state/qinglan/run-locks. Not the runtime folder:
// a run started by cron has no XDG_RUNTIME_DIR, and every front end must meet in the same folder.
[[nodiscard]] QString RunLockFolder();

// Why a lock was not taken. All but kHeld mean the lock file could not be made: the run is not safe.
enum class RunLockFailure {
  kHeld,        // another run holds it (possibly this very process)
  kNoFolder,    // the lock folder could not be made
  kPermission,  // the lock file could not be made or read: permission denied
  kUnknown,     // the lock file could not be made for another reason
};

// Who holds a lock, as its file names it.
struct RunLockHolder {
  QString program;  // the holder's program ("qinglan-cli"); empty when its file names none
  qint64 pid = 0;
  QString host;  // empty when it is this host
  friend bool operator==(const RunLockHolder&, const RunLockHolder&) = default;
};

// A lock not taken, as data for a front end's words.
struct RunLockRefusal {
  RunLockFailure failure = RunLockFailure::kUnknown;
  QString path;                         // kNoFolder: the folder; otherwise the lock file
  std::optional<RunLockHolder> holder;  // kHeld: who, when its file names anybody
  friend bool operator==(const RunLockRefusal&, const RunLockRefusal&) = default;
};

class AccountRunLock {
 public:
  // Takes account's lock in RunLockFolder() without waiting. A lock left by a process that has ended
  // (killed, crashed, or from before a reboot) is taken over; a live holder's lock never expires, however
  // long its run. On failure, refusal says which case it is, with its path and holder.
  [[nodiscard]] static std::optional<AccountRunLock> TryLock(const QString& account,
                                                             RunLockRefusal* refusal = nullptr);
  // The same in folder, which is made (0700) when missing.
  [[nodiscard]] static std::optional<AccountRunLock> TryLockIn(const QString& folder, const QString& account,
                                                               RunLockRefusal* refusal = nullptr);
  // folder/<SHA-256 of the FoldedAccountName's UTF-8, hex>.lock: the name comes from outside and never
  // becomes part of a path.
  [[nodiscard]] static QString LockFilePath(const QString& folder, const QString& account);
  // Whether a live process holds account's lock in folder, read from its lock file without taking
  // it or making anything: false when there is no lock file or its process is gone. A holder on
  // another host cannot be asked, and counts as live.
  [[nodiscard]] static bool HeldByALiveProcess(const QString& folder, const QString& account);
  // Who holds account's lock in folder; nothing when its file names nobody.
  [[nodiscard]] static std::optional<RunLockHolder> Holder(const QString& folder, const QString& account);

  AccountRunLock(AccountRunLock&&) noexcept;
  AccountRunLock& operator=(AccountRunLock&&) noexcept;
  ~AccountRunLock();  // releases the lock

 private:
  explicit AccountRunLock(std::unique_ptr<QLockFile> lock);
  std::unique_ptr<QLockFile> lock_;
};

}  // namespace qinglan
