// The window's part in the history and in the one-run-per-account rule: its logins, sign-ins and
// one-click runs are written to the history as the unattended runs are, a one-click run holds the
// account's run lock, and the boxes it ran are kept for the unattended runs' --tasks saved.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "core/controls.h"
#include "core/run_observer.h"
#include "core/services.h"
#include "core/session.h"
#include "history/history.h"

namespace qinglan {

class WindowRuns final : public RunObserver {
 public:
  // The history file is opened at its first use, off the path to the window's first paint; an empty
  // path, or a file that cannot be opened, leaves the window without one. progress, when set, is
  // told of every step as well.
  WindowRuns(QString history_path, RunObserver* progress)
      : history_path_(std::move(history_path)), progress_(progress) {}

  // Called after a run's end is written (the window's history view refreshes).
  std::function<void()> history_changed;

  // The handlers, around the program's own.
  void Login(Controls& controls, Session& session, const Services& services);
  void SignIn(Controls& controls, Session& session, const Services& services);
  void RunAllTasks(Controls& controls, Session& session, const Services& services);

  void RunStarted(int steps, int pause_seconds) override;
  void StepDone(const StepReport& report) override;
  void RunEnded() override;

 private:
  HistoryDb* History();
  qint64 Begin(const QString& account);
  void End(qint64 run, const RunEnd& end);
  // The account the window works for: the one logged in, else the name in the account box.
  QString Account(const Controls& controls) const;

  QString history_path_;
  std::optional<HistoryDb> history_;
  bool history_tried_ = false;
  RunObserver* progress_;
  std::optional<QString> logged_in_;
  qint64 run_ = 0;  // the one-click run being written
};

}  // namespace qinglan
