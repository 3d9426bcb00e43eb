#include "cli/daily_run.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <utility>

#include "account/account_store.h"
#include "account/login.h"
#include "cli/answer_command.h"
#include "cli/reasons.h"
#include "core/qt_text.h"
#include "core/server_info.h"
#include "core/services.h"
#include "core/session.h"
#include "core/stop_signals.h"
#include "runs/run_tally.h"
#include "tasks/points.h"
#include "tasks/runner.h"
#include "text/codepage.h"

namespace qinglan::cli {

namespace {

std::string Utf8Of(const QString& text) {
  return text.toStdString();
}

// Each server-info source the check asked and what it gave.
std::string SourcesSaid(const ServerInfo& info, const std::array<Text, 3>& sources) {
  QStringList said;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    QString what;
    switch (info.gave[i]) {
      case SourceGave::kNotAsked:
      case SourceGave::kText:
        continue;
      case SourceGave::kNotSet:
        what = QCoreApplication::translate("qinglan-cli", "not set");
        break;
      case SourceGave::kNoReply:
        what = QCoreApplication::translate("qinglan-cli", "no reply");
        break;
      case SourceGave::kNoVersion:
        what = QCoreApplication::translate("qinglan-cli", "a text without %1").arg(FromCodePage("版本【…】"));
        break;
      case SourceGave::kNoBlock:
        what = QCoreApplication::translate("qinglan-cli",
                                           "a page without the block from %1 to a row of 25 hyphens")
                   .arg(FromCodePage("青岚游戏助手"));
        break;
    }
    const QString source = QStringLiteral(u"ServerInfoSource%1").arg(i + 1) +
                           (sources[i].empty() ? QString() : u' ' + FromCodePage(sources[i]));
    said << source + QStringLiteral(u": ") + what;
  }
  return QCoreApplication::translate("qinglan-cli", "no server-info text from %1")
      .arg(said.join(QStringLiteral(u"; ")))
      .toStdString();
}

std::string PointsText(const std::optional<long long>& points) {
  return points ? std::to_string(*points) : std::string("?");
}

std::string NoReply() {
  return QCoreApplication::translate("qinglan-cli", "no reply").toStdString();
}

// What the login came back with, in the command line's words.
std::string LoginWords(const LoginResult& login, const PointsReading* points, const RunBound* bound) {
  switch (login.kind) {
    case LoginResult::Kind::kLoggedIn:
      return QCoreApplication::translate("qinglan-cli", "logged in (points %1)")
          .arg(QString::fromStdString(PointsText(points != nullptr ? points->points : std::nullopt)))
          .toStdString();
    case LoginResult::Kind::kRefused:
      return QCoreApplication::translate("qinglan-cli", "login refused: %1")
          .arg(SiteText(login.reason))
          .toStdString();
    case LoginResult::Kind::kCaptcha:
      return QCoreApplication::translate("qinglan-cli", "a captcha was asked").toStdString();
    case LoginResult::Kind::kNoReply:
      // Cut short, not unanswered: the line says by what.
      if (bound != nullptr && bound->Signal() != 0) {
        return QCoreApplication::translate("qinglan-cli", "stopped by %1")
            .arg(SignalName(bound->Signal()))
            .toStdString();
      }
      if (bound != nullptr && bound->Reached()) {
        return QCoreApplication::translate("qinglan-cli", "cut short: the run bound was reached")
            .toStdString();
      }
      return NoReply();
    case LoginResult::Kind::kForeign:
      return QCoreApplication::translate("qinglan-cli", "answered from another address").toStdString();
  }
  return {};
}

}  // namespace

std::string Amount(long long count, Noun noun) {
  const bool one = count == 1;
  QString text;
  switch (noun) {
    case Noun::kStep:
      text = one ? QCoreApplication::translate("qinglan-cli", "%1 step")
                 : QCoreApplication::translate("qinglan-cli", "%1 steps");
      break;
    case Noun::kAccount:
      text = one ? QCoreApplication::translate("qinglan-cli", "%1 account")
                 : QCoreApplication::translate("qinglan-cli", "%1 accounts");
      break;
    case Noun::kMinute:
      text = one ? QCoreApplication::translate("qinglan-cli", "%1 minute")
                 : QCoreApplication::translate("qinglan-cli", "%1 minutes");
      break;
    case Noun::kDay:
      text = one ? QCoreApplication::translate("qinglan-cli", "%1 day")
                 : QCoreApplication::translate("qinglan-cli", "%1 days");
      break;
    case Noun::kByte:
      text = one ? QCoreApplication::translate("qinglan-cli", "%1 byte")
                 : QCoreApplication::translate("qinglan-cli", "%1 bytes");
      break;
  }
  return text.arg(count).toStdString();
}

std::string Utf8(std::string_view text) {
  return AnsiToUtf8(text);
}

QString Shown(QStringView line) {
  return EscapeControls(line, true);
}

std::string Shown(std::string_view utf8_line) {
  return EscapeControls(utf8_line, true);
}

std::vector<const TaskEntry*> TaskEntries() {
  std::vector<const TaskEntry*> entries;
  for (const TaskCatalogue* catalogue : {&NewMemberCatalogue(), &DailyCatalogue(), &SpecialCatalogue()}) {
    for (const TaskEntry& entry : catalogue->entries) entries.push_back(&entry);
  }
  return entries;
}

std::string BoxName(TaskBox box) {
  return std::string(TaskBoxName(box));
}

std::optional<TaskChoice> ParseTaskChoice(std::string_view text, std::string* error) {
  TaskChoice choice;
  if (text == "default") {
    choice.kind = TaskChoice::Kind::kDefault;
  } else if (text == "all") {
    choice.kind = TaskChoice::Kind::kAll;
  } else if (text == "none") {
    choice.kind = TaskChoice::Kind::kNone;
  } else if (text == "saved") {
    choice.kind = TaskChoice::Kind::kSaved;
  } else {
    choice.kind = TaskChoice::Kind::kList;
    const std::vector<const TaskEntry*> entries = TaskEntries();
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t comma = std::min(text.find(',', start), text.size());
      const std::string_view name = text.substr(start, comma - start);
      const auto found = std::find_if(entries.begin(), entries.end(),
                                      [&](const TaskEntry* e) { return BoxName(e->box) == name; });
      if (found == entries.end()) {
        if (error != nullptr) {
          *error = "unknown task box \"" + std::string(name) + "\" (boxes: a1-a10, b1-b7, c1-c6)";
        }
        return std::nullopt;
      }
      if (std::find(choice.boxes.begin(), choice.boxes.end(), (*found)->box) == choice.boxes.end()) {
        choice.boxes.push_back((*found)->box);
      }
      start = comma + 1;
    }
  }
  return choice;
}

std::vector<TaskBox> ChosenBoxes(const TaskChoice& choice, const std::optional<std::vector<TaskBox>>& saved) {
  std::vector<TaskBox> boxes;
  for (const TaskEntry* entry : TaskEntries()) {
    bool ticked = false;
    switch (choice.kind) {
      case TaskChoice::Kind::kSaved:
        if (saved) {
          ticked = std::find(saved->begin(), saved->end(), entry->box) != saved->end();
          break;
        }
        [[fallthrough]];
      case TaskChoice::Kind::kDefault:
        ticked = entry->ticked_at_start;
        break;
      case TaskChoice::Kind::kAll:
        ticked = true;
        break;
      case TaskChoice::Kind::kNone:
        break;
      case TaskChoice::Kind::kList:
        ticked = std::find(choice.boxes.begin(), choice.boxes.end(), entry->box) != choice.boxes.end();
        break;
    }
    if (ticked) boxes.push_back(entry->box);
  }
  return boxes;
}

UnattendedResult RunAccount(const UnattendedAccount& account, const std::string& label,
                            DailyRunEnvironment& env) {
  // A session of its own: an empty cookie store, nothing of another account's.
  const WebClient web(env.limits);
  const Services services{env.settings, web, env.pauses};
  Reporter& out = env.reporter;
  UnattendedReport report;
  report.login = [&](const LoginResult& login, const PointsReading* points) {
    out.Line(label + " " + QCoreApplication::translate("qinglan-cli", "log in").toStdString() + Utf8(" … ") +
             LoginWords(login, points, env.bound));
  };
  report.resumed = [&](const PointsReading& points) {
    out.Line(label + " " + QCoreApplication::translate("qinglan-cli", "log in").toStdString() + Utf8(" … ") +
             QCoreApplication::translate("qinglan-cli", "the kept session holds (points %1)")
                 .arg(QString::fromStdString(PointsText(points.points)))
                 .toStdString());
  };
  report.sign_in = [&](const SignInResult& sign_in) {
    const Text& shown = sign_in.shown.message.empty() ? sign_in.shown.result : sign_in.shown.message;
    out.Line(label + " " + QCoreApplication::translate("qinglan-cli", "sign-in").toStdString() + Utf8(" … ") +
             (sign_in.kind == SignInKind::kNoReply ? NoReply() : Utf8Of(SiteText(shown))));
  };
  report.tasks_started = [&](int steps, int pause_seconds) {
    out.Line(label + " " +
             QCoreApplication::translate("qinglan-cli", "tasks: %1, %2 of pauses")
                 .arg(QString::fromStdString(Amount(steps, Noun::kStep)),
                      QString::fromStdString(MinutesSeconds(pause_seconds)))
                 .toStdString());
    out.Progress(0, steps, pause_seconds);
  };
  report.step = [&](const StepReport& step) {
    std::string line =
        label + " " + Utf8(step.task) + " " + std::to_string(step.step) + "/" + std::to_string(step.steps);
    const Text& shown = step.message.empty() ? step.result : step.message;
    if (step.kind == StepKind::kNoReply) {
      line += Utf8(" … ") + NoReply();
    } else if (!shown.empty()) {
      line += Utf8(" … ") + Utf8Of(SiteText(shown));
    }
    out.Line(line);
    out.Progress(step.step, step.steps, step.pause_left_seconds);
  };
  report.tasks_ended = [&] { out.Progress(0, 0, 0); };
  report.points = [&](const std::optional<long long>& before, const std::optional<long long>& after) {
    std::string points =
        QCoreApplication::translate("qinglan-cli", "points %1 -> %2")
            .arg(QString::fromStdString(PointsText(before)), QString::fromStdString(PointsText(after)))
            .toStdString();
    if (before && after) {
      const long long gain = *after - *before;
      points += " (" + std::string(gain >= 0 ? "+" : "") + std::to_string(gain) + ")";
    }
    out.Line(label + " " + points);
  };
  if (env.service != nullptr) return RunUnattended(*env.service, account, services, report, env.bound);
  RunService without_history({}, FrontEnd::kCli);
  return RunUnattended(without_history, account, services, report, env.bound);
}

std::function<int()> AccountGaps(int most_seconds) {
  if (most_seconds <= 0) return {};
  auto engine = std::make_shared<std::mt19937>(std::random_device{}());
  return [engine, most_seconds] {
    return std::uniform_int_distribution<int>(most_seconds / 2, most_seconds)(*engine);
  };
}

namespace {

// Why no account runs, for the notice: what the run's line said after the program's name.
void NoneRan(notify::RunSummary& told, const std::string& why, bool needs_you) {
  told.problem = QString::fromStdString(why);
  told.problem_needs_you = needs_you;
  told.exit_code = needs_you ? kExitNeedsYou : kExitFailed;
}

// The saved accounts the run takes, in the file's order, each once, into *chosen; the exit code
// when there is none to take or a name given is no saved account's.
std::optional<int> ChooseAccounts(const DailyRunOptions& options, DailyRunEnvironment& env,
                                  const std::vector<SavedAccount>& saved,
                                  std::vector<const SavedAccount*>* chosen_out, notify::RunSummary& told) {
  std::vector<const SavedAccount*>& chosen = *chosen_out;
  if (options.accounts.empty()) {
    for (const SavedAccount& a : saved) {
      if (a.password != SavedAccount::Password::kNone) chosen.push_back(&a);
    }
    if (chosen.empty()) {
      const std::string why =
          QCoreApplication::translate(
              "qinglan-cli",
              "no saved account has a remembered password; save one with `qinglan-cli login NAME`")
              .toStdString();
      env.reporter.Line("qinglan-cli: " + why);
      NoneRan(told, why, true);
      return kExitNeedsYou;
    }
  } else {
    for (const Text& name : options.accounts) {
      const auto found =
          std::find_if(saved.begin(), saved.end(), [&](const SavedAccount& a) { return a.name == name; });
      if (found == saved.end()) {
        env.reporter.Line("qinglan-cli: " +
                          QCoreApplication::translate("qinglan-cli", "no saved account is named \"%1\"")
                              .arg(QString::fromStdString(Utf8(name)))
                              .toStdString());
        return kExitUsage;
      }
    }
    // In the file's order, each once.
    for (const SavedAccount& a : saved) {
      if (std::find(options.accounts.begin(), options.accounts.end(), a.name) != options.accounts.end()) {
        chosen.push_back(&a);
      }
    }
  }
  return std::nullopt;
}

// The plan, printed: each account's tasks, requests and pauses; nothing is sent.
int DryRun(const DailyRunOptions& options, DailyRunEnvironment& env,
           const std::vector<const SavedAccount*>& chosen) {
  int total_pause = 0;
  int total_requests = 0;
  for (const SavedAccount* a : chosen) {
    const std::vector<TaskBox> boxes =
        ChosenBoxes(options.tasks, env.saved_boxes ? env.saved_boxes(a->name) : std::nullopt);
    std::string line = Utf8(a->name) + ":";
    // The login, its points refresh and visit, the sign-in, then the tasks and the points again.
    int requests = 5;
    int pause = 0;
    for (const TaskEntry* entry : TaskEntries()) {
      if (std::find(boxes.begin(), boxes.end(), entry->box) == boxes.end()) continue;
      line += " " + BoxName(entry->box) + " " + Utf8(entry->caption) + ";";
      requests += static_cast<int>(entry->steps.size());
      for (const TaskStep& step : entry->steps) pause += std::max(step.pause_seconds, 0);
    }
    if (a->password == SavedAccount::Password::kNone) {
      line += " " + QCoreApplication::translate("qinglan-cli", "(no remembered password: it would need you)")
                        .toStdString();
    }
    if (a->password == SavedAccount::Password::kUnreadable) {
      line += " " + QCoreApplication::translate(
                        "qinglan-cli", "(the remembered password cannot be opened: it would need you)")
                        .toStdString();
    }
    line += " " + QCoreApplication::translate("qinglan-cli", "%1 requests, %2 of pauses")
                      .arg(requests)
                      .arg(QString::fromStdString(MinutesSeconds(pause)))
                      .toStdString();
    env.reporter.Line(line);
    total_pause += pause;
    total_requests += requests;
  }
  env.reporter.Line(
      QCoreApplication::translate(
          "qinglan-cli",
          "dry run: %1, %2 requests after the server-info check, %3 of pauses; nothing was sent")
          .arg(QString::fromStdString(Amount(static_cast<long long>(chosen.size()), Noun::kAccount)))
          .arg(total_requests)
          .arg(QString::fromStdString(MinutesSeconds(total_pause)))
          .toStdString());
  return kExitDone;
}

// The maker's server-info check, once for the whole run (none when no source is set); the exit code
// when it ends the run.
std::optional<int> CheckServerInfo(DailyRunEnvironment& env, notify::RunSummary& told) {
  // The bound counts from the start: a source that trickles is ended by it too, and then every account
  // is recorded as not started.
  if (env.bound == nullptr || !env.bound->Reached()) {
    const WebClient web(env.limits);
    if (env.bound != nullptr) env.bound->Watch(&web);
    const ServerInfo info = StartupServerInfo(web, env.settings);
    if (env.bound != nullptr) env.bound->Watch(nullptr);
    const bool cut = env.bound != nullptr && env.bound->Reached();
    switch (cut ? ServerInfoOutcome::Open : info.outcome) {
      case ServerInfoOutcome::Ended: {
        const std::string failed =
            QCoreApplication::translate("qinglan-cli",
                                        "no server-info source gave a usable text, so no account was run; "
                                        "check the network and the settings ServerInfoSource1 to 3, then run "
                                        "again")
                .toStdString();
        const std::string sources = SourcesSaid(info, env.settings.server_info_sources);
        env.reporter.Line("qinglan-cli: " + failed);
        env.reporter.Line("qinglan-cli: " + sources);
        NoneRan(told, failed + " (" + sources + ")", false);
        return kExitFailed;
      }
      case ServerInfoOutcome::Locked: {
        const std::string other =
            QCoreApplication::translate("qinglan-cli",
                                        "the server information names another version of Qinglan, so no "
                                        "account was run; update Qinglan, then run again")
                .toStdString();
        env.reporter.Line("qinglan-cli: " + other);
        NoneRan(told, other, true);
        return kExitNeedsYou;
      }
      case ServerInfoOutcome::Open:
        break;
    }
  }

  return std::nullopt;
}

// How an account ended, in the run's lines and in the notice; a done account says nothing more.
// What it counts as goes into outcomes.
void TellEnd(const std::string& label, const RunEnd& end, const QString& write_error,
             DailyRunEnvironment& env, std::vector<Outcome>& outcomes, notify::RunSummary& told) {
  notify::AccountNotice notice{end.account, end.outcome, std::nullopt, {}, {}};
  if (end.outcome == Outcome::kNeedsYou) notice.command = AnswerCommand(end.account);
  if (end.outcome != Outcome::kDone && end.outcome != Outcome::kRunning) {
    notice.reason = ReasonWords(end.reason, end.detail);
    QString line = EndWords(end.outcome, end.reason, end.detail);
    if (!notice.command.isEmpty())
      line = QCoreApplication::translate("qinglan-cli", "%1; run `%2`").arg(line, notice.command);
    env.reporter.Line(label + " " + line.toStdString());
  }
  if (end.points_before && end.points_after) notice.points_gained = *end.points_after - *end.points_before;
  Outcome counted = end.outcome;
  if (!write_error.isEmpty()) {
    // The record of this run is incomplete: said, and the run does not count as done.
    const QString lost = ReasonWords(RunReason::kHistoryLost, write_error);
    env.reporter.Line(label + " " + lost.toStdString());
    if (counted == Outcome::kDone) {
      counted = notice.state = Outcome::kFailed;
      notice.reason = lost;
    }
  }
  outcomes.push_back(counted);
  told.accounts.push_back(std::move(notice));
}

// The run's last line when its bound or a signal ended it.
void SayBound(DailyRunEnvironment& env, int signal_number, std::size_t not_started) {
  const long long minutes = std::chrono::duration_cast<std::chrono::minutes>(env.bound->Length()).count();
  std::string line =
      "qinglan-cli: " +
      (signal_number != 0
           ? QCoreApplication::translate("qinglan-cli", "stopped by %1").arg(SignalName(signal_number))
           : QCoreApplication::translate("qinglan-cli", "the run bound (%1) was reached")
                 .arg(QString::fromStdString(Amount(minutes, Noun::kMinute))))
          .toStdString();
  if (not_started > 0) {
    line += QCoreApplication::translate("qinglan-cli", "; %1 not started")
                .arg(QString::fromStdString(Amount(static_cast<long long>(not_started), Noun::kAccount)))
                .toStdString();
  }
  env.reporter.Line(line);
}

}  // namespace

int RunDaily(const DailyRunOptions& options, DailyRunEnvironment& env, notify::RunSummary* summary) {
  notify::RunSummary unused;
  notify::RunSummary& told = summary != nullptr ? *summary : unused;
  const std::vector<SavedAccount> saved = SavedAccounts(env.keys, env.account_file);
  std::vector<const SavedAccount*> chosen;
  if (const std::optional<int> end = ChooseAccounts(options, env, saved, &chosen, told)) return *end;
  if (options.dry_run) return DryRun(options, env, chosen);
  if (const std::optional<int> end = CheckServerInfo(env, told)) return *end;

  std::vector<Outcome> outcomes;
  const std::size_t count = chosen.size();
  std::size_t not_started = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const SavedAccount& a = *chosen[i];
    // Accounts one after another at a machine's pace look like no member: a gap between them.
    if (i > 0 && env.account_gap) {
      if (const int gap = env.account_gap(); gap > 0) env.pauses.Delay(gap, DelayUnit::kSeconds);
    }
    const std::string label =
        "[" + std::to_string(i + 1) + "/" + std::to_string(count) + " " + Shown(Utf8(a.name)) + "]";
    if (env.bound != nullptr && env.bound->Reached()) {
      // Never begun, and recorded so: every account of the run has its row.
      ++not_started;
      RunService without_history({}, FrontEnd::kCli);
      RunService& service = env.service != nullptr ? *env.service : without_history;
      const QString name = QString::fromStdString(Utf8(a.name));
      RunEnd end = service.NotStarted(name);
      TellEnd(label, end, {}, env, outcomes, told);
      continue;
    }
    UnattendedAccount account;
    account.name = a.name;
    if (a.password != SavedAccount::Password::kNone) {
      account.password = ReadPassword(a.name, env.keys, env.account_file);
      account.password_unreadable = account.password.empty();
    }
    account.boxes = ChosenBoxes(options.tasks, env.saved_boxes ? env.saved_boxes(a.name) : std::nullopt);
    account.sessions_of = env.account_file;
    account.keys = &env.keys;
    account.captcha = env.captcha;
    const UnattendedResult run = RunAccount(account, label, env);
    TellEnd(label, run.end, run.write_error, env, outcomes, told);
  }
  const int signal_number = env.bound != nullptr ? env.bound->Signal() : 0;
  if (env.bound != nullptr && env.bound->Reached()) SayBound(env, signal_number, not_started);
  // A signal's run ends as the shell expects of it: 128 + its number.
  told.exit_code = signal_number != 0 ? kExitSignalBase + signal_number : ExitCodeOf(outcomes);
  return told.exit_code;
}

}  // namespace qinglan::cli
