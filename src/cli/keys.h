// qinglan-cli keys: where the key of remembered passwords lives, and moving it on request.
#pragma once

#include <QStringList>
#include <string>
#include <vector>

#include "account/key_store.h"

namespace qinglan::cli {

// `keys show|to-keyring|to-file`, the action named. 0 done, 1 the key could not be moved (it stays
// where it was), 2 a wrong argument.
int RunKeys(const QString& action);

// What the keyring's state means, in the member's language: "is locked", "did not answer within
// 10 s", ...
std::string DescribeKeyring(KeyringState state);

// A notice of the key store as one line for stderr, "qinglan-cli: " first.
std::string KeyNoticeLine(const KeyNotice& notice);

// Every notice keys has not told yet, one line each on stderr.
void SayKeyNotices(KeyStore& keys);

// For `schedule show`: which password key a scheduled run opens the passwords with, inside the
// member's session (the keyring is there) and without one (a lingering user manager: the file only).
std::vector<std::string> ScheduledRunKeyLines();

}  // namespace qinglan::cli
