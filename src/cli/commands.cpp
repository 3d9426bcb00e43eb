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
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/account_store.h"
#include "account/key_store.h"
#include "account/session_store.h"
#include "cli/daily_run.h"
#include "cli/keys.h"
#include "cli/login_command.h"
#include "cli/notices.h"
#include "cli/run_history.h"
#include "cli/schedule.h"
#include "core/qt_text.h"
#include "core/settings.h"
#include "history/history.h"
#include "text/codepage.h"

namespace qinglan::cli {

namespace {

QString ExitCodes() {
  return QCoreApplication::translate(
      "qinglan-cli",
      "Exit codes:\n"
      "  0  every account done\n"
      "  1  some account failed (no network, the site did not answer)\n"
      "  2  a wrong argument or setting\n"
      "  3  some account needs you (a captcha, a refused password, no usable remembered password)\n"
      "The other accounts always run.");
}

// A text of ours for a person, in the member's language, as UTF-8.
std::string Said(const QString& text) {
  return text.toStdString();
}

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

// The history for a command that only reads it, opened read-only: the file is never changed, and a
// read-only file reads. Only a file that must be brought up to date first, or that cannot be read in
// place, is read through a copy in a temporary folder. No file yet reads as an empty history,
// without making one. Nothing, said on stderr, when the file cannot be read.
std::optional<HistoryDb> OpenHistory() {
  const QString file = HistoryFilePath();
  if (std::optional<HistoryDb> in_place = HistoryDb::OpenToRead(file, nullptr)) return in_place;
  static const QTemporaryDir folder;  // removed when the program ends, after the history is closed
  const QString copy = folder.filePath(QStringLiteral("history.sqlite"));
  if (!folder.isValid()) {
    Err("qinglan-cli: " + Said(QCoreApplication::translate(
                              "qinglan-cli", "cannot make a temporary folder to read the history in")));
    return std::nullopt;
  }
  if (QFileInfo::exists(file)) {
    // The write-ahead log holds the latest writes until they are folded into the file.
    for (const QString& suffix : {QStringLiteral("-wal"), QString()}) {
      if (QFileInfo::exists(file + suffix) && !QFile::copy(file + suffix, copy + suffix)) {
        Err("qinglan-cli: " +
            Said(QCoreApplication::translate("qinglan-cli", "cannot read the history file %1")
                     .arg(file + suffix)));
        return std::nullopt;
      }
    }
  }
  QString message;
  std::optional<HistoryDb> history = HistoryDb::Open(copy, &message);
  if (!history) {
    Err("qinglan-cli: " +
        Said(QCoreApplication::translate(
                 "qinglan-cli",
                 "cannot read the history file %1 (written by a newer version, or not readable)")
                 .arg(file)));
  } else if (!message.isEmpty()) {
    Err("qinglan-cli: " + Said(QCoreApplication::translate("qinglan-cli",
                                                           "the history file %1 is damaged and was not read; "
                                                           "the next run sets it aside and starts a new one")
                                   .arg(file)));
  }
  return history;
}

// The saved account a name given on the command line means: the one spelt so, else the one equal
// but for ASCII case; the name as given when none is.
Text SavedSpelling(const QString& given, const std::vector<SavedAccount>& saved) {
  for (const bool exact : {true, false}) {
    for (const SavedAccount& account : saved) {
      const QString name = QString::fromStdString(Utf8(account.name));
      if (exact ? name == given : SameAccountName(name, given)) return account.name;
    }
  }
  return ToCodePage(given);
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
  parser.setApplicationDescription(description + QStringLiteral("\n\n") + ExitCodes());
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
    Err(Said(QCoreApplication::translate("qinglan-cli", "Try --help.")));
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
    Err(command.toStdString() + ": " +
        Said(QCoreApplication::translate("qinglan-cli", "unexpected argument %1")
                 .arg(parser.positionalArguments().value(positionals))));
    Err(Said(QCoreApplication::translate("qinglan-cli", "Try --help.")));
    return kExitUsage;
  }
  return std::nullopt;
}

// A settings file holding notice tokens or passwords that others may read is said so, at each run.
void WarnOfOpenSettings(const Settings& settings) {
  if (const std::optional<std::filesystem::path> file = SettingsFilePath()) {
    if (const std::optional<std::string> warning = SettingsPrivacyWarning(settings.notify, *file))
      Err(*warning);
  }
}

// How notices go: the services' own addresses, unless the test variable names a loopback receiver.
notify::SendOptions NoticeOptions() {
  notify::SendOptions options;
  QString ignored;
  options.endpoints = notify::EndpointsFromEnvironment(&ignored);
  if (!ignored.isEmpty()) {
    Err(std::string("qinglan-cli: ") + notify::kTestBaseVariable + " is ignored: " + ignored.toStdString());
  }
  return options;
}

// Removes the steps older than keep_days (the history command's, below); say: tell what it freed.
int PruneHistory(HistoryDb& history, int keep_days, bool say);

int RunRun(const QStringList& arguments) {
  QCommandLineParser parser;
  AddCommon(parser,
            QCoreApplication::translate(
                "qinglan-cli",
                "qinglan-cli run: logs in every chosen saved account with its remembered password, signs "
                "in, claims the task centre's rewards and logs out, one account after another."));
  const QCommandLineOption account(
      {QStringLiteral("a"), QStringLiteral("account")},
      QCoreApplication::translate("qinglan-cli",
                                  "Only this saved account (repeatable). Default: every saved "
                                  "account with a remembered password."),
      QStringLiteral("NAME"));
  const QCommandLineOption tasks(
      {QStringLiteral("t"), QStringLiteral("tasks")},
      QCoreApplication::translate(
          "qinglan-cli",
          "default (the boxes ticked at start), all, none, saved (the boxes of the account's last "
          "one-click run in the window, else default), or box names such as a1,b2."),
      QStringLiteral("WHICH"), QStringLiteral("saved"));
  const QCommandLineOption dry_run(
      QStringLiteral("dry-run"),
      QCoreApplication::translate("qinglan-cli",
                                  "Print the plan (accounts, tasks, requests, pauses); send nothing."));
  const QCommandLineOption max_minutes(
      QStringLiteral("max-minutes"),
      QCoreApplication::translate(
          "qinglan-cli",
          "The bound of the whole run (default %1): at the bound the account in progress ends "
          "failed and the others are not started.")
          .arg(kRunBoundMinutes),
      QStringLiteral("N"), QString::number(kRunBoundMinutes));
  parser.addOptions({account, tasks, dry_run, max_minutes});
  if (const auto end = Parse(parser, arguments)) return *end;
  bool minutes_ok = false;
  const int minutes = parser.value(max_minutes).toInt(&minutes_ok);
  if (!minutes_ok || minutes < 1 || minutes > 24 * 60) {
    Err("qinglan-cli run: " +
        Said(QCoreApplication::translate(
                 "qinglan-cli", "--max-minutes takes a whole number of minutes from 1 to 1440, not \"%1\"")
                 .arg(parser.value(max_minutes))));
    return kExitUsage;
  }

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
  WarnOfOpenSettings(settings);
  RunBound bound{std::chrono::minutes(minutes)};
  BoundPauses pauses(bound);
  StderrReporter reporter;
  DailyRunEnvironment env{settings, EngineLimits{}, pauses, reporter, AccountFilePath(), {}, nullptr, &bound};
  env.account_gap = AccountGaps(settings.account_gap_seconds);
  // At a terminal (never under the timer, whose standard input is none) a captcha is answered here.
  std::optional<TerminalCaptcha> at_terminal;
  if (::isatty(STDIN_FILENO) == 1) {
    if (std::optional<Terminal> terminal = Terminal::Open()) at_terminal.emplace(std::move(*terminal));
  }
  if (at_terminal) env.captcha = &*at_terminal;
  RunService service(HistoryFilePath(), FrontEnd::kCli);
  service.history_message = [](const QString& message) { Err("qinglan-cli: " + message.toStdString()); };
  RecordInto(service, env);
  notify::RunSummary summary;
  const int code = RunDaily(options, env, &summary);
  if (const std::optional<KeyNotice> notice = TakePasswordKeyNotice()) Err(notice->cli);
  // Old steps go after each real run, so the file stays the size of the days kept.
  if (!options.dry_run) {
    if (HistoryDb* history = service.History())
      PruneHistory(*history, settings.history_keep_days, /*say=*/false);
  }
  // The member is told how the run ended; the exit code stays what the run made it.
  if (!options.dry_run && code != kExitUsage) {
    summary.exit_code = code;
    NoticeRunEnd(settings.notify, summary, service.History(), NoticeOptions(), Err);
  }
  return code;
}

// The account a name given on the command line means, as code page 936; nothing, said why, when the
// name is empty, holds a control character or a character the code page lacks.
std::optional<Text> AccountNamed(const QString& command, const QString& given) {
  const auto refuse = [&](const QString& why) {
    Err(command.toStdString() + ": " + Said(why));
    return std::nullopt;
  };
  if (given.trimmed().isEmpty())
    return refuse(QCoreApplication::translate("qinglan-cli", "name the account"));
  for (const QChar c : given) {
    if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f)) {
      return refuse(QCoreApplication::translate("qinglan-cli", "an account name holds no control character"));
    }
  }
  // The names alone: no remembered password is opened for it.
  std::vector<SavedAccount> saved;
  for (Text& listed : SavedAccountNames()) saved.push_back(SavedAccount{std::move(listed), {}});
  const Text name = SavedSpelling(given, saved);
  if (FromCodePage(name).compare(given, Qt::CaseInsensitive) != 0) {
    return refuse(QCoreApplication::translate(
        "qinglan-cli",
        "the account name holds a character code page 936 lacks, which the site's names never do"));
  }
  return name;
}

// The account the command's first argument names; nothing, said why, when none is named or the
// name cannot be an account's.
std::optional<Text> FirstAccountNamed(const QString& command, const QCommandLineParser& parser) {
  if (parser.positionalArguments().isEmpty()) {
    Err(command.toStdString() + ": " + Said(QCoreApplication::translate("qinglan-cli", "name the account")));
    Err(Said(QCoreApplication::translate("qinglan-cli", "Try --help.")));
    return std::nullopt;
  }
  return AccountNamed(command, parser.positionalArguments().first());
}

// login NAME and accounts add NAME: the window's login from the terminal, the account then saved with
// its password remembered.
int RunLogin(const QStringList& arguments) {
  QCommandLineParser parser;
  AddCommon(parser,
            QCoreApplication::translate(
                "qinglan-cli",
                "qinglan-cli login NAME (also qinglan-cli accounts add NAME): logs in to the account as the "
                "window does, reading the password on the terminal without echo; when the site asks for a "
                "captcha, shows its picture in the terminal (and in a file) and reads the answer, up to "
                "three pictures. Then saves the account with its password remembered, as the window's "
                "\"remember password\" does, for the daily run, and logs out. For login: 0 saved, 1 no "
                "reply or not saved, 3 the password refused or the captcha not answered."));
  const QCommandLineOption password_stdin(
      QStringLiteral("password-stdin"),
      QCoreApplication::translate(
          "qinglan-cli", "Read the password from the first line of standard input instead of the terminal."));
  parser.addOption(password_stdin);
  parser.addPositionalArgument(QStringLiteral("NAME"),
                               QCoreApplication::translate("qinglan-cli", "The account."));
  if (const auto end = Parse(parser, arguments, 1)) return *end;
  const QString command =
      QStringLiteral("qinglan-cli") + arguments.value(0).mid(arguments.value(0).indexOf(u' '));
  const std::optional<Text> account = FirstAccountNamed(command, parser);
  if (!account) return kExitUsage;
  return LogIn(LoginRequest{*account, parser.isSet(password_stdin)});
}

// accounts remove NAME: the account and its remembered password out of the account file.
int RunRemove(const QStringList& arguments) {
  QCommandLineParser parser;
  AddCommon(parser,
            QCoreApplication::translate("qinglan-cli",
                                        "qinglan-cli accounts remove NAME: removes the saved account and its "
                                        "remembered password from the account file. Its history stays."));
  parser.addPositionalArgument(QStringLiteral("NAME"),
                               QCoreApplication::translate("qinglan-cli", "The saved account."));
  if (const auto end = Parse(parser, arguments, 1)) return *end;
  if (parser.positionalArguments().isEmpty()) {
    Err("qinglan-cli accounts remove: " +
        Said(QCoreApplication::translate("qinglan-cli", "name the account")));
    Err(Said(QCoreApplication::translate("qinglan-cli", "Try --help.")));
    return kExitUsage;
  }
  const QString given = parser.positionalArguments().first();
  const QString command = QStringLiteral("qinglan-cli accounts remove");
  const std::optional<Text> account = AccountNamed(command, given);
  if (!account) return kExitUsage;
  const std::string name = Utf8(*account);
  switch (RemoveAccount(*account)) {
    case RemoveResult::kRemoved:
      Out(QCoreApplication::translate("qinglan-cli",
                                      "removed %1 and its remembered password; its history stays")
              .arg(QString::fromStdString(name)));
      return kExitDone;
    case RemoveResult::kNotFound:
      Err("qinglan-cli accounts remove: " +
          Said(QCoreApplication::translate("qinglan-cli", "no saved account is named \"%1\"").arg(given)));
      return kExitUsage;
    case RemoveResult::kLockBusy:
      Err("qinglan-cli accounts remove: " +
          Said(QCoreApplication::translate(
              "qinglan-cli",
              "another copy of Qinglan is writing the account file; nothing was removed, try again")));
      return kExitFailed;
    case RemoveResult::kSymlink:
      Err("qinglan-cli accounts remove: " +
          Said(QCoreApplication::translate(
                   "qinglan-cli",
                   "the account file %1 is a symbolic link, never written through; nothing was removed")
                   .arg(AccountFilePath())));
      return kExitFailed;
    case RemoveResult::kFailed:
      Err("qinglan-cli accounts remove: " +
          Said(QCoreApplication::translate(
                   "qinglan-cli", "the account file %1 could not be read or written; nothing was removed")
                   .arg(AccountFilePath())));
      return kExitFailed;
  }
  return kExitFailed;
}

// logout NAME: the account's kept session forgotten; its next run logs in with the password.
int RunLogout(const QStringList& arguments) {
  QCommandLineParser parser;
  AddCommon(parser, QCoreApplication::translate(
                        "qinglan-cli",
                        "qinglan-cli logout NAME: forgets the account's kept session, so that its next run "
                        "logs in with the password again. The account and its password stay."));
  parser.addPositionalArgument(QStringLiteral("NAME"),
                               QCoreApplication::translate("qinglan-cli", "The saved account."));
  if (const auto end = Parse(parser, arguments, 1)) return *end;
  const QString command = QStringLiteral("qinglan-cli logout");
  const std::optional<Text> account = FirstAccountNamed(command, parser);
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
  Err(command.toStdString() + ": " +
      Said(
          QCoreApplication::translate("qinglan-cli", "%1 could not be written; the session may still be kept")
              .arg(SessionFilePath())));
  return kExitFailed;
}

int RunNotify(const QStringList& arguments) {
  QCommandLineParser parser;
  AddCommon(parser, QCoreApplication::translate(
                        "qinglan-cli",
                        "qinglan-cli notify --test: sends a test notice by every channel the settings set "
                        "(the desktop's notification, a web hook, ntfy, %1, PushPlus, WeCom, DingTalk, "
                        "Telegram, mail) and prints \"sent\" or \"failed: why\" for each. Exit code 0 when "
                        "every one was sent, 1 when one failed, 2 when no channel is set.")
                        .arg(QStringLiteral(u"Server酱")));
  const QCommandLineOption test(QStringLiteral("test"),
                                QCoreApplication::translate("qinglan-cli", "Send the test notice."));
  parser.addOption(test);
  if (const auto end = Parse(parser, arguments)) return *end;
  if (!parser.isSet(test)) {
    Err(QCoreApplication::translate("qinglan-cli", "qinglan-cli notify: --test is the one thing it does")
            .toStdString());
    Err(QCoreApplication::translate("qinglan-cli", "Try --help.").toStdString());
    return kExitUsage;
  }
  std::vector<SettingWarning> warnings;
  const Settings settings = LoadSettings(&warnings);
  for (const SettingWarning& warning : warnings) Err("qinglan-cli: " + Describe(warning).toStdString());
  WarnOfOpenSettings(settings);
  return TestNotices(
      settings.notify, NoticeOptions(), [](const std::string& line) { Out(QString::fromStdString(line)); },
      Err);
}

int RunAccounts(const QStringList& arguments) {
  QCommandLineParser parser;
  AddCommon(parser, QCoreApplication::translate(
                        "qinglan-cli",
                        "qinglan-cli accounts [add NAME | remove NAME]: the saved accounts and whether a "
                        "password is remembered for each (never the password); add logs in to an account "
                        "and saves it (as qinglan-cli login), remove takes one out of the account file."));
  if (const auto end = Parse(parser, arguments)) return *end;
  const std::vector<SavedAccount> accounts = SavedAccounts();
  if (accounts.empty())
    Out(QCoreApplication::translate("qinglan-cli",
                                    "No saved account; add one with `qinglan-cli login NAME`."));
  for (const SavedAccount& a : accounts) {
    const QString state = a.password == SavedAccount::Password::kRemembered
                              ? QCoreApplication::translate("qinglan-cli", "password remembered")
                          : a.password == SavedAccount::Password::kUnreadable
                              ? QCoreApplication::translate("qinglan-cli", "password cannot be opened")
                              : QCoreApplication::translate("qinglan-cli", "no password remembered");
    Out(QString::fromStdString(Utf8(a.name)) + u'\t' + state);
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
  AddCommon(parser, QCoreApplication::translate(
                        "qinglan-cli",
                        "qinglan-cli status: today's state of each saved account (in the account file's "
                        "order), then of any other account that ran today, from the history: signed "
                        "in, tasks claimed, points and today's gain, and whether it needs you or its "
                        "latest run failed and why."));
  const QCommandLineOption json(
      QStringLiteral("json"),
      QCoreApplication::translate(
          "qinglan-cli",
          "As JSON: an array of objects with account, signed_in, tasks_claimed, points and gain "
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
    Out(QCoreApplication::translate(
        "qinglan-cli",
        "No saved account and no run today: run `qinglan-cli run`, or a one-click run in "
        "the window."));
    return kExitDone;
  }
  for (const AccountDay& day : today) {
    QString line = day.account + u'\t' +
                   (day.signed_in ? QCoreApplication::translate("qinglan-cli", "signed in")
                                  : QCoreApplication::translate("qinglan-cli", "not signed in")) +
                   u'\t' + QCoreApplication::translate("qinglan-cli", "tasks %1").arg(day.tasks_claimed) +
                   u'\t' + QCoreApplication::translate("qinglan-cli", "points %1").arg(Points(day.points));
    if (day.gain) {
      line += QCoreApplication::translate("qinglan-cli", " (%1%2 today)")
                  .arg(*day.gain >= 0 ? QStringLiteral("+") : QString())
                  .arg(*day.gain);
    }
    if (day.needs_attention) {
      line += u'\t' + QCoreApplication::translate("qinglan-cli", "needs you: %1").arg(day.last_detail);
    }
    if (Failed(day)) {
      line += u'\t' + QCoreApplication::translate("qinglan-cli", "failed: %1")
                          .arg(day.last_detail.isEmpty() ? OutcomeName(*day.last_outcome) : day.last_detail);
    }
    Out(line);
  }
  return kExitDone;
}

// --- history: read a run at a time and written as it is read, whatever the history's size ---

// Text inside a JSON string: quote, backslash and every control character escaped.
void JsonString(const QString& text, std::string* out) {
  const QByteArray utf8 = text.toUtf8();
  out->push_back('"');
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out->append("\\\"");
        break;
      case '\\':
        out->append("\\\\");
        break;
      case '\n':
        out->append("\\n");
        break;
      case '\r':
        out->append("\\r");
        break;
      case '\t':
        out->append("\\t");
        break;
      default:
        if (byte < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out->append(escaped);
        } else {
          out->push_back(c);
        }
    }
  }
  out->push_back('"');
}

void JsonNumber(const std::optional<qint64>& value, std::string* out) {
  out->append(value ? std::to_string(*value) : std::string("null"));
}

QString IsoTime(const QDateTime& time) {
  return time.toString(Qt::ISODateWithMs);
}

// One run as a JSON object, indented as an element of the top array.
void JsonRun(const RunRecord& run, const std::vector<StepRecord>& steps, std::string* out) {
  const auto key = [&](const char* name) {
    out->append(",\n        \"");
    out->append(name);
    out->append("\": ");
  };
  out->append("    {\n        \"account\": ");
  JsonString(run.account, out);
  key("front_end");
  JsonString(FrontEndName(run.front_end), out);
  key("start");
  JsonString(IsoTime(run.start), out);
  key("end");
  if (run.end.isValid()) {
    JsonString(IsoTime(run.end), out);
  } else {
    out->append("null");
  }
  key("outcome");
  JsonString(OutcomeName(run.outcome), out);
  key("detail");
  JsonString(run.detail, out);
  key("points_before");
  JsonNumber(run.points_before, out);
  key("points_after");
  JsonNumber(run.points_after, out);
  key("sign_in_reply");
  JsonString(run.sign_in_reply, out);
  key("signed_in");
  out->append(run.signed_in ? "true" : "false");
  key("steps");
  out->append(steps.empty() ? "[" : "[\n");
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const StepRecord& step = steps[i];
    out->append("            {\"task\": ");
    JsonString(step.task, out);
    out->append(", \"reply\": ");
    JsonString(step.reply, out);
    out->append(", \"time\": ");
    JsonString(IsoTime(step.time), out);
    out->append(step.claimed ? ", \"claimed\": true}" : ", \"claimed\": false}");
    out->append(i + 1 < steps.size() ? ",\n" : "\n        ");
  }
  out->append("]\n    }");
}

// A CSV field (RFC 4180): quoted, quotes doubled, when it holds a comma, a quote or a line break.
void CsvField(const QString& text, std::string* out) {
  const QByteArray utf8 = text.toUtf8();
  if (utf8.contains(',') || utf8.contains('"') || utf8.contains('\n') || utf8.contains('\r')) {
    out->push_back('"');
    for (const char c : utf8) {
      if (c == '"') out->push_back('"');
      out->push_back(c);
    }
    out->push_back('"');
  } else {
    out->append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  }
}

constexpr char kCsvHeader[] =
    "account,front_end,start,end,outcome,detail,points_before,points_after,sign_in_reply,signed_in,"
    "step_time,task,reply,claimed\r\n";

// A row per step, the run's columns repeated; a run without steps has one row with the step's
// columns empty.
void CsvRun(const RunRecord& run, const std::vector<StepRecord>& steps, std::string* out) {
  const auto number = [](const std::optional<qint64>& value) {
    return value ? QString::number(*value) : QString();
  };
  const QString run_fields[] = {run.account,
                                FrontEndName(run.front_end),
                                IsoTime(run.start),
                                run.end.isValid() ? IsoTime(run.end) : QString(),
                                OutcomeName(run.outcome),
                                run.detail,
                                number(run.points_before),
                                number(run.points_after),
                                run.sign_in_reply,
                                run.signed_in ? QStringLiteral("1") : QStringLiteral("0")};
  const auto row = [&](const StepRecord* step) {
    for (const QString& field : run_fields) {
      CsvField(field, out);
      out->push_back(',');
    }
    if (step != nullptr) {
      CsvField(IsoTime(step->time), out);
      out->push_back(',');
      CsvField(step->task, out);
      out->push_back(',');
      CsvField(step->reply, out);
      out->append(step->claimed ? ",1" : ",0");
    } else {
      out->append(",,,");
    }
    out->append("\r\n");
  };
  if (steps.empty()) row(nullptr);
  for (const StepRecord& step : steps) row(&step);
}

// Writes out and empties it; false when stdout failed (a closed pipe, a full disk).
bool Flush(std::string* out) {
  const bool written = std::fwrite(out->data(), 1, out->size(), stdout) == out->size();
  out->clear();
  return written;
}

int PruneHistory(HistoryDb& history, int keep_days, bool say) {
  const Pruned pruned = history.Prune(keep_days);
  if (!pruned.done) {
    Err("qinglan-cli: " +
        Said(QCoreApplication::translate("qinglan-cli", "the history could not be pruned: %1")
                 .arg(pruned.error)));
    return kExitFailed;
  }
  if (say) {
    Out(QCoreApplication::translate("qinglan-cli", "pruned %1 older than %2; the file is %3 smaller")
            .arg(QString::fromStdString(Amount(pruned.steps, Noun::kStep)),
                 QString::fromStdString(Amount(keep_days, Noun::kDay)),
                 QString::fromStdString(Amount(pruned.bytes, Noun::kByte))));
  }
  return kExitDone;
}

int RunHistory(const QStringList& arguments) {
  QCommandLineParser parser;
  AddCommon(parser, QCoreApplication::translate(
                        "qinglan-cli", "qinglan-cli history: past runs, newest first, with their steps."));
  const QCommandLineOption account({QStringLiteral("a"), QStringLiteral("account")},
                                   QCoreApplication::translate("qinglan-cli", "Only this account."),
                                   QStringLiteral("NAME"));
  const QCommandLineOption days(QStringLiteral("days"),
                                QCoreApplication::translate("qinglan-cli", "The last N days (default 7)."),
                                QStringLiteral("N"), QStringLiteral("7"));
  const QCommandLineOption json(
      QStringLiteral("json"),
      QCoreApplication::translate("qinglan-cli", "As JSON (UTF-8): an array of runs, each with its steps."));
  const QCommandLineOption csv(
      QStringLiteral("csv"),
      QCoreApplication::translate(
          "qinglan-cli",
          "As CSV (UTF-8, RFC 4180): a header, then a row per step with its run's columns "
          "(a run without steps has one row)."));
  const QCommandLineOption prune(
      QStringLiteral("prune"),
      QCoreApplication::translate(
          "qinglan-cli",
          "Remove the task steps older than HistoryKeepDays (settings; 400 by default), keeping "
          "the runs, and say how many rows and bytes that freed. Runs do it after each run."));
  parser.addOptions({account, days, json, csv, prune});
  if (const auto end = Parse(parser, arguments)) return *end;
  bool ok = false;
  const int n = parser.value(days).toInt(&ok);
  if (!ok || n < 1 || n > 36500) {
    Err("qinglan-cli history: " +
        Said(QCoreApplication::translate("qinglan-cli", "--days takes a whole number of days, 1 or more")));
    return kExitUsage;
  }
  if (parser.isSet(json) && parser.isSet(csv)) {
    Err("qinglan-cli history: " +
        Said(QCoreApplication::translate("qinglan-cli", "--json or --csv, not both")));
    return kExitUsage;
  }
  if (parser.isSet(prune)) {
    std::vector<SettingWarning> warnings;
    const Settings settings = LoadSettings(&warnings);
    for (const SettingWarning& warning : warnings) Err("qinglan-cli: " + Describe(warning).toStdString());
    std::optional<HistoryDb> history = OpenHistory();
    if (!history) return kExitFailed;
    return PruneHistory(*history, settings.history_keep_days, /*say=*/true);
  }
  std::optional<HistoryDb> history = OpenHistory();
  if (!history) return kExitFailed;
  const QDateTime since = QDateTime(QDate::currentDate().addDays(1 - n), QTime(0, 0));
  const std::optional<QString> who =
      parser.isSet(account) ? std::optional<QString>(parser.value(account)) : std::nullopt;

  // Each run is written as soon as it is read; out holds one run's text at a time.
  std::string out;
  bool written = true;
  bool first = true;
  std::function<void(const RunRecord&, const std::vector<StepRecord>&)> write;
  if (parser.isSet(json)) {
    out = "[";
    write = [&](const RunRecord& run, const std::vector<StepRecord>& steps) {
      out.append(first ? "\n" : ",\n");
      JsonRun(run, steps, &out);
    };
  } else if (parser.isSet(csv)) {
    out = kCsvHeader;
    write = [&](const RunRecord& run, const std::vector<StepRecord>& steps) { CsvRun(run, steps, &out); };
  } else {
    write = [&](const RunRecord& run, const std::vector<StepRecord>& steps) {
      // Each line through Shown: what the site wrote is shown, never acted on by the terminal.
      QString line = run.start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + u'\t' +
                     run.account + u'\t' + FrontEndName(run.front_end) + u'\t' + OutcomeName(run.outcome) +
                     u'\t' +
                     QCoreApplication::translate("qinglan-cli", "points %1 -> %2")
                         .arg(Points(run.points_before), Points(run.points_after));
      if (!run.sign_in_reply.isEmpty()) {
        line += u'\t' + QCoreApplication::translate("qinglan-cli", "sign-in: %1").arg(run.sign_in_reply);
      }
      if (!run.detail.isEmpty()) line += QStringLiteral("\t") + run.detail;
      QString text = Shown(line) + u'\n';
      for (const StepRecord& step : steps) {
        text += Shown(QStringLiteral("    ") + step.task +
                      (step.reply.isEmpty() ? QString() : QStringLiteral(" … ") + step.reply)) +
                u'\n';
      }
      out.append(text.toUtf8().toStdString());
    };
  }
  const bool read =
      history->ForEachRun(who, since, [&](const RunRecord& run, const std::vector<StepRecord>& steps) {
        write(run, steps);
        first = false;
        written = Flush(&out);
        return written;
      });
  if (parser.isSet(json)) out.append(first ? "]\n" : "\n]\n");
  if (!parser.isSet(json) && !parser.isSet(csv) && first && read) {
    out.append(Said(QCoreApplication::translate("qinglan-cli", "no runs in the last %1")
                        .arg(QString::fromStdString(Amount(n, Noun::kDay)))) +
               "\n");
  }
  written = written && Flush(&out) && std::fflush(stdout) == 0;
  if (!read) {
    Err("qinglan-cli history: " +
        Said(QCoreApplication::translate("qinglan-cli", "the history could not be read: %1")
                 .arg(history->LastError())));
    return kExitFailed;
  }
  if (!written) {
    Err("qinglan-cli history: " +
        Said(QCoreApplication::translate("qinglan-cli", "the output could not be written")));
    return kExitFailed;
  }
  return kExitDone;
}

int RunSchedule(const QStringList& arguments) {
  QCommandLineParser parser;
  AddCommon(parser, QCoreApplication::translate(
                        "qinglan-cli",
                        "qinglan-cli schedule enable [--at HH:MM] | disable | show: a daily run on "
                        "a systemd user timer (a crontab line where systemd is absent)."));
  const QCommandLineOption at(QStringLiteral("at"),
                              QCoreApplication::translate("qinglan-cli", "The time of day (default 08:30)."),
                              QStringLiteral("HH:MM"));
  parser.addOption(at);
  parser.addPositionalArgument(QStringLiteral("action"),
                               QCoreApplication::translate("qinglan-cli", "enable, disable or show"));
  if (const auto end = Parse(parser, arguments, 1)) return *end;
  const QStringList rest = parser.positionalArguments();
  if (rest.size() != 1) {
    Err("qinglan-cli schedule: " +
        Said(QCoreApplication::translate("qinglan-cli", "name one action: enable, disable or show")));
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
        Err("qinglan-cli schedule: " +
            Said(QCoreApplication::translate("qinglan-cli", "--at takes HH:MM, 00:00 to 23:59")));
        return kExitUsage;
      }
      time = *parsed;
    }
    result = EnableSchedule(QCoreApplication::applicationFilePath(), time, options);
  } else if (parser.isSet(at)) {
    Err("qinglan-cli schedule: " + Said(QCoreApplication::translate("qinglan-cli", "--at goes with enable")));
    return kExitUsage;
  } else if (rest[0] == u"disable") {
    result = DisableSchedule(options);
  } else if (rest[0] == u"show") {
    result = ShowSchedule(options);
    if (result.exit_code == kExitDone) {
      for (const std::string& line : ScheduledRunKeyLines()) result.out.append(QString::fromStdString(line));
    }
  } else {
    Err("qinglan-cli schedule: " +
        Said(QCoreApplication::translate("qinglan-cli", "unknown action %1").arg(rest[0])));
    return kExitUsage;
  }
  for (const QString& line : result.out) Out(line);
  for (const QString& line : result.err) Err(line.toStdString());
  return result.exit_code;
}

int RunTop(const QStringList& arguments) {
  QCommandLineParser parser;
  AddCommon(parser, QCoreApplication::translate(
                        "qinglan-cli",
                        "qinglan-cli: the daily sign-in and task rewards for every saved account, without a "
                        "window.\n\nCommands (each takes --help):\n"
                        "  run [--account NAME]... [--tasks default|all|none|saved|a1,b2,...] [--max-minutes "
                        "N] [--dry-run]\n"
                        "  login [--password-stdin] NAME\n"
                        "  accounts [add [--password-stdin] NAME | remove NAME]\n"
                        "  logout NAME\n"
                        "  status [--json]\n"
                        "  history [--account NAME] [--days N] [--json | --csv] | --prune\n"
                        "  schedule enable [--at HH:MM] | disable | show\n"
                        "  keys show | to-keyring | to-file\n"
                        "  notify --test"));
  parser.addPositionalArgument(
      QStringLiteral("command"),
      QCoreApplication::translate("qinglan-cli",
                                  "run, login, logout, accounts, status, history, schedule, keys or notify"));
  if (const auto end = Parse(parser, arguments, 1)) return *end;
  if (parser.positionalArguments().isEmpty()) {
    OutDocument(parser.helpText());
    return kExitUsage;
  }
  Err("qinglan-cli: " + Said(QCoreApplication::translate("qinglan-cli", "unknown command %1")
                                 .arg(parser.positionalArguments().first())));
  Err(Said(QCoreApplication::translate("qinglan-cli", "Try --help.")));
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
  if (step >= steps) return bar + QCoreApplication::translate("qinglan-cli", ", done").toStdString();
  return bar + QCoreApplication::translate("qinglan-cli", ", %1 left")
                   .arg(QString::fromStdString(MinutesSeconds(pause_left_seconds)))
                   .toStdString();
}

int RunCommandLine(const QStringList& arguments) {
  // The command is the first argument that is not an option; what follows belongs to it.
  const QString command = arguments.size() > 1 ? arguments[1] : QString();
  QStringList rest = arguments.mid(1);
  if (!rest.isEmpty()) rest[0] = arguments[0] + u' ' + command;
  if (command == u"run") return RunRun(rest);
  if (command == u"login") return RunLogin(rest);
  if (command == u"logout") return RunLogout(rest);
  if (command == u"accounts") {
    // accounts add NAME and accounts remove NAME: the action's words become the command's.
    const QString action = arguments.size() > 2 ? arguments[2] : QString();
    if (action == u"add" || action == u"remove") {
      QStringList words = arguments.mid(2);
      words[0] = rest[0] + u' ' + action;
      return action == u"add" ? RunLogin(words) : RunRemove(words);
    }
    return RunAccounts(rest);
  }
  if (command == u"status") return RunStatus(rest);
  if (command == u"history") return RunHistory(rest);
  if (command == u"schedule") return RunSchedule(rest);
  if (command == u"keys") return RunKeys(rest);
  if (command == u"notify") return RunNotify(rest);
  return RunTop(arguments);
}

}  // namespace qinglan::cli
