// The unattended daily run: for each chosen saved account, in a session of its own, the login with
// the remembered password, the daily sign-in, the one-click task run with the very runner and
// catalogues of the window, the points before and after, and the logout.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/key_store.h"
#include "core/delay.h"
#include "core/settings.h"
#include "net/request.h"
#include "notify/notice.h"
#include "runs/outcome.h"
#include "runs/run_service.h"
#include "tasks/catalogue.h"
#include "text/text.h"

namespace qinglan::cli {

// The exit codes of qinglan-cli are those of runs/outcome.h (kExitDone, kExitFailed, kExitUsage,
// kExitNeedsYou, kExitSkipped, a signal's kExitSignalBase + N), one table for every command.

// The bound of a whole run, in minutes, unless --max-minutes says otherwise: a site that trickles
// must not hold the day's run for hours.
inline constexpr int kRunBoundMinutes = 120;
// The scheduled service's own stop comes this much after the bound, so that the run ends itself at
// the bound and still writes its summary and history before systemd would stop it.
inline constexpr int kServiceStopAfterBoundMinutes = 5;

// Which task boxes a run ticks.
struct TaskChoice {
  enum class Kind { kDefault, kAll, kNone, kSaved, kList };
  Kind kind = Kind::kSaved;
  std::vector<TaskBox> boxes;  // kList: the boxes named
};

// "default", "all", "none", "saved", or box names such as "a1,b2" (the boxes 任务a1 and 任务b2).
std::optional<TaskChoice> ParseTaskChoice(std::string_view text, std::string* error);

// Every task box of the three catalogues, in the order a run walks them.
std::vector<const TaskEntry*> TaskEntries();

// A box's short name as the command line writes it ("a1" for the box 任务a1).
std::string BoxName(TaskBox box);

// The boxes the choice ticks; kSaved takes the saved boxes when there are any, else the default.
std::vector<TaskBox> ChosenBoxes(const TaskChoice& choice, const std::optional<std::vector<TaskBox>>& saved);

// Where the run's words go: a line per step, and the live progress of the task run.
class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual void Line(const std::string& utf8) = 0;
  // The task run's progress; steps 0 when it ended.
  virtual void Progress(int step, int steps, int pause_left_seconds) = 0;
};

struct DailyRunOptions {
  std::vector<Text> accounts;  // empty: every saved account with a remembered password
  TaskChoice tasks;
  bool dry_run = false;
};

struct DailyRunEnvironment {
  const Settings& settings;
  EngineLimits limits;
  Pauses& pauses;
  Reporter& reporter;
  QString account_file;
  // Opens the remembered passwords; what it has to tell about the key, the caller says.
  KeyStore& keys;
  // The boxes ticked at the last one-click run of an account in the window; nothing when unknown.
  std::function<std::optional<std::vector<TaskBox>>(const Text& account)> saved_boxes;
  // Takes each account's run: its lock, its record, its outcome. Null: runs that keep no history.
  RunService* service = nullptr;
  // The bound of the whole run; null: none. At the bound the account in progress fails and no
  // other account is started.
  RunBound* bound = nullptr;
  // The member at the terminal, who answers a captcha there; null: a captcha needs them later.
  CaptchaAnswerer* captcha = nullptr;
  // The gap before each account but the first, in seconds, drawn by the run (AccountGap); none when null.
  std::function<int()> account_gap = nullptr;
};

// The gaps between accounts a run with the setting AccountGap (most_seconds) waits: each a random
// whole number of seconds from half of most_seconds to all of it; none (null) for 0.
std::function<int()> AccountGaps(int most_seconds);

// The whole run; its exit code. summary, when given, is told how each account's run ended (or why
// none ran), for the run's notice; a dry run and a wrong argument leave it empty.
int RunDaily(const DailyRunOptions& options, DailyRunEnvironment& env, notify::RunSummary* summary = nullptr);

// One account's run in a session of its own, its lines told to the reporter (exposed for tests).
UnattendedResult RunAccount(const UnattendedAccount& account, const std::string& label,
                            DailyRunEnvironment& env);

// A count and its noun in the member's language: "1 step", "2 steps" in English.
enum class Noun { kStep, kAccount, kMinute, kDay, kByte };
std::string Amount(long long count, Noun noun);

// Code-page-936 text as UTF-8, for the terminal.
std::string Utf8(std::string_view text);

// A line as plain output shows it: every control character (C0 but the tab that separates columns,
// DEL, C1) written as \xHH, so that text from the site or the command line is seen and never acted
// on by the terminal (an ESC sequence clearing the screen, a carriage return faking a line). Every
// plain line goes through it; --json output does not, as JSON escapes them itself.
QString Shown(QStringView line);
std::string Shown(std::string_view utf8_line);

}  // namespace qinglan::cli
