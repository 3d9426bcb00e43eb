// The saved-account store: every account that has logged in, and its password when the user asked
// for it to be remembered. One profile file in the per-user data folder, one section per account
// (the account name as code-page-936 text), key "密码" holding the protected password or nothing.
// The file is owner-only (0600) in an owner-only folder. No error is ever shown for it.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "account/account_list.h"
#include "account/key_store.h"
#include "text/text.h"

namespace qinglan {

// DataFolder()/4399加密.ini.
QString AccountFilePath();

// The file's account names as the account box lists them (ListAccountNames); nothing when it cannot
// be read.
AccountList ReadAccountList(const QString& account_file = AccountFilePath());

// The accounts the file really holds: its section names in file order, each once (ReadProfileSectionNames),
// without one that starts with a byte up to 32, which ReadPassword would skip and so read another
// section for. What every list of accounts but the window's account box shows.
TextList SavedAccountNames(const QString& account_file = AccountFilePath());

// The saved password of account, or empty text. Leading bytes up to 32 (blanks, control
// characters) of the name are skipped; an empty name gives empty text without touching the file.
Text ReadPassword(std::string_view account, KeyStore& keys, const QString& account_file = AccountFilePath());

// A saved account as an unattended run sees it: its name and whether its password can be used.
struct SavedAccount {
  enum class Password { kNone, kRemembered, kUnreadable };
  Text name;
  Password password = Password::kNone;
};

// The accounts of the file in its order (SavedAccountNames), each with the state of its saved
// password. The password itself is not kept.
std::vector<SavedAccount> SavedAccounts(KeyStore& keys, const QString& account_file = AccountFilePath());

// How saving an account went.
enum class SaveResult {
  kSaved,
  kLockBusy,         // another copy held the file's lock for seconds: nothing saved
  kSymlink,          // the file is a symbolic link, never written through: nothing saved
  kPasswordNotKept,  // the account saved without its password, which could not be sealed
  kFailed,           // the folder or the file could not be written
};

// Records account, and when remember its password sealed (else blanks the saved password, keeping
// the account), under the file's lock; the file made owner-only.
SaveResult StoreAccount(std::string_view account, std::string_view password, bool remember, KeyStore& keys,
                        const QString& account_file = AccountFilePath());

// A value sealed under the password key that the account store holds (a remembered password in the
// account file, a kept session beside it: every kind is one of these), and where it stands.
struct SealedValue {
  QString file;
  Text section;
  Text key;
  Text value;  // as stored: the mark, then the sealed box
};

// Every sealed value of the account file and of the files beside it that hold sealed values (the
// kept sessions), file by file in file order; nothing of a file that cannot be read.
std::vector<SealedValue> SealedValues(const QString& account_file = AccountFilePath());

enum class ResealResult { kDone, kLockBusy, kSymlink, kFailed };

// Under each file's lock, reading the file afresh under it: each sealed value for which reseal gives
// a new value is replaced by it in place. Values reseal leaves (nothing) stay as they are. kFailed
// when a write failed: what was written before it stays written.
ResealResult ResealValues(const std::function<std::optional<Text>(const SealedValue&)>& reseal,
                          const QString& account_file = AccountFilePath());

// How removing an account went.
enum class RemoveResult {
  kRemoved,
  kNotFound,  // no section of that name (in any ASCII case): nothing written
  kLockBusy,  // another copy held the file's lock for seconds: nothing removed
  kSymlink,   // the file is a symbolic link, never written through: nothing removed
  kFailed,    // the file could not be read or written
};

// Removes account's section (every one named so, without regard to ASCII case) with its saved
// password and its kept session (session_store.h), under the file's lock, as StoreAccount writes.
// Leading bytes up to 32 of the name are skipped, as ReadPassword skips them. The history is
// another file and stays as it is.
RemoveResult RemoveAccount(std::string_view account, const QString& account_file = AccountFilePath());

}  // namespace qinglan
