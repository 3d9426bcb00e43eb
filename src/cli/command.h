// One qinglan-cli command: its name, what it does, its options and its run. Every command is a class
// of its own (src/cli/commands/), made by the factory its file defines and listed once in
// command_list.h; the top-level help, the manual's command list (a test compares) and the dispatch
// all come from that list.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace qinglan::cli {

class Command {
 public:
  Command() = default;
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;
  virtual ~Command() = default;

  // The words that call it: "run", "accounts remove".
  [[nodiscard]] virtual QString Name() const = 0;
  // Its line in the top-level help, "run [--account NAME]..."; empty for a command that another's
  // line shows already (accounts add under accounts).
  [[nodiscard]] virtual QString Synopsis() const { return {}; }
  // What it does, in the member's language: the head of its --help.
  [[nodiscard]] virtual QString Summary() const = 0;

  // Runs it: arguments[0] is the program and the command's words, the command's arguments follow.
  // Parses them (--help, --version, a wrong option or an extra argument end it there), then Run.
  // The exit code.
  virtual int Execute(const QStringList& arguments);

 protected:
  // Adds its options and positional arguments.
  virtual void AddOptions(QCommandLineParser& /*parser*/) {}
  // How many positional arguments it takes at most.
  [[nodiscard]] virtual int Positionals() const { return 0; }
  // Its --help's head: the summary, then the exit codes every command shares.
  [[nodiscard]] virtual QString Help() const;
  // The run, once the arguments parsed.
  virtual int Run(const QCommandLineParser& parser) = 0;

  // "qinglan-cli accounts remove", the head of its messages.
  [[nodiscard]] QString Called() const { return QStringLiteral("qinglan-cli ") + Name(); }
  // One line on stderr after Called(): "qinglan-cli history: --json or --csv, not both".
  void Complain(const QString& why) const;
};

// The exit codes of every command but keys, for --help.
QString ExitCodes();

// The parser's help with called ("qinglan-cli run") in its usage line, not the path the program was
// started by.
QString HelpText(const QCommandLineParser& parser, const QString& called);

// Parses arguments (the program first) with --help and --version added; on --help, --version, an
// error or more than positionals positional arguments, prints and gives the exit code to end with.
// called heads the error's line ("qinglan-cli run").
std::optional<int> Parse(QCommandLineParser& parser, const QStringList& arguments, const QString& called,
                         int positionals);

}  // namespace qinglan::cli
