#include "account/account_store.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <algorithm>
#include <string>

#include "account/account_list.h"
#include "account/profile_file.h"
#include "account/protect.h"
#include "core/folders.h"

namespace qinglan {
namespace {

constexpr std::string_view kPasswordKey = "密码";
constexpr std::size_t kValueBuffer = 10240;
// A save holds the lock for milliseconds; one held this long belongs to a copy that hangs.
constexpr int kStaleLockMs = 30000;
// How long a save waits for another copy's save before it gives up, the window frozen meanwhile.
constexpr int kLockWaitMs = 5000;

bool OlderThanASecond(const QString& path) {
  const QDateTime made = QFileInfo(path).lastModified();
  return made.isValid() && made.msecsTo(QDateTime::currentDateTime()) > 1000;
}

// Waits up to kLockWaitMs for the lock. QLockFile clears a lock whose owner has gone, but not one
// whose taker died before it could write its name into it: that one would stand for the whole stale
// time. It is cleared here once it is a second old (a taker names itself at once); the removal
// fails while anyone still holds the file. The same goes for the ".rmlock" files QLockFile takes
// while it clears a stale lock: a copy killed between making one and naming itself in it would
// otherwise keep every later save from clearing the stale lock.
bool TakeLock(QLockFile& lock, const QString& path) {
  const QDeadlineTimer deadline(kLockWaitMs);
  for (;;) {
    if (lock.tryLock(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 200)))) return true;
    if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired()) return false;
    qint64 pid = 0;
    QString host;
    QString program;
    if (!lock.getLockInfo(&pid, &host, &program) && OlderThanASecond(path)) lock.removeStaleLockFile();
    for (QString rmlock = path + QStringLiteral(u".rmlock"); QFileInfo::exists(rmlock);
         rmlock += QStringLiteral(u".rmlock")) {
      if (QFileInfo(rmlock).size() == 0 && OlderThanASecond(rmlock)) QFile::remove(rmlock);
    }
  }
}

// The lock beside the account file that every change of the file holds. Another copy of the program
// may be changing it too. Each reads the file, changes its section and replaces the file, so each
// does it holding this lock, reading the file afresh under it: neither replaces what the other has
// just saved. A copy that died holding the lock leaves a stale one, which the next taker removes.
class AccountFileLock {
 public:
  explicit AccountFileLock(const QString& account_file)
      : path_(account_file + QStringLiteral(u".lock")), lock_(path_) {
    lock_.setStaleLockTime(kStaleLockMs);
  }
  bool Take() { return TakeLock(lock_, path_); }
  // Take failed because another copy held the lock all the while.
  [[nodiscard]] bool Busy() const { return lock_.error() == QLockFile::LockFailedError; }

 private:
  QString path_;
  QLockFile lock_;
};

}  // namespace

QString AccountFilePath() {
  return DataFolder() + QStringLiteral(u"/4399加密.ini");
}

AccountList ReadAccountList(const QString& account_file) {
  QFile file(account_file);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return ListAccountNames(text.substr(0, text.find('\0')));
}

TextList SavedAccountNames(const QString& account_file) {
  TextList names = ReadProfileSectionNames(account_file);
  std::erase_if(names, [](const Text& name) { return static_cast<unsigned char>(name.front()) <= 32; });
  return names;
}

Text ReadPassword(std::string_view account, const QString& account_file) {
  std::size_t skip = 0;
  while (skip < account.size() && static_cast<unsigned char>(account[skip]) <= 32) ++skip;
  account.remove_prefix(skip);
  if (account.empty()) return {};
  return UnprotectPassword(ReadProfileString(account_file, account, kPasswordKey, {}, kValueBuffer));
}

std::vector<SavedAccount> SavedAccounts(const QString& account_file) {
  TextList names = SavedAccountNames(account_file);
  const std::vector<Text> passwords = ReadProfileStrings(account_file, names, kPasswordKey, {}, kValueBuffer);
  std::vector<SavedAccount> accounts;
  accounts.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    SavedAccount account;
    account.name = std::move(names[i]);
    const Text& stored = passwords[i];
    if (!stored.empty()) {
      account.password = UnprotectPassword(stored).empty() ? SavedAccount::Password::kUnreadable
                                                           : SavedAccount::Password::kRemembered;
    }
    accounts.push_back(std::move(account));
  }
  return accounts;
}

SaveResult StoreAccount(std::string_view account, std::string_view password, bool remember,
                        const QString& account_file) {
  Text value;
  bool password_kept = true;
  if (remember) {
    std::optional<Text> sealed = ProtectPassword(password);
    // Never store it in the clear, and never store what could not be read back whole; the account
    // is recorded all the same.
    if (sealed && sealed->size() < kValueBuffer) {
      value = std::move(*sealed);
    } else {
      password_kept = false;
    }
  }
  if (!EnsurePrivateFolder(QFileInfo(account_file).absolutePath())) return SaveResult::kFailed;
  AccountFileLock lock(account_file);
  if (!lock.Take()) return lock.Busy() ? SaveResult::kLockBusy : SaveResult::kFailed;
  // Written through, a link would have us add to and open up a file wherever it points.
  if (QFileInfo(account_file).isSymLink()) return SaveResult::kSymlink;
  const bool written = WriteProfileString(account_file, Text(account), kPasswordKey, value);
  const bool hidden = QFile::setPermissions(account_file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (!written) return SaveResult::kFailed;
  if (!password_kept) return SaveResult::kPasswordNotKept;
  return hidden ? SaveResult::kSaved : SaveResult::kFailed;
}

RemoveResult RemoveAccount(std::string_view account, const QString& account_file) {
  std::size_t skip = 0;
  while (skip < account.size() && static_cast<unsigned char>(account[skip]) <= 32) ++skip;
  account.remove_prefix(skip);
  if (account.empty()) return RemoveResult::kNotFound;
  if (!QFileInfo::exists(account_file) && !QFileInfo(account_file).isSymLink())
    return RemoveResult::kNotFound;
  AccountFileLock lock(account_file);
  if (!lock.Take()) return lock.Busy() ? RemoveResult::kLockBusy : RemoveResult::kFailed;
  if (QFileInfo(account_file).isSymLink()) return RemoveResult::kSymlink;
  const std::optional<int> removed = RemoveProfileSection(account_file, account);
  if (!removed) return RemoveResult::kFailed;
  return *removed > 0 ? RemoveResult::kRemoved : RemoveResult::kNotFound;
}

}  // namespace qinglan
