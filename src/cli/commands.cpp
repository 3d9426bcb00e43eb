#include "cli/commands.h"

#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "account/account_store.h"
#include "account/key_store.h"
#include "cli/daily_run.h"
#include "cli/keys.h"
#include "cli/run_history.h"
#include "cli/schedule.h"
#include "core/settings.h"
#include "history/history.h"
#include "text/codepage.h"

namespace qinglan::cli {

namespace {

constexpr char kExitCodes[] =
    "Exit codes:\n"
    "  0  every account done\n"
    "  1  some account failed (no network, the site did not answer)\n"
    "  2  a wrong argument or setting\n"
    "  3  some account needs you (a captcha, a refused password, no usable remembered password)\n"
    "The other accounts always run.";

// The program's own documents (help, JSON) as they are.
void OutDocument(const QString& text) {
  std::fputs(text.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
}

// Whether text is a JSON document exactly as QJsonDocument lays it out: its line breaks are its
// layout, and every control character inside its strings is escaped already.
bool IsLaidOutJson(const QString& text) {
  if (!text.startsWith(u'[') && !text.startsWith(u'{')) return false;
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
  return !document.isNull() && QString::fromUtf8(document.toJson(QJsonDocument::Indented)).trimmed() == text;
}

// A plain line, through Shown: a line break in it is shown, never taken. A command that prints its
// --json document through here gets it as it is.
void Out(const QString& text) {
  OutDocument(IsLaidOutJson(text) ? text : Shown(text));
}

// One line on stderr through Shown: a line break in it is shown, never taken.
void Err(const std::string& utf8) {
  std::fputs(Shown(utf8).c_str(), stderr);
  std::fputc('\n', stderr);
}

Text FromUtf8(const QString& text) {
  return Utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                         static_cast<std::size_t>(text.size())));
}

// The history for a command that only reads it. Opening the file itself would write it (bring an
// older layout up to date, close abandoned runs, make it owner-only, set a damaged one aside) and
// fails where it cannot be written, so a copy in a temporary folder is opened: the file is never
// changed, and a read-only file reads. No file yet reads as an empty history, without making one.
// Nothing, said on stderr, when the file cannot be read.
std::optional<HistoryDb> OpenHistory() {
  static const QTemporaryDir folder;  // removed when the program ends, after the history is closed
  const QString file = HistoryFilePath();
  const QString copy = folder.filePath(QStringLiteral("history.sqlite"));
  if (!folder.isValid()) {
    Err("qinglan-cli: cannot make a temporary folder to read the history in");
    return std::nullopt;
  }
  if (QFileInfo::exists(file)) {
    // The write-ahead log holds the latest writes until they are folded into the file.
    for (const QString& suffix : {QStringLiteral("-wal"), QString()}) {
      if (QFileInfo::exists(file + suffix) && !QFile::copy(file + suffix, copy + suffix)) {
        Err("qinglan-cli: cannot read the history file " + (file + suffix).toStdString());
        return std::nullopt;
      }
    }
  }
  QString message;
  std::optional<HistoryDb> history = HistoryDb::Open(copy, &message);
  if (!history) {
    Err("qinglan-cli: cannot read the history file " + file.toStdString() +
        " (written by a newer version, or not readable)");
  } else if (!message.isEmpty()) {
    Err("qinglan-cli: the history file " + file.toStdString() +
        " is damaged and was not read; the next run sets it aside and starts a new one");
  }
  return history;
}

// Whether two account names are the same to the site: equal but for ASCII case.
bool SameAccount(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseSensitive) == 0 || (a.size() == b.size() && [&] {
           for (qsizetype i = 0; i < a.size(); ++i) {
             char16_t x = a[i].unicode();
             char16_t y = b[i].unicode();
             if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
             if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
             if (x != y) return false;
           }
           return true;
         }());
}

// The saved account a name given on the command line means: the one spelt so, else the one equal
// but for ASCII case; the name as given when none is.
Text SavedSpelling(const QString& given, const std::vector<SavedAccount>& saved) {
  for (const bool exact : {true, false}) {
    for (const SavedAccount& account : saved) {
      const QString name = QString::fromStdString(Utf8(account.name));
      if (exact ? name == given : SameAccount(name, given)) return account.name;
    }
  }
  return FromUtf8(given);
}

// Progress on stderr: a line per step, and a bar under them while stderr is a terminal.
class StderrReporter final : public Reporter {
 public:
  StderrReporter() : terminal_(::isatty(STDERR_FILENO) == 1) {}

  void Line(const std::string& utf8) override {
    if (bar_shown_) std::fputs("\r\033[K", stderr);
    Err(utf8);
    if (bar_shown_) Draw();
  }
  void Progress(int step, int steps, int pause_left_seconds) override {
    step_ = step;
    steps_ = steps;
    pause_left_ = pause_left_seconds;
    if (!terminal_) return;
    if (steps == 0) {
      if (bar_shown_) std::fputs("\r\033[K", stderr);
      bar_shown_ = false;
      return;
    }
    bar_shown_ = true;
    Draw();
  }

 private:
  void Draw() {
    const std::string bar = "\r" + ProgressBar(step_, steps_, pause_left_);
    std::fputs(bar.c_str(), stderr);
    std::fflush(stderr);
  }

  bool terminal_;
  bool bar_shown_ = false;
  int step_ = 0;
  int steps_ = 0;
  int pause_left_ = 0;
};

// A parser with the options every subcommand has.
void AddCommon(QCommandLineParser& parser, const QString& description) {
  parser.setApplicationDescription(description + QStringLiteral("\n\n") + QString::fromUtf8(kExitCodes));
  parser.addHelpOption();
  parser.addVersionOption();
}

// Parses; on --help, --version, an error or more than `positionals` arguments, prints and gives the
// exit code to end with.
std::optional<int> Parse(QCommandLineParser& parser, const QStringList& arguments, int positionals = 0) {
  // "qinglan-cli run" for a subcommand's words.
  const QString command =
      QStringLiteral("qinglan-cli") + arguments.value(0).mid(arguments.value(0).indexOf(u' '));
  if (!parser.parse(arguments)) {
    Err(command.toStdString() + ": " + parser.errorText().toStdString());
    Err("Try --help.");
    return kExitUsage;
  }
  if (parser.isSet(QStringLiteral("help"))) {
    OutDocument(parser.helpText());
    return kExitDone;
  }
  if (parser.isSet(QStringLiteral("version"))) {
    OutDocument(QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion());
    return kExitDone;
  }
  if (parser.positionalArguments().size() > positionals) {
    Err(command.toStdString() + ": unexpected argument " +
        parser.positionalArguments().value(positionals).toStdString());
    Err("Try --help.");
    return kExitUsage;
  }
  return std::nullopt;
}

int RunRun(const QStringList& arguments) {
  QCommandLineParser parser;
  AddCommon(parser,
            QStringLiteral(
                "qinglan-cli run: logs in every chosen saved account with its remembered password, signs "
                "in, claims the task centre's rewards and logs out, one account after another."));
  const QCommandLineOption account(
      {QStringLiteral("a"), QStringLiteral("account")},
      QStringLiteral("Only this saved account (repeatable). Default: every saved "
                     "account with a remembered password."),
      QStringLiteral("NAME"));
  const QCommandLineOption tasks(
      {QStringLiteral("t"), QStringLiteral("tasks")},
      QStringLiteral("default (the boxes ticked at start), all, none, saved (the boxes of the account's last "
                     "one-click run in the window, else default), or box names such as a1,b2."),
      QStringLiteral("WHICH"), QStringLiteral("saved"));
  const QCommandLineOption dry_run(
      QStringLiteral("dry-run"),
      QStringLiteral("Print the plan (accounts, tasks, requests, pauses); send nothing."));
  parser.addOptions({account, tasks, dry_run});
  if (const auto end = Parse(parser, arguments)) return *end;

  DailyRunOptions options;
  const std::vector<SavedAccount> saved = SavedAccounts();
  for (const QString& name : parser.values(account)) options.accounts.push_back(SavedSpelling(name, saved));
  std::string error;
  const std::optional<TaskChoice> choice = ParseTaskChoice(parser.value(tasks).toStdString(), &error);
  if (!choice) {
    Err("qinglan-cli run: " + error);
    return kExitUsage;
  }
  options.tasks = *choice;
  options.dry_run = parser.isSet(dry_run);

  std::vector<SettingWarning> warnings;
  const Settings settings = LoadSettings(&warnings);
  for (const SettingWarning& warning : warnings) Err("qinglan-cli: " + Describe(warning).toStdString());
  RealPauses pauses;
  StderrReporter reporter;
  DailyRunEnvironment env{settings, EngineLimits{}, pauses, reporter, AccountFilePath(), {}, nullptr};
  RunService service(HistoryFilePath(), FrontEnd::kCli);
  service.history_message = [](const QString& message) { Err("qinglan-cli: " + message.toStdString()); };
  RecordInto(service, env);
  const int code = RunDaily(options, env);
  if (const std::optional<KeyNotice> notice = TakePasswordKeyNotice()) Err(notice->cli);
  return code;
}

int RunAccounts(const QStringList& arguments) {
  QCommandLineParser parser;
  AddCommon(parser, QStringLiteral("qinglan-cli accounts: the saved accounts and whether a password is "
                                   "remembered for each (never the password)."));
  if (const auto end = Parse(parser, arguments)) return *end;
  const std::vector<SavedAccount> accounts = SavedAccounts();
  if (accounts.empty()) Out(QStringLiteral("No saved account; log in once in the window."));
  for (const SavedAccount& a : accounts) {
    const char* state = a.password == SavedAccount::Password::kRemembered   ? "password remembered"
                        : a.password == SavedAccount::Password::kUnreadable ? "password cannot be opened"
                                                                            : "no password remembered";
    Out(QString::fromStdString(Utf8(a.name)) + u'\t' + QString::fromUtf8(state));
  }
  return kExitDone;
}

QString Points(const std::optional<qint64>& points) {
  return points ? QString::number(*points) : QStringLiteral(u"?");
}

// The latest run ended without doing its work, and nobody is asked to act.
bool Failed(const AccountDay& day) {
  return day.last_outcome == Outcome::kFailed || day.last_outcome == Outcome::kInterrupted;
}

int RunStatus(const QStringList& arguments) {
  QCommandLineParser parser;
  AddCommon(parser,
            QStringLiteral("qinglan-cli status: today's state of each saved account (in the account file's "
                           "order), then of any other account that ran today, from the history: signed "
                           "in, tasks claimed, points and today's gain, and whether it needs you or its "
                           "latest run failed and why."));
  const QCommandLineOption json(
      QStringLiteral("json"),
      QStringLiteral("As JSON: an array of objects with account, signed_in, tasks_claimed, points and gain "
                     "(null when unknown), last_outcome (null when it never ran) and detail."));
  parser.addOption(json);
  if (const auto end = Parse(parser, arguments)) return *end;
  QStringList saved;
  for (const SavedAccount& account : SavedAccounts()) saved << QString::fromStdString(Utf8(account.name));
  std::optional<HistoryDb> history = OpenHistory();
  if (!history) return kExitFailed;
  const std::vector<AccountDay> today = history->Today(QDate::currentDate(), saved);
  if (parser.isSet(json)) {
    QJsonArray all;
    for (const AccountDay& day : today) {
      all.append(QJsonObject{
          {QStringLiteral("account"), day.account},
          {QStringLiteral("signed_in"), day.signed_in},
          {QStringLiteral("tasks_claimed"), day.tasks_claimed},
          {QStringLiteral("points"), day.points ? QJsonValue(*day.points) : QJsonValue()},
          {QStringLiteral("gain"), day.gain ? QJsonValue(*day.gain) : QJsonValue()},
          {QStringLiteral("last_outcome"),
           day.last_outcome ? QJsonValue(OutcomeName(*day.last_outcome)) : QJsonValue()},
          {QStringLiteral("detail"), day.last_detail},
      });
    }
    OutDocument(QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Indented)).trimmed());
    return kExitDone;
  }
  if (today.empty()) {
    Out(
        QStringLiteral("No saved account and no run today: run `qinglan-cli run`, or a one-click run in "
                       "the window."));
    return kExitDone;
  }
  for (const AccountDay& day : today) {
    QString line = day.account + u'\t' +
                   (day.signed_in ? QStringLiteral("signed in") : QStringLiteral("not signed in")) +
                   QStringLiteral("\ttasks %1\tpoints %2").arg(day.tasks_claimed).arg(Points(day.points));
    if (day.gain) line += QStringLiteral(" (%1%2 today)").arg(*day.gain >= 0 ? u"+" : u"").arg(*day.gain);
    if (day.needs_attention) line += QStringLiteral("\tneeds you: ") + day.last_detail;
    if (Failed(day)) {
      line += QStringLiteral("\tfailed: ") +
              (day.last_detail.isEmpty() ? OutcomeName(*day.last_outcome) : day.last_detail);
    }
    Out(line);
  }
  return kExitDone;
}

int RunHistory(const QStringList& arguments) {
  QCommandLineParser parser;
  AddCommon(parser, QStringLiteral("qinglan-cli history: past runs, newest first, with their steps."));
  const QCommandLineOption account({QStringLiteral("a"), QStringLiteral("account")},
                                   QStringLiteral("Only this account."), QStringLiteral("NAME"));
  const QCommandLineOption days(QStringLiteral("days"), QStringLiteral("The last N days (default 7)."),
                                QStringLiteral("N"), QStringLiteral("7"));
  const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("As JSON."));
  parser.addOptions({account, days, json});
  if (const auto end = Parse(parser, arguments)) return *end;
  bool ok = false;
  const int n = parser.value(days).toInt(&ok);
  if (!ok || n < 1 || n > 36500) {
    Err("qinglan-cli history: --days takes a whole number of days, 1 or more");
    return kExitUsage;
  }
  std::optional<HistoryDb> history = OpenHistory();
  if (!history) return kExitFailed;
  const QDateTime since = QDateTime(QDate::currentDate().addDays(1 - n), QTime(0, 0));
  const std::optional<QString> who =
      parser.isSet(account) ? std::optional<QString>(parser.value(account)) : std::nullopt;
  const std::vector<RunRecord> runs = history->Runs(who, since);
  if (parser.isSet(json)) {
    QJsonArray all;
    for (const RunRecord& run : runs) {
      QJsonObject o;
      o[QStringLiteral("account")] = run.account;
      o[QStringLiteral("front_end")] = FrontEndName(run.front_end);
      o[QStringLiteral("start")] = run.start.toString(Qt::ISODateWithMs);
      o[QStringLiteral("end")] =
          run.end.isValid() ? QJsonValue(run.end.toString(Qt::ISODateWithMs)) : QJsonValue();
      o[QStringLiteral("outcome")] = OutcomeName(run.outcome);
      o[QStringLiteral("detail")] = run.detail;
      o[QStringLiteral("points_before")] = run.points_before ? QJsonValue(*run.points_before) : QJsonValue();
      o[QStringLiteral("points_after")] = run.points_after ? QJsonValue(*run.points_after) : QJsonValue();
      o[QStringLiteral("sign_in_reply")] = run.sign_in_reply;
      QJsonArray steps;
      for (const StepRecord& step : history->Steps(run.id)) {
        steps.append(QJsonObject{{QStringLiteral("task"), step.task},
                                 {QStringLiteral("reply"), step.reply},
                                 {QStringLiteral("time"), step.time.toString(Qt::ISODateWithMs)}});
      }
      o[QStringLiteral("steps")] = steps;
      all.append(o);
    }
    Out(QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Indented)).trimmed());
    return kExitDone;
  }
  if (runs.empty()) Out(QStringLiteral("no runs in the last %1 day(s)").arg(n));
  for (const RunRecord& run : runs) {
    QString line =
        run.start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + u'\t' + run.account + u'\t' +
        FrontEndName(run.front_end) + u'\t' + OutcomeName(run.outcome) +
        QStringLiteral("\tpoints %1 -> %2").arg(Points(run.points_before), Points(run.points_after));
    if (!run.sign_in_reply.isEmpty()) line += QStringLiteral("\tsign-in: ") + run.sign_in_reply;
    if (!run.detail.isEmpty()) line += QStringLiteral("\t") + run.detail;
    Out(line);
    for (const StepRecord& step : history->Steps(run.id)) {
      Out(QStringLiteral("    ") + step.task +
          (step.reply.isEmpty() ? QString() : QStringLiteral(" … ") + step.reply));
    }
  }
  return kExitDone;
}

int RunSchedule(const QStringList& arguments) {
  QCommandLineParser parser;
  AddCommon(parser,
            QStringLiteral("qinglan-cli schedule enable [--at HH:MM] | disable | show: a daily run on "
                           "a systemd user timer (a crontab line where systemd is absent)."));
  const QCommandLineOption at(QStringLiteral("at"), QStringLiteral("The time of day (default 08:30)."),
                              QStringLiteral("HH:MM"));
  parser.addOption(at);
  parser.addPositionalArgument(QStringLiteral("action"), QStringLiteral("enable, disable or show"));
  if (const auto end = Parse(parser, arguments, 1)) return *end;
  const QStringList rest = parser.positionalArguments();
  if (rest.size() != 1) {
    Err("qinglan-cli schedule: name one action: enable, disable or show");
    return kExitUsage;
  }
  ScheduleOptions options;
  options.timeout_minutes = kRunBoundMinutes + kServiceStopAfterBoundMinutes;
  ScheduleResult result;
  if (rest[0] == u"enable") {
    QTime time = DefaultScheduleTime();
    if (parser.isSet(at)) {
      const std::optional<QTime> parsed = ParseTime(parser.value(at));
      if (!parsed) {
        Err("qinglan-cli schedule: --at takes HH:MM, 00:00 to 23:59");
        return kExitUsage;
      }
      time = *parsed;
    }
    result = EnableSchedule(QCoreApplication::applicationFilePath(), time, options);
  } else if (parser.isSet(at)) {
    Err("qinglan-cli schedule: --at goes with enable");
    return kExitUsage;
  } else if (rest[0] == u"disable") {
    result = DisableSchedule(options);
  } else if (rest[0] == u"show") {
    result = ShowSchedule(options);
  } else {
    Err("qinglan-cli schedule: unknown action " + rest[0].toStdString());
    return kExitUsage;
  }
  for (const QString& line : result.out) Out(line);
  for (const QString& line : result.err) Err(line.toStdString());
  return result.exit_code;
}

int RunTop(const QStringList& arguments) {
  QCommandLineParser parser;
  AddCommon(parser, QStringLiteral(
                        "qinglan-cli: the daily sign-in and task rewards for every saved account, without a "
                        "window.\n\nCommands (each takes --help):\n"
                        "  run [--account NAME]... [--tasks default|all|none|saved|a1,b2,...] [--dry-run]\n"
                        "  accounts\n"
                        "  status [--json]\n"
                        "  history [--account NAME] [--days N] [--json]\n"
                        "  schedule enable [--at HH:MM] | disable | show\n"
                        "  keys show | to-keyring | to-file"));
  parser.addPositionalArgument(QStringLiteral("command"),
                               QStringLiteral("run, accounts, status, history, schedule or keys"));
  if (const auto end = Parse(parser, arguments, 1)) return *end;
  if (parser.positionalArguments().isEmpty()) {
    OutDocument(parser.helpText());
    return kExitUsage;
  }
  Err("qinglan-cli: unknown command " + parser.positionalArguments().first().toStdString());
  Err("Try --help.");
  return kExitUsage;
}

}  // namespace

std::string ProgressBar(int step, int steps, int pause_left_seconds) {
  constexpr int kWidth = 30;
  const int filled = steps > 0 ? std::clamp(step, 0, steps) * kWidth / steps : 0;
  std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                    std::string(static_cast<std::size_t>(kWidth - filled), '.') + "] " +
                    std::to_string(step) + "/" + std::to_string(steps);
  // After the last step nothing is left to wait for, whatever pause the step itself had.
  if (step >= steps) return bar + ", done";
  const int m = pause_left_seconds / 60;
  const int sec = pause_left_seconds % 60;
  return bar + ", " + (m > 0 ? std::to_string(m) + "m" + (sec < 10 ? "0" : "") : std::string()) +
         std::to_string(sec) + "s left";
}

int RunCommandLine(const QStringList& arguments) {
  // The command is the first argument that is not an option; what follows belongs to it.
  const QString command = arguments.size() > 1 ? arguments[1] : QString();
  QStringList rest = arguments.mid(1);
  if (!rest.isEmpty()) rest[0] = arguments[0] + u' ' + command;
  if (command == u"run") return RunRun(rest);
  if (command == u"accounts") return RunAccounts(rest);
  if (command == u"status") return RunStatus(rest);
  if (command == u"history") return RunHistory(rest);
  if (command == u"schedule") return RunSchedule(rest);
  if (command == u"keys") return RunKeys(rest);
  return RunTop(arguments);
}

}  // namespace qinglan::cli
