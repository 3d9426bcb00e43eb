// qinglan-cli keys show | to-keyring | to-file: where the key of remembered passwords lives, and
// moving it on request (cli/keys.cpp). Its exit codes are its own.
#include "cli/keys.h"

#include <QCoreApplication>

#include "cli/command_list.h"
#include "cli/daily_run.h"
#include "cli/output.h"

namespace qinglan::cli {
namespace {

class KeysCommand final : public Command {
 public:
  [[nodiscard]] QString Name() const override { return QStringLiteral("keys"); }
  [[nodiscard]] QString Synopsis() const override {
    return QStringLiteral("keys show | to-keyring | to-file");
  }
  [[nodiscard]] QString Summary() const override {
    return QCoreApplication::translate(
        "qinglan-cli",
        "qinglan-cli keys show | to-keyring | to-file: where the key that seals remembered passwords lives "
        "(the desktop's keyring, else a file), and moving it there on request; a move on request sticks.\n\n"
        "Exit codes:\n  0  done\n  1  the key could not be moved; it stays where it was\n  2  a wrong "
        "argument");
  }

 protected:
  [[nodiscard]] QString Help() const override { return Summary(); }
  void AddOptions(QCommandLineParser& parser) override {
    parser.addPositionalArgument(QStringLiteral("action"),
                                 QCoreApplication::translate("qinglan-cli", "show, to-keyring or to-file"));
  }
  [[nodiscard]] int Positionals() const override { return 1; }

  int Run(const QCommandLineParser& parser) override {
    const QStringList rest = parser.positionalArguments();
    if (rest.size() != 1) {
      Complain(QCoreApplication::translate("qinglan-cli", "name one action: show, to-keyring or to-file"));
      return kExitUsage;
    }
    return RunKeys(rest[0]);
  }
};

}  // namespace

std::unique_ptr<Command> NewKeysCommand() {
  return std::make_unique<KeysCommand>();
}

}  // namespace qinglan::cli
