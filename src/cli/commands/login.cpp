// qinglan-cli login NAME, and the same as accounts add NAME: the window's login from the terminal,
// the account then saved with its password remembered.
#include <QCoreApplication>

#include "cli/command_list.h"
#include "cli/command_steps.h"
#include "cli/daily_run.h"
#include "cli/login_command.h"
#include "cli/output.h"

namespace qinglan::cli {
namespace {

class LoginCommand final : public Command {
 public:
  explicit LoginCommand(QString name) : name_(std::move(name)) {}

  [[nodiscard]] QString Name() const override { return name_; }
  [[nodiscard]] QString Synopsis() const override {
    return name_ == u"login" ? QStringLiteral("login [--password-stdin] NAME") : QString();
  }
  [[nodiscard]] QString Summary() const override {
    return QCoreApplication::translate(
        "qinglan-cli",
        "qinglan-cli login NAME (also qinglan-cli accounts add NAME): logs in to the account as the "
        "window does, reading the password on the terminal without echo; when the site asks for a "
        "captcha, shows its picture in the terminal (and in a file) and reads the answer, up to "
        "three pictures. Then saves the account with its password remembered, as the window's "
        "\"remember password\" does, for the daily run, and logs out. For login: 0 saved, 1 no "
        "reply or not saved, 3 the password refused or the captcha not answered, 4 another run holds "
        "the account.");
  }

 protected:
  void AddOptions(QCommandLineParser& parser) override {
    parser.addOption(password_stdin_);
    parser.addPositionalArgument(QStringLiteral("NAME"),
                                 QCoreApplication::translate("qinglan-cli", "The account."));
  }
  [[nodiscard]] int Positionals() const override { return 1; }

  int Run(const QCommandLineParser& parser) override {
    const std::optional<Text> account = FirstAccountNamed(Called(), parser);
    if (!account) return kExitUsage;
    return LogIn(LoginRequest{*account, parser.isSet(password_stdin_)});
  }

 private:
  QString name_;
  const QCommandLineOption password_stdin_{
      QStringLiteral("password-stdin"),
      QCoreApplication::translate("qinglan-cli",
                                  "Read the password from the first line of standard input instead of the "
                                  "terminal.")};
};

}  // namespace

std::unique_ptr<Command> NewLoginCommand() {
  return std::make_unique<LoginCommand>(QStringLiteral("login"));
}

std::unique_ptr<Command> NewAccountsAddCommand() {
  return std::make_unique<LoginCommand>(QStringLiteral("accounts add"));
}

}  // namespace qinglan::cli
