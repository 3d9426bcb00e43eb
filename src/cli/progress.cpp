#include "cli/progress.h"

#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

#include "cli/output.h"
#include "text/text.h"

namespace qinglan::cli {

StderrReporter::StderrReporter() : terminal_(::isatty(STDERR_FILENO) == 1) {}

void StderrReporter::Line(const std::string& utf8) {
  if (bar_shown_) std::fputs("\r\033[K", stderr);
  Err(utf8);
  if (bar_shown_) Draw();
}

void StderrReporter::Progress(int step, int steps, int pause_left_seconds) {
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

void StderrReporter::Draw() {
  // Cleared to the line's end: a shorter bar ("3/3, done") leaves nothing of a longer one behind.
  const std::string bar = "\r" + ProgressBar(step_, steps_, pause_left_) + "\033[K";
  std::fputs(bar.c_str(), stderr);
  std::fflush(stderr);
}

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

}  // namespace qinglan::cli
