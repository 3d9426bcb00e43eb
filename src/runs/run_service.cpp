#include "runs/run_service.h"

#include <algorithm>
#include <utility>

#include "account/login.h"
#include "account/session_store.h"
#include "core/stop_signals.h"
#include "tasks/points.h"
#include "text/codepage.h"

namespace qinglan {

AccountRun::~AccountRun() {
  if (!ended_) {
    tally_.Interrupt(RunReason::kDropped);
    End();
  }
  auto& open = service_.open_;
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

void AccountRun::Step(const StepReport& report) {
  tally_.Step(report);
  if (!writer_) return;
  writer_->Step(FromCodePage(report.task), SiteText(report.message.empty() ? report.result : report.message),
                report.kind == StepKind::kClaimed);
}

LoginResult AccountRun::LogIn(Session& session, const Services& services, const LoginForm& form) {
  LoginResult result = SendLogin(session, services, form);
  tally_.Login(result);
  return result;
}

std::optional<PointsReading> AccountRun::Resume(Session& session, const Services& services) {
  PointsReading reading = RefreshPoints(session, services);
  if (!reading.points) return std::nullopt;
  tally_.Login(LoginResult{LoginResult::Kind::kLoggedIn, {}});
  tally_.Points(reading, true);
  return reading;
}

Bytes AccountRun::CaptchaPicture(Session& session, const Services& services) {
  Bytes picture = FetchCaptchaPicture(session, services);
  tally_.Answered(!picture.empty());
  return picture;
}

PointsReading AccountRun::Points(Session& session, const Services& services, bool before) {
  PointsReading reading = RefreshPoints(session, services);
  tally_.Points(reading, before);
  return reading;
}

bool AccountRun::VisitAfterLogin(Session& session, const Services& services) {
  const bool answered = qinglan::VisitAfterLogin(session, services);
  tally_.Answered(answered);
  return answered;
}

SignInResult AccountRun::SignIn(Session& session, const Services& services) {
  SignInResult result = qinglan::SignIn(session, services);
  tally_.SignIn(result);
  return result;
}

bool AccountRun::RunTasks(TaskRunHooks& hooks, Session& session, const Services& services) {
  // The front end's hooks, with each step recorded before they hear of it.
  class Recorded final : public TaskRunHooks {
   public:
    Recorded(AccountRun& run, TaskRunHooks& hooks) : run_(run), hooks_(hooks) {}
    [[nodiscard]] bool IsTicked(TaskBox box) const override { return hooks_.IsTicked(box); }
    void RunStarted(int steps, int pause_seconds) override { hooks_.RunStarted(steps, pause_seconds); }
    void StepDone(const StepReport& report, bool shown) override {
      run_.Step(report);
      hooks_.StepDone(report, shown);
    }
    void TaskEnded(const TaskEntry& entry) override { hooks_.TaskEnded(entry); }
    void CatalogueEnded(const TaskCatalogue& catalogue) override { hooks_.CatalogueEnded(catalogue); }
    [[nodiscard]] bool Stop() const override { return hooks_.Stop(); }

   private:
    AccountRun& run_;
    TaskRunHooks& hooks_;
  } recorded(*this, hooks);
  return qinglan::RunTasks(recorded, session, services);
}

RunEnd AccountRun::End() {
  if (ended_) {
    // A write the history lost is tried again: the writer keeps all it could not write.
    if (!refused_ && writer_ && !write_error_.isEmpty()) {
      const RunWritten written = writer_->End(end_);
      write_error_ = written.written ? QString() : written.error;
      if (written.written && service_.history_changed) service_.history_changed();
    }
    return refused_ ? refusal_ : end_;
  }
  ended_ = true;
  if (refused_) return refusal_;
  const RunEnd end = end_ = tally_.Decide();
  if (writer_) {
    // A write the file refused while the run went on is tried again here, with the end.
    const RunWritten written = writer_->End(end);
    if (!written.written) write_error_ = written.error;
    if (service_.history_changed) service_.history_changed();
  }
  lock_.reset();
  return end;
}

namespace {

// A refusal's data as the history's detail column has always held it, so that rows written now read
// as the older ones do in every reader and export: the holder "program, pid N[ on HOST]"; for a lock
// that could not be made, its case and path in that column's fixed English form.
QString StoredDetail(const RunLockRefusal& refusal) {
  switch (refusal.failure) {
    case RunLockFailure::kHeld: {
      if (!refusal.holder) return {};
      const RunLockHolder& holder = *refusal.holder;
      QString who = holder.program.isEmpty() ? QString() : holder.program + QStringLiteral(u", ");
      who += QStringLiteral(u"pid ") + QString::number(holder.pid);
      if (!holder.host.isEmpty()) who += QStringLiteral(u" on ") + holder.host;
      return who;
    }
    case RunLockFailure::kNoFolder:
      return QStringLiteral(u"cannot make the run-lock folder ") + refusal.path;
    case RunLockFailure::kPermission:
      return QStringLiteral(u"cannot take the run lock ") + refusal.path +
             QStringLiteral(u": permission denied");
    case RunLockFailure::kUnknown:
      return QStringLiteral(u"cannot take the run lock ") + refusal.path + QStringLiteral(u": unknown error");
  }
  return {};
}

}  // namespace

RunService::RunService(QString history_path, FrontEnd front_end, QString lock_folder,
                       std::chrono::milliseconds busy_timeout)
    : history_path_(std::move(history_path)),
      front_end_(front_end),
      lock_folder_(lock_folder.isEmpty() ? RunLockFolder() : std::move(lock_folder)),
      busy_timeout_(busy_timeout) {}

RunService::~RunService() = default;

HistoryDb* RunService::History() {
  if (!history_tried_ && !history_path_.isEmpty()) {
    history_tried_ = true;
    HistoryOpening said;
    HistoryOptions options;
    options.busy_timeout = busy_timeout_;
    // A row left running by a run that no longer holds its lock is closed; one this service holds is live.
    options.run_lock_free = [folder = lock_folder_](const QString& account) {
      return AccountRunLock::TryLockIn(folder, account).has_value();
    };
    history_ = HistoryDb::Open(history_path_, &said, options);
    if (said.Said() && history_message) history_message(said);
  }
  return history_ ? &*history_ : nullptr;
}

std::unique_ptr<AccountRun> RunService::Begin(const QString& account) {
  std::unique_ptr<AccountRun> run(new AccountRun(*this, account));
  open_.push_back(run.get());
  const QString key = FoldedAccountName(account);
  std::shared_ptr<AccountRunLock> lock = locks_[key].lock();
  if (!lock) {
    RunLockRefusal why;
    std::optional<AccountRunLock> taken = AccountRunLock::TryLockIn(lock_folder_, account, &why);
    if (!taken) {
      run->refused_ = true;
      run->lock_refusal_ = why;
      run->refusal_.reason = why.failure == RunLockFailure::kHeld ? RunReason::kHeld : RunReason::kNoLock;
      run->refusal_.outcome = OutcomeOf(run->refusal_.reason);
      run->refusal_.detail = StoredDetail(why);
      run->refusal_.account = account;
      if (HistoryDb* history = History()) {
        RunWriter writer(history, account, front_end_);
        const RunWritten written = writer.End(run->refusal_);
        if (!written.written) run->write_error_ = written.error;
        if (history_changed) history_changed();
      }
      run->ended_ = true;
      return run;
    }
    lock = std::make_shared<AccountRunLock>(std::move(*taken));
    locks_[key] = lock;
  }
  run->lock_ = std::move(lock);
  if (HistoryDb* history = History()) run->writer_.emplace(history, account, front_end_);
  return run;
}

RunEnd RunService::NotStarted(const QString& account) {
  const std::unique_ptr<AccountRun> run = Begin(account);
  run->Interrupt(RunReason::kNotStarted);
  return run->End();
}

void RunService::LoggedOut() {
  for (AccountRun* run : open_) run->tally_.LoggedOut();
}

void RunService::InterruptAll(RunReason reason, const QString& detail) {
  for (AccountRun* run : open_) run->tally_.Interrupt(reason, detail);
}

namespace {

// The account's kept session, when the site still answers it as the member's: the points page is
// the cheap question. Nothing, with the session left empty, when none is kept or the site answers
// as to a visitor; a session the site no longer knows is forgotten.
std::optional<PointsReading> ResumeKeptSession(AccountRun& run, Session& session, const Services& services,
                                               const UnattendedAccount& account) {
  if (account.sessions_of.isEmpty() || account.keys == nullptr) return std::nullopt;
  session.cookies = KeptSession(account.name, *account.keys, account.sessions_of);
  if (session.cookies.empty()) return std::nullopt;
  if (std::optional<PointsReading> reading = run.Resume(session, services)) return reading;
  AccountRun::LogOut(session);
  ForgetKeptSession(account.name, account.sessions_of);
  return std::nullopt;
}

// The login with the remembered password; a captcha the site asks for is answered by the account's
// answerer when it has one, a picture a round. A refused password forgets the kept session.
LoginResult PasswordLogin(AccountRun& run, Session& session, const Services& services,
                          const UnattendedAccount& account) {
  LoginResult login = run.LogIn(session, services, LoginForm{account.name, account.password, false, {}});
  bool captcha_sent = false;
  for (int round = 1; account.captcha != nullptr && round <= kCaptchaRounds; ++round) {
    // After a captcha login, a refusal about the code (验证码错误) asks for another picture.
    const bool wrong_code = captcha_sent && login.kind == LoginResult::Kind::kRefused &&
                            SiteText(login.reason).contains(QStringLiteral(u"验证码"));
    if (login.kind != LoginResult::Kind::kCaptcha && !wrong_code) break;
    const Bytes picture = run.CaptchaPicture(session, services);
    if (picture.empty()) break;
    const std::optional<SecureBuffer> answer =
        account.captcha->Answer(account.name, picture, round, kCaptchaRounds);
    if (!answer) break;
    login = run.LogIn(session, services, LoginForm{account.name, account.password, true, answer->view()});
    captcha_sent = true;
  }
  if (login.kind == LoginResult::Kind::kRefused && !account.sessions_of.isEmpty())
    ForgetKeptSession(account.name, account.sessions_of);
  return login;
}

// At the run's end: the session as the run left it is kept for the next run, unless the site
// stopped knowing it on the way.
void KeepUnattendedSession(const AccountRun& run, const Session& session, const UnattendedAccount& account) {
  if (account.sessions_of.isEmpty() || account.keys == nullptr) return;
  if (run.LoggedIn() && !run.SawAVisitor()) {
    KeepSession(account.name, session.cookies, *account.keys, account.sessions_of);
  } else {
    ForgetKeptSession(account.name, account.sessions_of);
  }
}

}  // namespace

UnattendedResult RunUnattended(RunService& service, const UnattendedAccount& account,
                               const Services& services, const UnattendedReport& report, RunBound* bound) {
  UnattendedResult result;
  std::unique_ptr<AccountRun> run = service.Begin(FromCodePage(account.name));
  // The bound ends the request under way; from then on nothing more is asked of the site.
  struct Watching {
    RunBound* bound;
    ~Watching() {
      if (bound != nullptr) bound->Watch(nullptr);
    }
  } watching{bound};
  if (bound != nullptr) bound->Watch(&services.web);
  const auto finish = [&] {
    result.end = run->End();
    result.tasks_claimed = run->TasksClaimed();
    result.write_error = run->WriteError();
    return result;
  };
  if (run->Refused()) return finish();
  const auto bound_reached = [&](RunReason reason = RunReason::kRunBound) {
    if (bound == nullptr || !bound->Reached()) return false;
    if (const int signal_number = bound->Signal(); signal_number != 0) {
      run->Interrupt(RunReason::kSignal, SignalName(signal_number));
    } else {
      run->Interrupt(reason);
    }
    return true;
  };
  // The bound may be spent before anything is sent (waiting on a history another program writes).
  if (bound_reached(RunReason::kNotStarted)) return finish();

  // A session of its own: nothing of another account's, and only this account's kept session.
  Session session;
  const std::optional<PointsReading> resumed = ResumeKeptSession(*run, session, services, account);
  if (resumed) {
    if (report.resumed) report.resumed(*resumed);
  } else {
    if (account.password.empty()) {
      run->NeedsYou(account.password_unreadable ? RunReason::kPasswordUnreadable : RunReason::kNoPassword);
      return finish();
    }
    const LoginResult login = PasswordLogin(*run, session, services, account);
    // A login the bound cut short ends as the bound; a refusal or a captcha stays what it was.
    const bool cut =
        (login.kind == LoginResult::Kind::kLoggedIn || login.kind == LoginResult::Kind::kNoReply) &&
        bound_reached();
    if (login.kind != LoginResult::Kind::kLoggedIn || cut) {
      if (report.login) report.login(login, nullptr);
      KeepUnattendedSession(*run, session, account);
      AccountRun::LogOut(session);
      return finish();
    }
    const PointsReading before = run->Points(session, services, true);
    if (report.login) report.login(login, &before);
    run->VisitAfterLogin(session, services);
  }

  if (!run->SiteIsSilent() && !bound_reached()) {
    const SignInResult sign_in = run->SignIn(session, services);
    if (report.sign_in) report.sign_in(sign_in);
  }

  // A site that says to come back later is asked nothing more today.
  if (!account.boxes.empty() && !run->SiteIsSilent() && !run->SiteIsBusy() && !bound_reached()) {
    class Hooks final : public TaskRunHooks {
     public:
      Hooks(const AccountRun& r, const UnattendedAccount& a, const UnattendedReport& rep,
            std::function<bool()> bound_reached)
          : run_(r), account_(a), report_(rep), bound_reached_(std::move(bound_reached)) {}
      [[nodiscard]] bool IsTicked(TaskBox box) const override {
        return std::find(account_.boxes.begin(), account_.boxes.end(), box) != account_.boxes.end();
      }
      void RunStarted(int steps, int pause_seconds) override {
        if (report_.tasks_started) report_.tasks_started(steps, pause_seconds);
      }
      void StepDone(const StepReport& report, bool) override {
        if (report_.step) report_.step(report);
      }
      // An unattended run spends no pauses on a site that stopped answering or said to come back
      // later, nor past its bound.
      [[nodiscard]] bool Stop() const override {
        return run_.SiteIsSilent() || run_.SiteIsBusy() || bound_reached_();
      }

     private:
      const AccountRun& run_;
      const UnattendedAccount& account_;
      const UnattendedReport& report_;
      std::function<bool()> bound_reached_;
    } hooks(*run, account, report, bound_reached);
    run->RunTasks(hooks, session, services);
    if (report.tasks_ended) report.tasks_ended();
  }

  if (!run->SiteIsSilent() && !bound_reached()) run->Points(session, services, false);
  KeepUnattendedSession(*run, session, account);
  AccountRun::LogOut(session);
  const RunEnd end = run->Decided();
  if (report.points) report.points(end.points_before, end.points_after);
  return finish();
}

}  // namespace qinglan
