// The command line of qinglan-cli: the command its arguments name, found in the list of commands
// (command_list.h), and the top-level help made from that list.
#pragma once

#include <QStringList>

namespace qinglan::cli {

// Runs the command the arguments name (the program's name first); gives the exit code.
int RunCommandLine(const QStringList& arguments);

}  // namespace qinglan::cli
