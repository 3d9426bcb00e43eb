// qinglan-cli accounts remove NAME: the account and its remembered password out of the account file.
#include <QCoreApplication>

#include "cli/command_list.h"
#include "cli/command_steps.h"
#include "cli/daily_run.h"
#include "cli/output.h"

namespace qinglan::cli {
namespace {

class AccountsRemoveCommand final : public Command {
 public:
  [[nodiscard]] QString Name() const override { return QStringLiteral("accounts remove"); }
  [[nodiscard]] QString Summary() const override {
    return QCoreApplication::translate("qinglan-cli",
                                       "qinglan-cli accounts remove NAME: removes the saved account and its "
                                       "remembered password from the account file. Its history stays.");
  }

 protected:
  void AddOptions(QCommandLineParser& parser) override {
    parser.addPositionalArgument(QStringLiteral("NAME"),
                                 QCoreApplication::translate("qinglan-cli", "The saved account."));
  }
  [[nodiscard]] int Positionals() const override { return 1; }
  int Run(const QCommandLineParser& parser) override;
};

int AccountsRemoveCommand::Run(const QCommandLineParser& parser) {
  const std::optional<Text> account = FirstAccountNamed(Called(), parser);
  if (!account) return kExitUsage;
  const QString given = parser.positionalArguments().first();
  const std::string name = Utf8(*account);
  switch (RemoveAccount(*account)) {
    case RemoveResult::kRemoved:
      Out(QCoreApplication::translate("qinglan-cli",
                                      "removed %1 and its remembered password; its history stays")
              .arg(QString::fromStdString(name)));
      return kExitDone;
    case RemoveResult::kNotFound:
      Complain(QCoreApplication::translate("qinglan-cli", "no saved account is named \"%1\"").arg(given));
      return kExitUsage;
    case RemoveResult::kLockBusy:
      Complain(QCoreApplication::translate(
          "qinglan-cli",
          "another copy of Qinglan is writing the account file; nothing was removed, try again"));
      return kExitFailed;
    case RemoveResult::kSymlink:
      Complain(QCoreApplication::translate(
                   "qinglan-cli",
                   "the account file %1 is a symbolic link, never written through; nothing was removed")
                   .arg(AccountFilePath()));
      return kExitFailed;
    case RemoveResult::kFailed:
      Complain(QCoreApplication::translate(
                   "qinglan-cli", "the account file %1 could not be read or written; nothing was removed")
                   .arg(AccountFilePath()));
      return kExitFailed;
  }
  return kExitFailed;
}

}  // namespace

std::unique_ptr<Command> NewAccountsRemoveCommand() {
  return std::make_unique<AccountsRemoveCommand>();
}

}  // namespace qinglan::cli
