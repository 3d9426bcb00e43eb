// The window's handlers of login, captcha, logout, sign-in, points and the one-click run: each asks
// the logic below for what happened and shows it as the window always has (texts, states, order of
// writes). The run service records each of them in the history and holds the account's run lock;
// the boxes a one-click run ran are kept for the unattended runs' --tasks saved.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "account/account_store.h"
#include "app/account_box.h"
#include "app/controls.h"
#include "core/services.h"
#include "core/session.h"
#include "runs/run_service.h"
#include "tasks/runner.h"

namespace qinglan {

class WindowRuns {
 public:
  // The history file is opened at its first use, off the path to the window's first paint; an empty
  // path, or a file that cannot be opened, leaves the window without one. progress, when set, is
  // told of every step of a one-click run.
  // keys: where the password key is kept; the window may show a locked keyring's unlock prompt.
  WindowRuns(QString history_path, RunObserver* progress, QString account_file = AccountFilePath(),
             KeyStoreOptions keys = DefaultKeyStoreOptions(/*may_ask_unlock=*/true));

  // The window's key store: every password it shows or saves is opened or sealed with it.
  KeyStore& Keys() { return keys_; }
  [[nodiscard]] const QString& AccountFile() const { return account_file_; }

  // Called after a run's end is written (the window's history view refreshes).
  std::function<void()> history_changed;

  void Login(Controls& controls, Session& session, const Services& services);
  void FetchCaptcha(Controls& controls, Session& session, const Services& services);
  void Logout(Controls& controls, Session& session);
  void SignIn(Controls& controls, Session& session, const Services& services);
  void RefreshPoints(Controls& controls, Session& session, const Services& services);
  void RunAllTasks(Controls& controls, Session& session, const Services& services);

  // The window is closing while a handler runs: a task run stops at its next step, and every run in
  // progress is recorded as interrupted.
  void Close();
  // A signal ends the program: as Close, every run in progress recorded interrupted by it.
  void Stopped(int signal_number);
  [[nodiscard]] bool Closing() const { return closing_; }

 private:
  // The account the window works for: the one logged in, else the name in the account box.
  QString Account(const Controls& controls) const;
  void ShowLogin(Controls& controls, Session& session, const Services& services, const Text& account,
                 AccountRun& run);
  // Shows a captcha picture, its answer box emptied and enabled.
  static void ShowCaptcha(Controls& controls, const Bytes& picture);
  // Shows the sign-in's reply and tells the run.
  void ShowSignIn(Controls& controls, Session& session, const Services& services, AccountRun& run);
  // Shows the points and tells the run.
  void ShowPoints(Controls& controls, Session& session, const Services& services, AccountRun& run);
  // A run the lock refused: said in status part 1; false then.
  static bool Started(Controls& controls, const AccountRun& run);

  RunService service_;
  RunObserver* progress_;
  QString account_file_;
  KeyStore keys_;
  std::optional<QString> logged_in_;
  std::optional<long long> points_;  // the latest points read
  bool closing_ = false;
};

// The reply's message in status part 0 (only when not empty) and its result in part 1.
void ShowReply(Controls& controls, const ShownReply& shown);

}  // namespace qinglan
