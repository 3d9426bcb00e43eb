/*
 * Matches the leading words of the arguments against the names in the command list and passes the
 * rest to the winner's Execute. When no name matches, RunTop builds a help text from the commands'
 * synopses and answers a bare call, a top-level option or an unknown word. The command objects
 * live in RunCommandLine's vector, so the chosen pointer holds until Execute returns.
 */
#include "cli/command_line.h"

#include <QCoreApplication>

#include "cli/command_list.h"
#include "cli/daily_run.h"
#include "cli/output.h"

namespace qinglan::cli {

namespace {

// The words a command's name is made of.
QStringList Words(const Command& command) {
  return command.Name().split(u' ');
}

// "a, b or c" in the member's language.
QString OneOf(const QStringList& names) {
  QString list = names.value(0);
  // Leaves the last name for the "or" below: a, b, c become "a, b" here and "a, b or c" there.
  for (qsizetype i = 1; i + 1 < names.size(); ++i)
    list = QCoreApplication::translate("qinglan-cli", "%1, %2").arg(list, names[i]);
  if (names.size() > 1) list = QCoreApplication::translate("qinglan-cli", "%1 or %2").arg(list, names.last());
  return list;
}

// qinglan-cli with no command, an unknown one, --help or --version.
int RunTop(const std::vector<std::unique_ptr<Command>>& commands, const QStringList& arguments) {
  QString listing = QCoreApplication::translate(
      "qinglan-cli",
      "qinglan-cli: the daily sign-in and task rewards for every saved account, without a "
      "window.\n\nCommands (each takes --help):");
  QStringList names;
  for (const std::unique_ptr<Command>& command : commands) {
    if (command->Synopsis().isEmpty()) continue;
    listing += QStringLiteral("\n  ") + command->Synopsis();
    names << command->Name();
  }
  QCommandLineParser parser;
  parser.setApplicationDescription(listing + QStringLiteral("\n\n") + ExitCodes());
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("command"), OneOf(names));
  const QString called = QStringLiteral("qinglan-cli");
  // One positional is let through so that an unknown word gets its own message below instead of
  // Parse's extra-argument error.
  if (const std::optional<int> end = Parse(parser, arguments, called, 1)) return *end;
  if (parser.positionalArguments().isEmpty()) {
    OutDocument(HelpText(parser, called));
    return kExitUsage;
  }
  Err(called + QStringLiteral(": ") +
      QCoreApplication::translate("qinglan-cli", "unknown command %1")
          .arg(parser.positionalArguments().first()));
  Err(QCoreApplication::translate("qinglan-cli", "Try --help."));
  return kExitUsage;
}

}  // namespace

std::vector<std::unique_ptr<Command>> AllCommands() {
  std::vector<std::unique_ptr<Command>> all;
#define QINGLAN_CLI_ADD_COMMAND(factory) all.push_back(factory());
  QINGLAN_CLI_COMMANDS(QINGLAN_CLI_ADD_COMMAND)
#undef QINGLAN_CLI_ADD_COMMAND
  return all;
}

int RunCommandLine(const QStringList& arguments) {
  const std::vector<std::unique_ptr<Command>> commands = AllCommands();
  // The command is named by the first words; the longest name they spell wins (accounts remove
  // over accounts). What follows belongs to it.
  Command* chosen = nullptr;
  qsizetype chosen_words = 0;
  for (const std::unique_ptr<Command>& command : commands) {
    const QStringList words = Words(*command);
    // mid() stops at the end of the list, so a name longer than what was typed compares unequal.
    if (words.size() > chosen_words && arguments.mid(1, words.size()) == words) {
      chosen = command.get();
      chosen_words = words.size();
    }
  }
  if (chosen == nullptr) return RunTop(commands, arguments);
  // Keeps one slot for the new head: "accounts remove bob" matched two words, so mid(2) leaves
  // "remove bob", and "remove" is overwritten with the program and the full name.
  QStringList rest = arguments.mid(chosen_words);
  rest[0] = arguments[0] + u' ' + chosen->Name();
  return chosen->Execute(rest);
}

}  // namespace qinglan::cli
