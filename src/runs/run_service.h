// The run service below every front end: it takes one account's run (or one action of the window),
// holds the account's run lock, writes the history, and decides how the run ended, once, for the
// window and the command line alike. The front ends only show what it returns.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/key_store.h"
#include "account/login.h"
#include "account/secure_buffer.h"
#include "core/run_lock.h"
#include "core/services.h"
#include "core/session.h"
#include "history/history.h"
#include "runs/run_bound.h"
#include "runs/run_tally.h"
#include "tasks/catalogue.h"
#include "tasks/points.h"
#include "tasks/runner.h"

namespace qinglan {

class RunService;

// One run of an account in progress: the steps every front end takes, each sending its requests
// through the account and task functions, telling the run's tally, writing the history, and giving
// back what it got. Made by RunService::Begin; ended by End, or by its destructor as interrupted.
class AccountRun {
 public:
  AccountRun(AccountRun&&) = delete;
  AccountRun& operator=(AccountRun&&) = delete;
  ~AccountRun();

  // Begin was refused: another run holds the account (skipped), or no lock could be made (failed).
  [[nodiscard]] bool Refused() const { return refused_; }
  // How a refused run ended: skipped (RunReason::kHeld, who holds it beside), or failed.
  [[nodiscard]] const RunEnd& Refusal() const { return refusal_; }
  // Why the lock was not taken, as data (its case, path and holder); nothing when Begin was not refused.
  [[nodiscard]] const std::optional<RunLockRefusal>& LockRefusal() const { return lock_refusal_; }
  [[nodiscard]] const QString& Account() const { return account_; }

  // --- The steps ---
  // The login, in the normal or the captcha form.
  LoginResult LogIn(Session& session, const Services& services, const LoginForm& form);
  // Logs in with a kept session already in session: the points page asked with it. Logged in, with
  // the points read before the run's work, when the site reads points to the member; nothing, and
  // nothing told, when it answers as to a visitor.
  std::optional<PointsReading> Resume(Session& session, const Services& services);
  // A captcha picture for the latest login reply; empty when none came back.
  Bytes CaptchaPicture(Session& session, const Services& services);
  // The points; before: read before the run's work (else after it).
  PointsReading Points(Session& session, const Services& services, bool before);
  // The visit that follows a login.
  bool VisitAfterLogin(Session& session, const Services& services);
  // The daily sign-in.
  SignInResult SignIn(Session& session, const Services& services);
  // The ticked task boxes: every step is recorded before hooks hear of it. False when hooks stopped it.
  bool RunTasks(TaskRunHooks& hooks, Session& session, const Services& services);
  // Logs out: the session is forgotten, nothing is sent.
  static void LogOut(Session& session) { ForgetSession(session); }

  // --- What the steps cannot tell ---
  // Points known from an earlier reading (the window's latest), no request of this run.
  void PointsKnown(std::optional<long long> points, bool before) { tally_.PointsKnown(points, before); }
  // A person must act before the run can go on (no usable password, a captcha not answered).
  void NeedsYou(RunReason reason) { tally_.NeedsYou(reason); }
  // Something failed that no reply tells (no captcha picture that can be shown).
  void Fail(RunReason reason) { tally_.Fail(reason); }
  // The run ends before its end (the first reason stands).
  void Interrupt(RunReason reason, QString detail = {}) { tally_.Interrupt(reason, std::move(detail)); }

  [[nodiscard]] bool SiteIsSilent() const { return tally_.SiteIsSilent(); }
  // The site said to come back later: an unattended run asks it nothing more today.
  [[nodiscard]] bool SiteIsBusy() const { return tally_.SiteIsBusy(); }
  [[nodiscard]] bool LoggedIn() const { return tally_.LoggedIn(); }
  // The site answered a request as to a visitor: the session no longer holds.
  [[nodiscard]] bool SawAVisitor() const { return tally_.SawAVisitor(); }
  [[nodiscard]] int TasksClaimed() const { return tally_.TasksClaimed(); }
  // How the run would end now.
  [[nodiscard]] RunEnd Decided() const { return refused_ ? refusal_ : tally_.Decide(); }

  // Decides the outcome and writes the run's end; a later call gives the same end, and tries again a
  // write the history lost.
  RunEnd End();
  // The history's words when a write was lost; empty when everything was written.
  [[nodiscard]] const QString& WriteError() const { return write_error_; }

 private:
  friend class RunService;
  AccountRun(RunService& service, QString account)
      : service_(service), account_(std::move(account)), tally_(account_) {}
  // A task step: told to the tally and written to the history.
  void Step(const StepReport& report);

  RunService& service_;
  QString account_;
  std::shared_ptr<AccountRunLock> lock_;
  RunTally tally_;
  std::optional<RunWriter> writer_;
  bool refused_ = false;
  bool ended_ = false;
  RunEnd refusal_;
  std::optional<RunLockRefusal> lock_refusal_;
  RunEnd end_;
  QString write_error_;
};

class RunService {
 public:
  // history_path empty: no history. lock_folder empty: the run locks' usual folder. busy_timeout: how
  // long a history write waits for another writer before it is kept for later.
  RunService(QString history_path, FrontEnd front_end, QString lock_folder = {},
             std::chrono::milliseconds busy_timeout = HistoryOptions{}.busy_timeout);
  RunService(const RunService&) = delete;
  RunService& operator=(const RunService&) = delete;
  ~RunService();

  // Told after a run's end is written.
  std::function<void()> history_changed;
  // Told of what opening the history had to say (a file set aside, not opened).
  std::function<void(const HistoryOpening& said)> history_message;

  // Begins a run of account: takes its run lock (a run of the same account this service already
  // holds shares it: the window's actions inside a task run's pause) and its history row. A refused
  // run is already recorded, and its End gives the refusal.
  std::unique_ptr<AccountRun> Begin(const QString& account);

  // An account of a run that never reached it (the run's bound): recorded as not started.
  RunEnd NotStarted(const QString& account);

  // The member logged out: every run in progress goes on without cookies and ends interrupted.
  void LoggedOut();
  // Every run in progress ends interrupted, with why.
  void InterruptAll(RunReason reason, const QString& detail = {});

  // The history, opened at its first use; null when there is none.
  HistoryDb* History();

 private:
  friend class AccountRun;
  QString history_path_;
  FrontEnd front_end_;
  QString lock_folder_;
  std::chrono::milliseconds busy_timeout_;
  std::optional<HistoryDb> history_;
  bool history_tried_ = false;
  std::map<QString, std::weak_ptr<AccountRunLock>> locks_;  // by the name's ASCII lower case
  std::vector<AccountRun*> open_;
};

// The member at hand to answer a captcha an unattended run meets: qinglan-cli run at a terminal.
class CaptchaAnswerer {
 public:
  virtual ~CaptchaAnswerer() = default;
  // Shows the picture (the round-th of rounds for this login) and gives the answer typed, as code
  // page 936; nothing when none came.
  virtual std::optional<SecureBuffer> Answer(const Text& account, const Bytes& picture, int round,
                                             int rounds) = 0;
};

// Captcha pictures an answerer is shown for one login before the run gives up.
inline constexpr int kCaptchaRounds = 3;

// One account's unattended run: the kept session, or else the login with the remembered password,
// the points, the daily sign-in, the chosen tasks, the points again, the logout, in a session of
// its own.
struct UnattendedAccount {
  Text name;
  Text password;  // empty: none remembered, or none that can be opened
  bool password_unreadable = false;
  std::vector<TaskBox> boxes;
  // The account file whose kept sessions the run asks the site with first and leaves its session
  // in at its end; empty: none is used or kept (a password login every run).
  QString sessions_of = {};
  // Seals and opens the kept session, as it does the passwords; null: none is used or kept.
  KeyStore* keys = nullptr;
  // Who answers a captcha; null: a captcha needs the member later.
  CaptchaAnswerer* captcha = nullptr;
};

// What an unattended run tells as it goes, for the command line's lines; every part may stay empty.
struct UnattendedReport {
  // The kept session held: the site answered the points page as the member's.
  std::function<void(const PointsReading& points)> resumed;
  std::function<void(const LoginResult& login, const PointsReading* points)> login;
  std::function<void(const SignInResult& sign_in)> sign_in;
  std::function<void(int steps, int pause_seconds)> tasks_started;
  std::function<void(const StepReport& step)> step;
  std::function<void()> tasks_ended;
  std::function<void(const std::optional<long long>& before, const std::optional<long long>& after)> points;
};

struct UnattendedResult {
  RunEnd end;
  int tasks_claimed = 0;
  QString write_error;  // a history write that was lost
};

// With a bound: once it is reached, the account ends failed (RunReason::kRunBound; not started when
// nothing was sent yet) at the request or pause under way; a signal that stopped the bound ends it
// interrupted, with the signal's name.
UnattendedResult RunUnattended(RunService& service, const UnattendedAccount& account,
                               const Services& services, const UnattendedReport& report,
                               RunBound* bound = nullptr);

}  // namespace qinglan
