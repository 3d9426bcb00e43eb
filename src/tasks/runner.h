// The one-click task runner: walks the three catalogues for the ticked boxes, and says what each
// step's reply was.
#pragma once

#include <string_view>

#include "core/services.h"
#include "core/session.h"
#include "tasks/catalogue.h"
#include "tasks/reply.h"

namespace qinglan {

// What the site answered a task step, read from its shown message; a page (a reply that is not
// shown) is only answered or not.
enum class StepKind {
  kClaimed,         // the task's reward was claimed
  kAlreadyClaimed,  // claimed before
  kAccepted,        // the task was accepted
  kNotLoggedIn,     // the site does not know the session
  kBusy,            // the site said to come back later (系统繁忙, 操作太频繁): nothing was done
  kOtherReply,      // something else, or a page that came back
  kNoReply,         // nothing came back
};

struct StepReport {
  std::string_view task;  // the caption of the box whose step this is
  int task_step = 0;      // this step's place among the box's steps, from 1
  int task_steps = 0;
  int step = 0;                // steps done in the run, this one included
  int steps = 0;               // the run's steps as its boxes stand now (a box changed during a pause counts)
  Text message;                // the reply's message as the status line shows it; empty when none is shown
  Text result;                 // the reply's result (or template) as status part 1 shows it
  int pause_left_seconds = 0;  // the pauses still ahead, this step's own included
  StepKind kind = StepKind::kNoReply;
};

// What a one-click run tells while it goes, for a progress display.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void RunStarted(int steps, int pause_seconds) = 0;
  virtual void StepDone(const StepReport& report) = 0;
  virtual void RunEnded() = 0;
};

// Classifies a step's reply; shown is what the status line shows of it (empty for a page).
StepKind ClassifyStep(std::string_view body, const ShownReply& shown);

// The front end's part in a task run: which boxes are ticked (read as each is reached, so a box
// changed during an earlier pause counts), what to do with each answer, and when to stop.
class TaskRunHooks {
 public:
  virtual ~TaskRunHooks() = default;
  [[nodiscard]] virtual bool IsTicked(TaskBox box) const = 0;
  // The run starts with this many steps and seconds of pause, as its boxes stand.
  virtual void RunStarted(int /*steps*/, int /*pause_seconds*/) {}
  // A step got its reply (shown: its reply goes to the status line); its pause comes next.
  virtual void StepDone(const StepReport& /*report*/, bool /*shown*/) {}
  virtual void TaskEnded(const TaskEntry& /*entry*/) {}
  virtual void CatalogueEnded(const TaskCatalogue& /*catalogue*/) {}
  // Asked before each step, and after each step before its pause: true ends the run there.
  [[nodiscard]] virtual bool Stop() const { return false; }
};

// The three catalogues in turn. False when the hooks stopped it before its end.
bool RunTasks(TaskRunHooks& hooks, Session& session, const Services& services);

// The steps and seconds of pause of the boxes a hook ticks.
struct TaskPlan {
  int steps = 0;
  int pause_seconds = 0;
};
TaskPlan PlanTasks(const TaskRunHooks& hooks);

// The data-pid value in the block between the last two comment inputs of a zone page; empty when
// the page has fewer than two or the block has none.
Text ExtractItemId(std::string_view page);

}  // namespace qinglan
