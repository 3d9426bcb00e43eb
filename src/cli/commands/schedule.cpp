// qinglan-cli schedule enable [--at HH:MM] | disable | show: the daily run on a systemd user timer.
#include "cli/schedule.h"

#include <QCoreApplication>

#include "cli/command_list.h"
#include "cli/daily_run.h"
#include "cli/keys.h"
#include "cli/output.h"

namespace qinglan::cli {
namespace {

class ScheduleCommand final : public Command {
 public:
  [[nodiscard]] QString Name() const override { return QStringLiteral("schedule"); }
  [[nodiscard]] QString Synopsis() const override {
    return QStringLiteral("schedule enable [--at HH:MM] | disable | show");
  }
  [[nodiscard]] QString Summary() const override {
    return QCoreApplication::translate(
        "qinglan-cli",
        "qinglan-cli schedule enable [--at HH:MM] | disable | show: a daily run on "
        "a systemd user timer (a crontab line where systemd is absent).");
  }

 protected:
  void AddOptions(QCommandLineParser& parser) override {
    parser.addOption(at_);
    parser.addPositionalArgument(QStringLiteral("action"),
                                 QCoreApplication::translate("qinglan-cli", "enable, disable or show"));
  }
  [[nodiscard]] int Positionals() const override { return 1; }
  int Run(const QCommandLineParser& parser) override;

 private:
  const QCommandLineOption at_{QStringLiteral("at"),
                               QCoreApplication::translate("qinglan-cli", "The time of day (default 08:30)."),
                               QStringLiteral("HH:MM")};
};

int ScheduleCommand::Run(const QCommandLineParser& parser) {
  const QStringList rest = parser.positionalArguments();
  if (rest.size() != 1) {
    Complain(QCoreApplication::translate("qinglan-cli", "name one action: enable, disable or show"));
    return kExitUsage;
  }
  ScheduleOptions options;
  options.timeout_minutes = kRunBoundMinutes + kServiceStopAfterBoundMinutes;
  ScheduleResult result;
  if (rest[0] == u"enable") {
    QTime time = DefaultScheduleTime();
    if (parser.isSet(at_)) {
      const std::optional<QTime> parsed = ParseTime(parser.value(at_));
      if (!parsed) {
        Complain(QCoreApplication::translate("qinglan-cli", "--at takes HH:MM, 00:00 to 23:59"));
        return kExitUsage;
      }
      time = *parsed;
    }
    result = EnableSchedule(QCoreApplication::applicationFilePath(), time, options);
  } else if (parser.isSet(at_)) {
    Complain(QCoreApplication::translate("qinglan-cli", "--at goes with enable"));
    return kExitUsage;
  } else if (rest[0] == u"disable") {
    result = DisableSchedule(options);
  } else if (rest[0] == u"show") {
    result = ShowSchedule(options);
    if (result.exit_code == kExitDone) {
      for (const std::string& line : ScheduledRunKeyLines()) result.out.append(QString::fromStdString(line));
    }
  } else {
    Complain(QCoreApplication::translate("qinglan-cli", "unknown action %1").arg(rest[0]));
    return kExitUsage;
  }
  for (const QString& line : result.out) Out(line);
  for (const QString& line : result.err) Err(line);
  return result.exit_code;
}

}  // namespace

std::unique_ptr<Command> NewScheduleCommand() {
  return std::make_unique<ScheduleCommand>();
}

}  // namespace qinglan::cli
