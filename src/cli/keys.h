// qinglan-cli keys: where the key of remembered passwords lives, and moving it on request.
#pragma once

#include <QStringList>
#include <string>
#include <vector>

namespace qinglan::cli {

// `keys show|to-keyring|to-file`, the action named. 0 done, 1 the key could not be moved (it stays
// where it was), 2 a wrong argument.
int RunKeys(const QString& action);

// For `schedule show`: which password key a scheduled run opens the passwords with, inside the
// member's session (the keyring is there) and without one (a lingering user manager: the file only).
std::vector<std::string> ScheduledRunKeyLines();

}  // namespace qinglan::cli
