// qinglan-cli logout NAME: the account's kept session forgotten; its next run logs in with the
// password.
#include <QCoreApplication>

#include "account/session_store.h"
#include "cli/command_list.h"
#include "cli/command_steps.h"
#include "cli/daily_run.h"
#include "cli/output.h"

namespace qinglan::cli {
namespace {

class LogoutCommand final : public Command {
 public:
  [[nodiscard]] QString Name() const override { return QStringLiteral("logout"); }
  [[nodiscard]] QString Synopsis() const override { return QStringLiteral("logout NAME"); }
  [[nodiscard]] QString Summary() const override {
    return QCoreApplication::translate(
        "qinglan-cli",
        "qinglan-cli logout NAME: forgets the account's kept session, so that its next run "
        "logs in with the password again. The account and its password stay.");
  }

 protected:
  void AddOptions(QCommandLineParser& parser) override {
    parser.addPositionalArgument(QStringLiteral("NAME"),
                                 QCoreApplication::translate("qinglan-cli", "The saved account."));
  }
  [[nodiscard]] int Positionals() const override { return 1; }

  int Run(const QCommandLineParser& parser) override {
    const std::optional<Text> account = FirstAccountNamed(Called(), parser);
    if (!account) return kExitUsage;
    const QString name = QString::fromStdString(Utf8(*account));
    switch (ForgetKeptSession(*account)) {
      case ForgetResult::kForgotten:
        Out(QCoreApplication::translate("qinglan-cli", "forgot the kept session of %1").arg(name));
        return kExitDone;
      case ForgetResult::kNone:
        Out(QCoreApplication::translate("qinglan-cli", "no session of %1 was kept").arg(name));
        return kExitDone;
      case ForgetResult::kFailed:
        break;
    }
    Complain(
        QCoreApplication::translate("qinglan-cli", "%1 could not be written; the session may still be kept")
            .arg(SessionFilePath()));
    return kExitFailed;
  }
};

}  // namespace

std::unique_ptr<Command> NewLogoutCommand() {
  return std::make_unique<LogoutCommand>();
}

}  // namespace qinglan::cli
