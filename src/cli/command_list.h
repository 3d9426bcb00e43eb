// Every command of qinglan-cli, once: its factory, defined in the command's own file under
// src/cli/commands/, in the order the top-level help lists them. A new command is a new file there
// and one line here.
#pragma once

#include <memory>
#include <vector>

#include "cli/command.h"

#define QINGLAN_CLI_COMMANDS(X) \
  X(NewRunCommand)              \
  X(NewLoginCommand)            \
  X(NewAccountsCommand)         \
  X(NewAccountsAddCommand)      \
  X(NewAccountsRemoveCommand)   \
  X(NewLogoutCommand)           \
  X(NewStatusCommand)           \
  X(NewHistoryCommand)          \
  X(NewScheduleCommand)         \
  X(NewKeysCommand)             \
  X(NewNotifyCommand)

namespace qinglan::cli {

#define QINGLAN_CLI_DECLARE_COMMAND(factory) std::unique_ptr<Command> factory();
QINGLAN_CLI_COMMANDS(QINGLAN_CLI_DECLARE_COMMAND)
#undef QINGLAN_CLI_DECLARE_COMMAND

// A new instance of every command, in the list's order.
std::vector<std::unique_ptr<Command>> AllCommands();

}  // namespace qinglan::cli
