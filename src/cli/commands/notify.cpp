// qinglan-cli notify --test: a test notice by every channel the settings set.
#include <QCoreApplication>

#include "cli/command_list.h"
#include "cli/command_steps.h"
#include "cli/daily_run.h"
#include "cli/notices.h"
#include "cli/output.h"

namespace qinglan::cli {
namespace {

class NotifyCommand final : public Command {
 public:
  [[nodiscard]] QString Name() const override { return QStringLiteral("notify"); }
  [[nodiscard]] QString Synopsis() const override { return QStringLiteral("notify --test"); }
  [[nodiscard]] QString Summary() const override {
    return QCoreApplication::translate(
               "qinglan-cli",
               "qinglan-cli notify --test: sends a test notice by every channel the settings set "
               "(the desktop's notification, a web hook, ntfy, %1, PushPlus, WeCom, DingTalk, "
               "Telegram, mail) and prints \"sent\" or \"failed: why\" for each. Exit code 0 when "
               "every one was sent, 1 when one failed, 2 when no channel is set.")
        .arg(QStringLiteral(u"Server酱"));
  }

 protected:
  void AddOptions(QCommandLineParser& parser) override { parser.addOption(test_); }

  int Run(const QCommandLineParser& parser) override {
    if (!parser.isSet(test_)) {
      Err(QCoreApplication::translate("qinglan-cli", "qinglan-cli notify: --test is the one thing it does"));
      Err(QCoreApplication::translate("qinglan-cli", "Try --help."));
      return kExitUsage;
    }
    const Settings settings = LoadSettingsSaid();
    WarnOfOpenSettings(settings);
    return TestNotices(
        settings.notify, notify::SendOptions{},
        [](const std::string& line) { Out(QString::fromStdString(line)); },
        [](const std::string& line) { Err(line); });
  }

 private:
  const QCommandLineOption test_{QStringLiteral("test"),
                                 QCoreApplication::translate("qinglan-cli", "Send the test notice.")};
};

}  // namespace

std::unique_ptr<Command> NewNotifyCommand() {
  return std::make_unique<NotifyCommand>();
}

}  // namespace qinglan::cli
