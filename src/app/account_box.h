// The saved accounts as the window's login box shows them, and the save after a login; the
// passwords opened and sealed with the window's key store.
#pragma once

#include <QString>

#include "account/account_store.h"
#include "app/controls.h"

namespace qinglan {

// At start-up: lists the file's section names in the account box (ListAccountNames), selects the
// first and shows its saved password, ticking "记住密码" when there is one. A missing or unreadable
// file lists nothing. When the list is cut short (a damaged file), status part 1 says so.
void LoadAccounts(Controls& controls, KeyStore& keys, const QString& account_file = AccountFilePath());

// The user picked an account from the list; the account box already shows the picked name. Shows
// its saved password and ticks "记住密码" when there is one; never unticks it.
void OnAccountPicked(Controls& controls, KeyStore& keys, const QString& account_file = AccountFilePath());

// After a successful login: records the account in the box and, when "记住密码" is ticked, its
// password in protected form (StoreAccount). False when anything failed; callers carry on
// regardless. Status part 1 tells of a save that did not happen for a reason the user can act on
// (another copy held the lock for seconds, the file is a symbolic link, never written through), and
// of a password that could not be protected: the account is then recorded without one.
bool SaveAccount(Controls& controls, KeyStore& keys, const QString& account_file = AccountFilePath());

}  // namespace qinglan
