// What a one-click task run tells while it goes, for a progress display and the run's history.
#pragma once

#include <string_view>

#include "text/text.h"

namespace qinglan {

struct StepReport {
  std::string_view task;  // the caption of the box whose step this is
  int task_step = 0;      // this step's place among the box's steps, from 1
  int task_steps = 0;
  int step = 0;                // steps done in the run, this one included
  int steps = 0;               // the run's steps as its boxes stand now (a box changed during a pause counts)
  Text message;                // the reply's message as the status line showed it; empty when none was shown
  Text result;                 // the reply's result (or template) as status part 1 showed it
  int pause_left_seconds = 0;  // the pauses still ahead, this step's own included
};

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // The run starts with this many steps and seconds of pause, as its boxes stand.
  virtual void RunStarted(int steps, int pause_seconds) = 0;
  // A step got its reply; its pause comes next.
  virtual void StepDone(const StepReport& report) = 0;
  virtual void RunEnded() = 0;
};

}  // namespace qinglan
