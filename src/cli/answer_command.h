// The command that answers a run that needs you, as it must be typed to reach the same site and the
// same files as the run did: "qinglan-cli login alice", and before it the settings the run used
// when they are not the defaults ("QINGLAN_SETTINGS=/home/me/test.ini qinglan-cli login alice").
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringView>

namespace qinglan::cli {

// "NAME=value " for each variable that chose this run's settings or folders (QINGLAN_SETTINGS made
// absolute against working_dir, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME), leaving out those
// that name the default; the values quoted for a shell. Empty when the run used the defaults.
[[nodiscard]] QString SettingsPrefix(const QProcessEnvironment& env, const QString& working_dir);

// LoginCommand(account), after this process's SettingsPrefix.
[[nodiscard]] QString AnswerCommand(QStringView account);

}  // namespace qinglan::cli
