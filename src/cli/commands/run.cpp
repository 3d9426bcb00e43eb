// qinglan-cli run: every chosen saved account's daily work, one after another.
#include <unistd.h>

#include <QCoreApplication>
#include <optional>

#include "account/key_store.h"
#include "cli/command_list.h"
#include "cli/command_steps.h"
#include "cli/daily_run.h"
#include "cli/history_words.h"
#include "cli/keys.h"
#include "cli/login_command.h"
#include "cli/notices.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "cli/run_history.h"
#include "core/stop_signals.h"

namespace qinglan::cli {
namespace {

class RunCommand final : public Command {
 public:
  [[nodiscard]] QString Name() const override { return QStringLiteral("run"); }
  [[nodiscard]] QString Synopsis() const override {
    return QStringLiteral(
        "run [--account NAME]... [--tasks default|all|none|saved|a1,b2,...] [--max-minutes N] [--dry-run]");
  }
  [[nodiscard]] QString Summary() const override {
    return QCoreApplication::translate(
        "qinglan-cli",
        "qinglan-cli run: logs in every chosen saved account with its remembered password, signs "
        "in, claims the task centre's rewards and logs out, one account after another.");
  }

 protected:
  void AddOptions(QCommandLineParser& parser) override {
    parser.addOptions({account_, tasks_, dry_run_, max_minutes_});
  }
  int Run(const QCommandLineParser& parser) override;

 private:
  const QCommandLineOption account_{
      {QStringLiteral("a"), QStringLiteral("account")},
      QCoreApplication::translate("qinglan-cli",
                                  "Only this saved account (repeatable). Default: every saved "
                                  "account with a remembered password."),
      QStringLiteral("NAME")};
  const QCommandLineOption tasks_{
      {QStringLiteral("t"), QStringLiteral("tasks")},
      QCoreApplication::translate(
          "qinglan-cli",
          "default (the boxes ticked at start), all, none, saved (the boxes of the account's last "
          "one-click run in the window, else default), or box names such as a1,b2."),
      QStringLiteral("WHICH"),
      QStringLiteral("saved")};
  const QCommandLineOption dry_run_{
      QStringLiteral("dry-run"),
      QCoreApplication::translate("qinglan-cli",
                                  "Print the plan (accounts, tasks, requests, pauses); send nothing.")};
  const QCommandLineOption max_minutes_{
      QStringLiteral("max-minutes"),
      QCoreApplication::translate(
          "qinglan-cli",
          "The bound of the whole run (default %1): at the bound the account in progress ends "
          "failed and the others are not started.")
          .arg(kRunBoundMinutes),
      QStringLiteral("N"), QString::number(kRunBoundMinutes)};
};

int RunCommand::Run(const QCommandLineParser& parser) {
  bool minutes_ok = false;
  const int minutes = parser.value(max_minutes_).toInt(&minutes_ok);
  if (!minutes_ok || minutes < 1 || minutes > 24 * 60) {
    Complain(QCoreApplication::translate(
                 "qinglan-cli", "--max-minutes takes a whole number of minutes from 1 to 1440, not \"%1\"")
                 .arg(parser.value(max_minutes_)));
    return kExitUsage;
  }

  DailyRunOptions options;
  // The names alone: the passwords are opened by the run, account by account.
  std::vector<SavedAccount> saved;
  for (Text& name : SavedAccountNames()) saved.push_back(SavedAccount{std::move(name), {}});
  for (const QString& name : parser.values(account_)) options.accounts.push_back(SavedSpelling(name, saved));
  std::string error;
  const std::optional<TaskChoice> choice = ParseTaskChoice(parser.value(tasks_).toStdString(), &error);
  if (!choice) {
    Complain(QString::fromStdString(error));
    return kExitUsage;
  }
  options.tasks = *choice;
  options.dry_run = parser.isSet(dry_run_);

  const Settings settings = LoadSettingsSaid();
  WarnOfOpenSettings(settings);
  RunBound bound{std::chrono::minutes(minutes)};
  // Ctrl-C, SIGTERM or SIGHUP ends the run as the bound would: the request under way is cancelled,
  // the account in progress is recorded interrupted, the notices still go, the exit status is 128+N.
  const StopSignals stop_signals([&bound](int signal_number) { bound.Stop(signal_number); });
  BoundPauses pauses(bound);
  StderrReporter reporter;
  KeyStore keys(DefaultKeyStoreOptions());
  DailyRunEnvironment env{settings, EngineLimits{}, pauses, reporter, AccountFilePath(), keys,
                          {},       nullptr,        &bound};
  env.account_gap = AccountGaps(settings.account_gap_seconds);
  // At a terminal (never under the timer, whose standard input is none) a captcha is answered here.
  std::optional<TerminalCaptcha> at_terminal;
  if (::isatty(STDIN_FILENO) == 1) {
    if (std::optional<Terminal> terminal = Terminal::Open()) at_terminal.emplace(std::move(*terminal));
  }
  if (at_terminal) env.captcha = &*at_terminal;
  RunService service(HistoryFilePath(), FrontEnd::kCli);
  service.history_message = [](const HistoryOpening& said) {
    Err("qinglan-cli: " + HistoryOpeningWords(said).toStdString());
  };
  RecordInto(service, env);
  notify::RunSummary summary;
  const int code = RunDaily(options, env, &summary);
  SayKeyNotices(keys);
  // Old steps go after each real run, so the file stays the size of the days kept.
  if (!options.dry_run) {
    if (HistoryDb* history = service.History())
      PruneHistory(*history, settings.history_keep_days, /*say=*/false);
  }
  // The member is told how the run ended; the exit code stays what the run made it.
  if (!options.dry_run && code != kExitUsage) {
    summary.exit_code = code;
    NoticeRunEnd(settings.notify, summary, service.History(), notify::SendOptions{},
                 [](const std::string& line) { Err(line); });
  }
  return code;
}

}  // namespace

std::unique_ptr<Command> NewRunCommand() {
  return std::make_unique<RunCommand>();
}

}  // namespace qinglan::cli
