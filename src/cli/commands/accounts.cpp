// qinglan-cli accounts: the saved accounts and whether a password is remembered for each.
#include <QCoreApplication>

#include "cli/command_list.h"
#include "cli/command_steps.h"
#include "cli/daily_run.h"
#include "cli/keys.h"
#include "cli/output.h"
#include "text/documents.h"

namespace qinglan::cli {
namespace {

class AccountsCommand final : public Command {
 public:
  [[nodiscard]] QString Name() const override { return QStringLiteral("accounts"); }
  [[nodiscard]] QString Synopsis() const override {
    return QStringLiteral("accounts [--json | add [--password-stdin] NAME | remove NAME]");
  }
  [[nodiscard]] QString Summary() const override {
    return QCoreApplication::translate(
        "qinglan-cli",
        "qinglan-cli accounts [add NAME | remove NAME]: the saved accounts and whether a "
        "password is remembered for each (never the password); add logs in to an account "
        "and saves it (as qinglan-cli login), remove takes one out of the account file.");
  }

 protected:
  void AddOptions(QCommandLineParser& parser) override { parser.addOption(json_); }

  int Run(const QCommandLineParser& parser) override {
    KeyStore keys(DefaultKeyStoreOptions());
    const std::vector<SavedAccount> accounts = SavedAccounts(keys);
    SayKeyNotices(keys);
    if (parser.isSet(json_)) return Json(accounts);
    if (accounts.empty())
      Out(QCoreApplication::translate("qinglan-cli",
                                      "No saved account; add one with `qinglan-cli login NAME`."));
    for (const SavedAccount& a : accounts) {
      const QString state = a.password == SavedAccount::Password::kRemembered
                                ? QCoreApplication::translate("qinglan-cli", "password remembered")
                            : a.password == SavedAccount::Password::kUnreadable
                                ? QCoreApplication::translate("qinglan-cli", "password cannot be opened")
                                : QCoreApplication::translate("qinglan-cli", "no password remembered");
      OutRow({QString::fromStdString(Utf8(a.name)), state});
    }
    return kExitDone;
  }

 private:
  // An array of {"account", "password"}: remembered, none, or unreadable (it cannot be opened).
  static int Json(const std::vector<SavedAccount>& accounts) {
    std::string out;
    JsonWriter json(&out);
    json.BeginArray();
    for (const SavedAccount& a : accounts) {
      json.BeginObject();
      json.Key("account");
      json.String(Utf8(a.name));
      json.Key("password");
      json.String(a.password == SavedAccount::Password::kRemembered   ? "remembered"
                  : a.password == SavedAccount::Password::kUnreadable ? "unreadable"
                                                                      : "none");
      json.End();
    }
    json.End();
    OutDocument(QString::fromStdString(out));
    return kExitDone;
  }

  const QCommandLineOption json_{
      QStringLiteral("json"),
      QCoreApplication::translate("qinglan-cli",
                                  "As JSON: an array of objects with account and password (remembered, none, "
                                  "or unreadable when it cannot be opened).")};
};

}  // namespace

std::unique_ptr<Command> NewAccountsCommand() {
  return std::make_unique<AccountsCommand>();
}

}  // namespace qinglan::cli
