#include "cli/daily_run.h"

#include <QDateTime>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "account/account_store.h"
#include "account/login.h"
#include "core/server_info.h"
#include "core/services.h"
#include "core/session.h"
#include "runs/run_tally.h"
#include "tasks/points.h"
#include "tasks/runner.h"
#include "text/codepage.h"

namespace qinglan::cli {

namespace {

std::string Duration(int seconds) {
  const int m = seconds / 60;
  const int s = seconds % 60;
  return m > 0 ? std::to_string(m) + "m" + (s < 10 ? "0" : "") + std::to_string(s) + "s"
               : std::to_string(s) + "s";
}

std::string Utf8Of(const QString& text) {
  return text.toStdString();
}

std::string PointsText(const std::optional<long long>& points) {
  return points ? std::to_string(*points) : std::string("?");
}

// What the login came back with, in the command line's words.
std::string LoginWords(const LoginResult& login, const PointsReading* points) {
  switch (login.kind) {
    case LoginResult::Kind::kLoggedIn:
      return Utf8("登陆成功 (积分 ") + PointsText(points != nullptr ? points->points : std::nullopt) + ")";
    case LoginResult::Kind::kRefused:
      return Utf8("登陆失败: ") + Utf8Of(SiteText(login.reason));
    case LoginResult::Kind::kCaptcha:
      return Utf8("出现验证码");
    case LoginResult::Kind::kNoReply:
      return "no reply";
    case LoginResult::Kind::kForeign:
      return "answered from another address";
  }
  return {};
}

}  // namespace

std::string Counted(long long count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

std::string Utf8(std::string_view text) {
  return Utf16ToUtf8(AnsiToUtf16(text));
}

QString Shown(QStringView line) {
  QString shown;
  shown.reserve(line.size());
  for (const QChar c : line) {
    const char16_t u = c.unicode();
    if ((u < 0x20 && u != u'\t') || (u >= 0x7f && u <= 0x9f)) {
      shown += QStringLiteral(u"\\x%1").arg(static_cast<int>(u), 2, 16, QChar(u'0'));
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string Shown(std::string_view utf8_line) {
  return Shown(QString::fromUtf8(utf8_line.data(), static_cast<qsizetype>(utf8_line.size()))).toStdString();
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
    out.Line(label + Utf8(" 登陆 … ") + LoginWords(login, points));
  };
  report.sign_in = [&](const SignInResult& sign_in) {
    const Text& shown = sign_in.shown.message.empty() ? sign_in.shown.result : sign_in.shown.message;
    out.Line(label + Utf8(" 签到 … ") +
             (sign_in.kind == SignInKind::kNoReply ? std::string("no reply") : Utf8Of(SiteText(shown))));
  };
  report.tasks_started = [&](int steps, int pause_seconds) {
    out.Line(label + Utf8(" 一键完成: ") + Counted(steps, "step") + ", " + Duration(pause_seconds) +
             " of pauses");
    out.Progress(0, steps, pause_seconds);
  };
  report.step = [&](const StepReport& step) {
    std::string line =
        label + " " + Utf8(step.task) + " " + std::to_string(step.step) + "/" + std::to_string(step.steps);
    const Text& shown = step.message.empty() ? step.result : step.message;
    if (step.kind == StepKind::kNoReply) {
      line += Utf8(" … ") + "no reply";
    } else if (!shown.empty()) {
      line += Utf8(" … ") + Utf8Of(SiteText(shown));
    }
    out.Line(line);
    out.Progress(step.step, step.steps, step.pause_left_seconds);
  };
  report.tasks_ended = [&] { out.Progress(0, 0, 0); };
  report.points = [&](const std::optional<long long>& before, const std::optional<long long>& after) {
    std::string points = Utf8("积分 ") + PointsText(before) + Utf8(" → ") + PointsText(after);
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

int RunDaily(const DailyRunOptions& options, DailyRunEnvironment& env, notify::RunSummary* summary) {
  notify::RunSummary unused;
  notify::RunSummary& told = summary != nullptr ? *summary : unused;
  // Why no account runs, for the notice: the line said, without the program's name before it.
  const auto none_ran = [&](const std::string& line, bool needs_you) {
    told.problem = QString::fromStdString(line.substr(line.rfind("qinglan-cli: ", 0) == 0 ? 13 : 0));
    told.problem_needs_you = needs_you;
    told.exit_code = needs_you ? kExitNeedsYou : kExitFailed;
  };
  const std::vector<SavedAccount> saved = SavedAccounts(env.account_file);
  std::vector<const SavedAccount*> chosen;
  if (options.accounts.empty()) {
    for (const SavedAccount& a : saved) {
      if (a.password != SavedAccount::Password::kNone) chosen.push_back(&a);
    }
    if (chosen.empty()) {
      const std::string line =
          "qinglan-cli: no saved account has a remembered password; save one with `qinglan-cli login NAME`";
      env.reporter.Line(line);
      none_ran(line, true);
      return kExitNeedsYou;
    }
  } else {
    for (const Text& name : options.accounts) {
      const auto found =
          std::find_if(saved.begin(), saved.end(), [&](const SavedAccount& a) { return a.name == name; });
      if (found == saved.end()) {
        env.reporter.Line("qinglan-cli: no saved account is named \"" + Utf8(name) + "\"");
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

  if (options.dry_run) {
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
      if (a->password == SavedAccount::Password::kNone)
        line += " (no remembered password: it would need you)";
      if (a->password == SavedAccount::Password::kUnreadable) {
        line += " (the remembered password cannot be opened: it would need you)";
      }
      line += " " + std::to_string(requests) + " requests, " + Duration(pause) + " of pauses";
      env.reporter.Line(line);
      total_pause += pause;
      total_requests += requests;
    }
    env.reporter.Line("dry run: " + Counted(static_cast<long long>(chosen.size()), "account") + ", " +
                      std::to_string(total_requests) + " requests after the server-info check, " +
                      Duration(total_pause) + " of pauses; nothing was sent");
    return kExitDone;
  }

  // The maker's server-info check, once for the whole run; none when no source is set.
  {
    const WebClient web(env.limits);
    const ServerInfo info = StartupServerInfo(web, env.settings);
    switch (info.outcome) {
      case ServerInfoOutcome::Ended:
        env.reporter.Line("qinglan-cli: " + Utf8(kServerInfoFailed));
        env.reporter.Line("qinglan-cli: " + info.none_found);
        none_ran(Utf8(kServerInfoFailed) + " (" + info.none_found + ")", false);
        return kExitFailed;
      case ServerInfoOutcome::Locked:
        env.reporter.Line("qinglan-cli: " + Utf8(kOtherVersion));
        none_ran(Utf8(kOtherVersion), true);
        return kExitNeedsYou;
      case ServerInfoOutcome::Open:
        break;
    }
  }

  bool failed = false;
  bool needs_you = false;
  const std::size_t count = chosen.size();
  std::size_t not_started = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const SavedAccount& a = *chosen[i];
    const std::string label =
        "[" + std::to_string(i + 1) + "/" + std::to_string(count) + " " + Shown(Utf8(a.name)) + "]";
    if (env.bound != nullptr && env.bound->Reached()) {
      env.reporter.Line(label + " not started: run bound reached");
      ++not_started;
      failed = true;
      told.accounts.push_back({QString::fromStdString(Utf8(a.name)),
                               notify::AccountState::kFailed,
                               std::nullopt,
                               QStringLiteral(u"not started: run bound reached"),
                               {}});
      continue;
    }
    UnattendedAccount account;
    account.name = a.name;
    if (a.password != SavedAccount::Password::kNone) {
      account.password = ReadPassword(a.name, env.account_file);
      account.password_unreadable = account.password.empty();
    }
    account.boxes = ChosenBoxes(options.tasks, env.saved_boxes ? env.saved_boxes(a.name) : std::nullopt);
    const UnattendedResult run = RunAccount(account, label, env);
    std::string what;
    switch (run.end.outcome) {
      case Outcome::kDone:
      case Outcome::kRunning:
        break;
      case Outcome::kFailed:
        failed = true;
        what = " failed: ";
        break;
      case Outcome::kInterrupted:
        failed = true;
        what = " interrupted: ";
        break;
      case Outcome::kNeedsYou:
        needs_you = true;
        what = " needs you: ";
        break;
      case Outcome::kSkipped:
        what = " skipped: ";
        break;
    }
    if (!what.empty()) env.reporter.Line(label + what + run.end.detail.toStdString());
    notify::AccountNotice notice{
        QString::fromStdString(Utf8(a.name)), notify::AccountState::kDone, std::nullopt, run.end.detail, {}};
    switch (run.end.outcome) {
      case Outcome::kDone:
      case Outcome::kRunning:
        break;
      case Outcome::kFailed:
        notice.state = notify::AccountState::kFailed;
        break;
      case Outcome::kInterrupted:
        notice.state = notify::AccountState::kFailed;
        notice.reason = QStringLiteral(u"interrupted: ") + run.end.detail;
        break;
      case Outcome::kNeedsYou: {
        notice.state = notify::AccountState::kNeedsYou;
        const QString command = LoginCommand(notice.account);  // "`qinglan-cli login NAME`"
        notice.command = command.mid(1, command.size() - 2);
        break;
      }
      case Outcome::kSkipped:
        notice.state = notify::AccountState::kSkipped;
        break;
    }
    if (run.end.points_before && run.end.points_after) {
      notice.points_gained = *run.end.points_after - *run.end.points_before;
    }
    if (!run.write_error.isEmpty()) {
      // The record of this run is incomplete: said, and the run does not count as done.
      env.reporter.Line(label + " the history lost a write: " + run.write_error.toStdString());
      failed = true;
      if (notice.state == notify::AccountState::kDone) {
        notice.state = notify::AccountState::kFailed;
        notice.reason = QStringLiteral(u"the history lost a write: ") + run.write_error;
      }
    }
    told.accounts.push_back(std::move(notice));
  }
  if (env.bound != nullptr && env.bound->Reached()) {
    const long long minutes = std::chrono::duration_cast<std::chrono::minutes>(env.bound->Length()).count();
    std::string line = "qinglan-cli: the run bound (" + Counted(minutes, "minute") + ") was reached";
    if (not_started > 0)
      line += "; " + Counted(static_cast<long long>(not_started), "account") + " not started";
    env.reporter.Line(line);
  }
  told.exit_code = needs_you ? kExitNeedsYou : failed ? kExitFailed : kExitDone;
  return told.exit_code;
}

}  // namespace qinglan::cli
