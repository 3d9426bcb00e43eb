#include "account/account_store.h"

#include <QFile>
#include <QFileInfo>
#include <string>

#include "account/account_list.h"
#include "account/file_lock.h"
#include "account/profile_file.h"
#include "account/protect.h"
#include "account/session_store.h"
#include "core/folders.h"

namespace qinglan {
namespace {

constexpr std::string_view kPasswordKey = "密码";
constexpr std::size_t kValueBuffer = 10240;

// A kind of value sealed under the password key: what a move of the key reseals.
struct SealedKind {
  QString file;
  std::string_view key;
  std::size_t buffer;
};

// Where sealed values are kept: each kind's file, key and value buffer. A new kind is one more line.
std::vector<SealedKind> SealedKinds(const QString& account_file) {
  return {{account_file, kPasswordKey, kValueBuffer},
          {SessionFilePath(account_file), kSessionValueKey, kSessionValueBuffer}};
}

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

Text ReadPassword(std::string_view account, KeyStore& keys, const QString& account_file) {
  std::size_t skip = 0;
  while (skip < account.size() && static_cast<unsigned char>(account[skip]) <= 32) ++skip;
  account.remove_prefix(skip);
  if (account.empty()) return {};
  return UnprotectPassword(ReadProfileString(account_file, account, kPasswordKey, {}, kValueBuffer), keys);
}

std::vector<SavedAccount> SavedAccounts(KeyStore& keys, const QString& account_file) {
  TextList names = SavedAccountNames(account_file);
  const std::vector<Text> passwords = ReadProfileStrings(account_file, names, kPasswordKey, {}, kValueBuffer);
  std::vector<SavedAccount> accounts;
  accounts.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    SavedAccount account;
    account.name = std::move(names[i]);
    const Text& stored = passwords[i];
    if (!stored.empty()) {
      account.password = UnprotectPassword(stored, keys).empty() ? SavedAccount::Password::kUnreadable
                                                                 : SavedAccount::Password::kRemembered;
    }
    accounts.push_back(std::move(account));
  }
  return accounts;
}

SaveResult StoreAccount(std::string_view account, std::string_view password, bool remember, KeyStore& keys,
                        const QString& account_file) {
  Text value;
  bool password_kept = true;
  if (remember) {
    std::optional<Text> sealed = ProtectPassword(password, keys);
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

namespace {

std::vector<SealedValue> SealedValuesOf(const SealedKind& kind) {
  std::vector<SealedValue> sealed;
  const TextList sections = ReadProfileSectionNames(kind.file);
  const std::vector<Text> values = ReadProfileStrings(kind.file, sections, kind.key, {}, kind.buffer);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (values[i].starts_with(kProtectedMark))
      sealed.push_back({kind.file, sections[i], Text(kind.key), values[i]});
  }
  return sealed;
}

}  // namespace

std::vector<SealedValue> SealedValues(const QString& account_file) {
  std::vector<SealedValue> sealed;
  for (const SealedKind& kind : SealedKinds(account_file)) {
    std::vector<SealedValue> of_kind = SealedValuesOf(kind);
    sealed.insert(sealed.end(), of_kind.begin(), of_kind.end());
  }
  return sealed;
}

ResealResult ResealValues(const std::function<std::optional<Text>(const SealedValue&)>& reseal,
                          const QString& account_file) {
  for (const SealedKind& kind : SealedKinds(account_file)) {
    if (!QFileInfo::exists(kind.file) && !QFileInfo(kind.file).isSymLink()) continue;
    AccountFileLock lock(kind.file);
    if (!lock.Take()) return lock.Busy() ? ResealResult::kLockBusy : ResealResult::kFailed;
    if (QFileInfo(kind.file).isSymLink()) return ResealResult::kSymlink;
    for (const SealedValue& value : SealedValuesOf(kind)) {
      const std::optional<Text> resealed = reseal(value);
      if (!resealed) continue;
      if (resealed->size() >= kind.buffer ||
          !WriteProfileString(kind.file, value.section, value.key, *resealed))
        return ResealResult::kFailed;
    }
  }
  return ResealResult::kDone;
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
  // The account's kept session goes with it: nothing of a removed account is sent again.
  if (ForgetKeptSession(account, account_file) == ForgetResult::kFailed) return RemoveResult::kFailed;
  return *removed > 0 ? RemoveResult::kRemoved : RemoveResult::kNotFound;
}

}  // namespace qinglan
