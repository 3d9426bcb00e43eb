// The command line of qinglan-cli: its subcommands, their options and their exit codes.
#pragma once

#include <QStringList>
#include <string>

namespace qinglan::cli {

// Runs the command the arguments name (the program's name first); gives the exit code.
int RunCommandLine(const QStringList& arguments);

// The task run's bar on a terminal: "[###...] 2/3, 1m05s left", and "3/3, done" after the last step.
std::string ProgressBar(int step, int steps, int pause_left_seconds);

}  // namespace qinglan::cli
