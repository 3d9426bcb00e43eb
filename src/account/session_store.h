// The kept sessions: an account's session cookies as its last login or run left them, so that the
// next unattended run can ask the site with them before it sends the password again. One profile
// file beside the account file, one section per account (matched as the account file matches
// names), key "session" holding the cookies sealed under the password key exactly as a remembered
// password is; a value without the seal is never taken. The file is owner-only (0600), written
// under its own lock, and a session is only ever read for the account it was kept for. When two keys
// become one, the kept sessions are sealed again with the passwords (ResealValues, account_store.h).
#pragma once

#include <QString>
#include <string_view>

#include "account/account_store.h"
#include "account/key_store.h"
#include "text/text.h"

namespace qinglan {

// The key of a kept session in its section, and the most its sealed value may take.
inline constexpr std::string_view kSessionValueKey = "session";
inline constexpr std::size_t kSessionValueBuffer = 65536;

// "sessions.ini" in the account file's folder.
QString SessionFilePath(const QString& account_file = AccountFilePath());

enum class KeepResult {
  kKept,
  kNoKey,   // no sealing key: nothing written, and any older session of the account forgotten
  kFailed,  // the file could not be written (a symbolic link, a lock held for seconds, no room)
};

// Keeps cookies as account's session, sealed with the store's sealing key (empty cookies forget it).
KeepResult KeepSession(std::string_view account, std::string_view cookies, KeyStore& keys,
                       const QString& account_file = AccountFilePath());

// The kept session of account; empty when there is none or no key of the store opens it.
Text KeptSession(std::string_view account, KeyStore& keys, const QString& account_file = AccountFilePath());

enum class ForgetResult {
  kForgotten,
  kNone,    // none was kept
  kFailed,  // the file could not be written: a session may still be there
};

// Forgets account's kept session (every section named so).
ForgetResult ForgetKeptSession(std::string_view account, const QString& account_file = AccountFilePath());

}  // namespace qinglan
