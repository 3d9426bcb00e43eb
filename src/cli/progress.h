// The run's progress on stderr: a line per step, and a bar under them while stderr is a terminal.
#pragma once

#include <string>

#include "cli/daily_run.h"

namespace qinglan::cli {

class StderrReporter final : public Reporter {
 public:
  StderrReporter();

  void Line(const std::string& utf8) override;
  void Progress(int step, int steps, int pause_left_seconds) override;

 private:
  void Draw();

  bool terminal_;
  bool bar_shown_ = false;
  int step_ = 0;
  int steps_ = 0;
  int pause_left_ = 0;
};

// The task run's bar on a terminal: "[###...] 2/3, 1m05s left", and "3/3, done" after the last step.
std::string ProgressBar(int step, int steps, int pause_left_seconds);

}  // namespace qinglan::cli
