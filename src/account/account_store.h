// The saved-account store: every account that has logged in, and its password when the user asked
// for it to be remembered. One profile file in the per-user data folder, one section per account
// (the account name as code-page-936 text), key "密码" holding the protected password or nothing.
// The file is owner-only (0600) in an owner-only folder. No error is ever shown for it.
#pragma once

#include <QString>
#include <string_view>
#include <vector>

#include "core/controls.h"
#include "text/text.h"

namespace qinglan {

// DataFolder()/4399加密.ini.
QString AccountFilePath();

// At start-up: lists the file's section names in the account box (ListAccountNames), selects the
// first and shows its saved password, ticking "记住密码" when there is one. A missing or unreadable
// file lists nothing. When the list is cut short (a damaged file), status part 1 says so.
void LoadAccounts(Controls& controls, const QString& account_file = AccountFilePath());

// The saved password of account, or empty text. Leading bytes up to 32 (blanks, control
// characters) of the name are skipped; an empty name gives empty text without touching the file.
Text ReadPassword(std::string_view account, const QString& account_file = AccountFilePath());

// A saved account as an unattended run sees it: its name and whether its password can be used.
struct SavedAccount {
  enum class Password { kNone, kRemembered, kUnreadable };
  Text name;
  Password password = Password::kNone;
};

// The accounts of the file in its order, as the account box lists them (ListAccountNames), each
// with the state of its saved password. The password itself is not kept.
std::vector<SavedAccount> SavedAccounts(const QString& account_file = AccountFilePath());

// The user picked an account from the list; the account box already shows the picked name. Shows
// its saved password and ticks "记住密码" when there is one; never unticks it.
void OnAccountPicked(Controls& controls, const QString& account_file = AccountFilePath());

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
SaveResult StoreAccount(std::string_view account, std::string_view password, bool remember,
                        const QString& account_file = AccountFilePath());

// After a successful login: records the account in the box and, when "记住密码" is ticked, its
// password in protected form; otherwise blanks the saved password, keeping the account. Then makes
// the file owner-only. The file is read and replaced under a lock beside it ("….lock"), so copies
// of the program saving at once lose nothing. False when anything failed; callers carry on
// regardless. Status part 1 tells of a save that did not happen for a reason the user can act on
// (another copy held the lock for seconds, the file is a symbolic link, never written through), and
// of a password that could not be protected: the account is then recorded without one.
bool SaveAccount(Controls& controls, const QString& account_file = AccountFilePath());

}  // namespace qinglan
