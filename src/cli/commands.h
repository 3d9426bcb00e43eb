// The command line of qinglan-cli: its subcommands, their options and their exit codes.
#pragma once

#include <QStringList>

namespace qinglan::cli {

// Runs the command the arguments name (the program's name first); gives the exit code.
int RunCommandLine(const QStringList& arguments);

}  // namespace qinglan::cli
