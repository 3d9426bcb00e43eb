#include "cli/daily_run.h"

#include <QDateTime>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "account/account_store.h"
#include "account/login.h"
#include "cli/headless_controls.h"
#include "core/run_lock.h"
#include "core/server_info.h"
#include "core/services.h"
#include "core/session.h"
#include "tasks/points.h"
#include "tasks/runner.h"
#include "text/codepage.h"

namespace qinglan::cli {

namespace {

std::optional<long long> PointsOf(const Text& text) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != Text::npos)
    return std::nullopt;
  return std::stoll(text);
}

QString ToQString(std::string_view text) {
  const std::u16string utf16 = AnsiToUtf16(text);
  return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

std::string Duration(int seconds) {
  const int m = seconds / 60;
  const int s = seconds % 60;
  return m > 0 ? std::to_string(m) + "m" + (s < 10 ? "0" : "") + std::to_string(s) + "s"
               : std::to_string(s) + "s";
}

// What a step's reply showed, as one piece of a progress line.
std::string ShownText(const Text& message, const Text& result) {
  if (!message.empty()) return Utf8(message);
  return Utf8(result);
}

// Reports the task run's steps to the reporter and on to the history.
class StepLines final : public RunObserver {
 public:
  StepLines(const std::string& label, DailyRunEnvironment& env) : label_(label), env_(env) {}

  void RunStarted(int steps, int pause_seconds) override {
    env_.reporter.Line(label_ + Utf8(" 一键完成: ") + std::to_string(steps) + " steps, " +
                       Duration(pause_seconds) + " of pauses");
    env_.reporter.Progress(0, steps, pause_seconds);
  }
  void StepDone(const StepReport& report) override {
    std::string line = label_ + " " + Utf8(report.task) + " " + std::to_string(report.step) + "/" +
                       std::to_string(report.steps);
    const std::string shown = ShownText(report.message, report.result);
    if (!shown.empty()) line += Utf8(" … ") + shown;
    env_.reporter.Line(line);
    env_.reporter.Progress(report.step, report.steps, report.pause_left_seconds);
    if (env_.on_step) env_.on_step(report);
  }
  void RunEnded() override { env_.reporter.Progress(0, 0, 0); }

 private:
  const std::string& label_;
  DailyRunEnvironment& env_;
};

AccountRun Ended(AccountRun run, AccountRun::Outcome outcome, std::string detail) {
  run.outcome = outcome;
  run.detail = std::move(detail);
  return run;
}

}  // namespace

std::string Utf8(std::string_view text) {
  return Utf16ToUtf8(AnsiToUtf16(text));
}

std::vector<const TaskEntry*> TaskEntries() {
  std::vector<const TaskEntry*> entries;
  for (const TaskCatalogue* catalogue : {&NewMemberCatalogue(), &DailyCatalogue(), &SpecialCatalogue()}) {
    for (const TaskEntry& entry : catalogue->entries) entries.push_back(&entry);
  }
  return entries;
}

std::string BoxName(Ctl box) {
  const std::u16string_view name = ControlName(box);
  return Utf16ToUtf8(name.substr(2));  // after "任务"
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

std::vector<Ctl> ChosenBoxes(const TaskChoice& choice, const std::optional<std::vector<Ctl>>& saved) {
  std::vector<Ctl> boxes;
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

AccountRun RunAccount(const Text& account, const Text& password, const std::vector<Ctl>& boxes,
                      const std::string& label, DailyRunEnvironment& env) {
  AccountRun run;
  run.account = account;
  // A session of its own: an empty cookie store and session, nothing of another account's.
  const WebClient web(env.limits);
  Session session;
  StepLines lines(label, env);
  const Services services{env.settings, web, env.pauses, &lines};
  HeadlessControls controls;
  controls.on_message = [&](const Text& text, const Text&) { env.reporter.Line(label + " " + Utf8(text)); };
  controls.SetText(Ctl::登陆_账号, account);
  controls.SetText(Ctl::登陆_密码, password);
  controls.SetTicked(Ctl::记住密码, true);  // the saved password stays saved
  controls.SetTicked(Ctl::自动_签到, false);
  for (const TaskEntry* entry : TaskEntries()) {
    controls.SetTicked(entry->box, std::find(boxes.begin(), boxes.end(), entry->box) != boxes.end());
  }

  const LoginOutcome login = Login(controls, session, services, env.account_file);
  const std::string status = Utf8(controls.StatusPart(0)) + " " + Utf8(controls.StatusPart(1));
  switch (login) {
    case LoginOutcome::kNoReply:
      env.reporter.Line(label + Utf8(" 登陆 … ") + status);
      return Ended(std::move(run), AccountRun::Outcome::kFailed, "no reply from the login service");
    case LoginOutcome::kRefused:
      env.reporter.Line(label + Utf8(" 登陆 … ") + status);
      return Ended(std::move(run), AccountRun::Outcome::kNeedsYou,
                   "the site refused the login (" + Utf8(controls.StatusPart(1)) +
                       "): open the window and log in once to check the password");
    case LoginOutcome::kCaptcha:
      env.reporter.Line(label + Utf8(" 登陆 … ") + status);
      Logout(controls, session);
      return Ended(std::move(run), AccountRun::Outcome::kNeedsYou,
                   "the site asks for a captcha: open the window and log in once");
    case LoginOutcome::kLoggedIn:
      break;
  }
  run.points_before = PointsOf(controls.ReadText(Ctl::信息_积分));
  env.reporter.Line(label + Utf8(" 登陆 … ") + Utf8(controls.StatusPart(0)) + Utf8(" (积分 ") +
                    Utf8(controls.ReadText(Ctl::信息_积分)) + ")");

  controls.SetStatusPart(0, {});
  controls.SetStatusPart(1, {});
  SignIn(controls, session, services);
  // What the site said, without the status line's own "辅助状态：" in front.
  constexpr std::string_view kStatusPrefix = "辅助状态：";
  run.sign_in_reply = controls.StatusPart(0).empty() ? controls.StatusPart(1) : controls.StatusPart(0);
  if (run.sign_in_reply.starts_with(kStatusPrefix)) run.sign_in_reply.erase(0, kStatusPrefix.size());
  env.reporter.Line(label + Utf8(" 签到 … ") + ShownText(controls.StatusPart(0), controls.StatusPart(1)));

  if (!boxes.empty()) RunAllTasks(controls, session, services);

  controls.SetText(Ctl::信息_积分, {});
  RefreshPoints(controls, session, services);
  run.points_after = PointsOf(controls.ReadText(Ctl::信息_积分));
  Logout(controls, session);

  std::string points =
      Utf8("积分 ") + (run.points_before ? std::to_string(*run.points_before) : std::string("?")) +
      Utf8(" → ") + (run.points_after ? std::to_string(*run.points_after) : std::string("?"));
  if (run.points_before && run.points_after) {
    const long long gain = *run.points_after - *run.points_before;
    points += " (" + std::string(gain >= 0 ? "+" : "") + std::to_string(gain) + ")";
  }
  env.reporter.Line(label + " " + points);
  run.outcome = AccountRun::Outcome::kDone;
  return run;
}

int RunDaily(const DailyRunOptions& options, DailyRunEnvironment& env) {
  const std::vector<SavedAccount> saved = SavedAccounts(env.account_file);
  std::vector<const SavedAccount*> chosen;
  if (options.accounts.empty()) {
    for (const SavedAccount& a : saved) {
      if (a.password != SavedAccount::Password::kNone) chosen.push_back(&a);
    }
    if (chosen.empty()) {
      env.reporter.Line(
          "qinglan-cli: no saved account has a remembered password; log in once in the window with " +
          Utf8("记住密码") + " ticked");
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
      const std::vector<Ctl> boxes =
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
    env.reporter.Line("dry run: " + std::to_string(chosen.size()) + " account(s), " +
                      std::to_string(total_requests) + " requests after the server-info check, " +
                      Duration(total_pause) + " of pauses; nothing was sent");
    return kExitDone;
  }

  // The maker's server-info check, once for the whole run; none when no source is set.
  {
    const WebClient web(env.limits);
    HeadlessControls controls;
    controls.on_message = [&](const Text& text, const Text&) {
      env.reporter.Line("qinglan-cli: " + Utf8(text));
    };
    std::string none_found;
    switch (StartupServerInfoCheck(controls, web, env.settings, &none_found)) {
      case ServerInfoOutcome::Ended:
        env.reporter.Line("qinglan-cli: " + none_found);
        return kExitFailed;
      case ServerInfoOutcome::Locked:
        return kExitNeedsYou;
      case ServerInfoOutcome::Open:
        break;
    }
  }

  bool failed = false;
  bool needs_you = false;
  const std::size_t count = chosen.size();
  for (std::size_t i = 0; i < count; ++i) {
    const SavedAccount& a = *chosen[i];
    const std::string label =
        "[" + std::to_string(i + 1) + "/" + std::to_string(count) + " " + Utf8(a.name) + "]";
    AccountRun run;
    run.account = a.name;
    QString held;
    RunLockFailure why{};
    std::optional<AccountRunLock> lock = AccountRunLock::TryLock(ToQString(a.name), &held, &why);
    if (!lock) {
      run = Ended(std::move(run),
                  why == RunLockFailure::kHeld ? AccountRun::Outcome::kSkipped : AccountRun::Outcome::kFailed,
                  held.toStdString());
    } else if (a.password == SavedAccount::Password::kNone) {
      run = Ended(
          std::move(run), AccountRun::Outcome::kNeedsYou,
          "no remembered password: open the window and log in once with " + Utf8("记住密码") + " ticked");
    } else {
      const Text password = ReadPassword(a.name, env.account_file);
      if (password.empty()) {
        run = Ended(std::move(run), AccountRun::Outcome::kNeedsYou,
                    "the remembered password cannot be opened: open the window and log in once");
      } else {
        if (env.on_account) env.on_account(run, false);
        const std::vector<Ctl> boxes =
            ChosenBoxes(options.tasks, env.saved_boxes ? env.saved_boxes(a.name) : std::nullopt);
        run = RunAccount(a.name, password, boxes, label, env);
      }
    }
    switch (run.outcome) {
      case AccountRun::Outcome::kDone:
        break;
      case AccountRun::Outcome::kFailed:
        failed = true;
        break;
      case AccountRun::Outcome::kNeedsYou:
        needs_you = true;
        break;
      case AccountRun::Outcome::kSkipped:
        break;
    }
    if (!run.detail.empty()) {
      const char* what = run.outcome == AccountRun::Outcome::kNeedsYou  ? " needs you: "
                         : run.outcome == AccountRun::Outcome::kSkipped ? " skipped: "
                                                                        : " failed: ";
      env.reporter.Line(label + what + run.detail);
    }
    if (env.on_account) env.on_account(run, true);
  }
  if (needs_you) return kExitNeedsYou;
  return failed ? kExitFailed : kExitDone;
}

}  // namespace qinglan::cli
