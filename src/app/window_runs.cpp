#include "app/window_runs.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "account/key_store.h"
#include "account/login.h"
#include "account/session_store.h"
#include "app/key_notice_text.h"
#include "cli/history_words.h"
#include "core/qt_text.h"
#include "core/stop_signals.h"
#include "tasks/catalogue.h"
#include "tasks/points.h"
#include "text/codepage.h"

namespace qinglan {

namespace {

void EnableLoginInputs(Controls& controls) {
  controls.SetEnabled(Ctl::登陆, true);
  controls.SetEnabled(Ctl::登陆_账号, true);
  controls.SetEnabled(Ctl::登陆_密码, true);
}

// The one-click run as the window shows it: each box read as the run reaches it, each shown reply on
// the status line, each task's and catalogue's closing words.
class WindowTaskRun final : public TaskRunHooks {
 public:
  WindowTaskRun(Controls& controls, RunObserver* progress, const WindowRuns& window)
      : controls_(controls), progress_(progress), window_(window) {}

  [[nodiscard]] bool IsTicked(TaskBox box) const override { return controls_.IsTicked(BoxControl(box)); }
  void RunStarted(int steps, int pause_seconds) override {
    if (progress_ != nullptr) progress_->RunStarted(steps, pause_seconds);
  }
  void StepDone(const StepReport& report, bool shown) override {
    if (shown) ShowReply(controls_, ShownReply{report.message, report.result});
    if (progress_ != nullptr) progress_->StepDone(report);
  }
  void TaskEnded(const TaskEntry& entry) override { SetStatus(controls_, entry.final_message); }
  void CatalogueEnded(const TaskCatalogue& catalogue) override {
    SetStatus(controls_, catalogue.closing_message);
  }
  [[nodiscard]] bool Stop() const override { return window_.Closing(); }

 private:
  Controls& controls_;
  RunObserver* progress_;
  const WindowRuns& window_;
};

}  // namespace

void ShowReply(Controls& controls, const ShownReply& shown) {
  if (!shown.message.empty()) controls.SetStatusPart(0, "辅助状态：" + shown.message);
  controls.SetStatusPart(1, shown.result);
}

WindowRuns::WindowRuns(QString history_path, RunObserver* progress, QString account_file,
                       KeyStoreOptions keys)
    : service_(std::move(history_path), FrontEnd::kWindow),
      progress_(progress),
      account_file_(std::move(account_file)),
      keys_(std::move(keys)) {
  service_.history_changed = [this] {
    if (history_changed) history_changed();
  };
  // A file set aside or not opened: said on stderr, and the window goes on.
  service_.history_message = [](const HistoryOpening& said) {
    std::fprintf(stderr, "qinglan: %s\n", HistoryOpeningWords(said).toUtf8().constData());
  };
}

QString WindowRuns::Account(const Controls& controls) const {
  return logged_in_ ? *logged_in_ : FromCodePage(controls.ReadText(Ctl::登陆_账号));
}

bool WindowRuns::Started(Controls& controls, const AccountRun& run) {
  if (!run.Refused()) return true;
  // Another run (a scheduled one) works for this account now, or none can be made safe: not started.
  controls.SetStatusPart(1, run.Refusal().outcome == Outcome::kSkipped
                                ? Text("另一个青岚正在为这个账号做任务，请稍后再试")
                                : Text("无法为这个账号加运行锁，没有开始"));
  return false;
}

void WindowRuns::ShowPoints(Controls& controls, Session& session, const Services& services, AccountRun& run) {
  const PointsReading reading = run.Points(session, services, false);
  controls.SetText(Ctl::信息_积分, reading.cell.empty() ? Text("0") : reading.cell);
  points_ = reading.points;
}

void WindowRuns::ShowSignIn(Controls& controls, Session& session, const Services& services, AccountRun& run) {
  const SignInResult result = run.SignIn(session, services);
  ShowReply(controls, result.shown);
}

void WindowRuns::Login(Controls& controls, Session& session, const Services& services) {
  const Text account = controls.ReadText(Ctl::登陆_账号);
  std::unique_ptr<AccountRun> run = service_.Begin(FromCodePage(account));
  if (!Started(controls, *run)) return;
  ShowLogin(controls, session, services, account, *run);
  run->End();
}

void WindowRuns::ShowLogin(Controls& controls, Session& session, const Services& services,
                           const Text& account, AccountRun& run) {
  controls.SetEnabled(Ctl::登陆, false);
  const Text password = controls.ReadText(Ctl::登陆_密码);
  const bool captcha = controls.IsShown(Ctl::图片框1);
  const Text answer = captcha ? controls.ReadText(Ctl::验证码) : Text();
  const LoginResult result = run.LogIn(session, services, LoginForm{account, password, captcha, answer});
  switch (result.kind) {
    case LoginResult::Kind::kNoReply:
    case LoginResult::Kind::kForeign:
      // No reply at all (no connection, time-out): a failure, not a login.
      controls.SetStatusPart(0, "辅助状态：登陆失败，请重新登陆。");
      controls.SetStatusPart(1, "网站没有回应,请检查网络");
      EnableLoginInputs(controls);
      return;
    case LoginResult::Kind::kRefused:
      ForgetKeptSession(account, account_file_);
      controls.SetStatusPart(0, "辅助状态：登陆失败，请重新登陆。");
      controls.SetStatusPart(1, result.reason);
      EnableLoginInputs(controls);
      return;
    case LoginResult::Kind::kCaptcha:
      controls.SetStatusPart(0, "辅助状态：登陆失败,请输入验证码");
      controls.SetStatusPart(1, "出现验证码");
      EnableLoginInputs(controls);
      ShowCaptcha(controls, run.CaptchaPicture(session, services));
      return;
    case LoginResult::Kind::kLoggedIn:
      break;
  }

  logged_in_ = FromCodePage(account);
  controls.SetStatusPart(0, "辅助状态：登陆成功");
  // Where the password key lives, once, when it is not in the keyring; a save that had something to
  // say about itself says that first, and the notice waits.
  const bool saved = SaveAccount(controls, keys_, account_file_);
  // With its password remembered, the account's session is kept for the next unattended run.
  const bool keep_session = saved && controls.IsTicked(Ctl::记住密码);
  if (saved) {
    for (const KeyNotice& notice : keys_.TakeNotices())
      controls.SetStatusPart(1, KeyNoticeStatusLine(notice));
  }
  controls.SetEnabled(Ctl::退出, true);
  const MemberNames names = LoggedInMember(session);
  controls.SetText(Ctl::信息_账号, names.account);
  controls.SetText(Ctl::信息_名称, names.nickname);
  ShowPoints(controls, session, services, run);
  run.VisitAfterLogin(session, services);
  controls.SetEnabled(Ctl::验证码, false);
  controls.SetText(Ctl::验证码, "免验证码");
  controls.SetShown(Ctl::图片框1, false);
  if (controls.IsTicked(Ctl::自动_签到)) ShowSignIn(controls, session, services, run);
  // The session as the login left it: the next unattended run needs no login while the site knows it.
  if (keep_session) {
    KeepSession(account, session.cookies, keys_, account_file_);
  } else {
    ForgetKeptSession(account, account_file_);
  }
}

void WindowRuns::FetchCaptcha(Controls& controls, Session& session, const Services& services) {
  // A new picture asked for by a press on it: no run of its own, the login that follows is one.
  ShowCaptcha(controls, FetchCaptchaPicture(session, services));
}

void WindowRuns::ShowCaptcha(Controls& controls, const Bytes& picture) {
  controls.SetPicture(Ctl::图片框1, picture);
  controls.SetText(Ctl::验证码, "");
  controls.SetEnabled(Ctl::验证码, true);
  controls.SetShown(Ctl::图片框1, true);
}

void WindowRuns::Logout(Controls& controls, Session& session) {
  controls.SetEnabled(Ctl::退出, false);
  controls.SetEnabled(Ctl::登陆, true);
  AccountRun::LogOut(session);
  service_.LoggedOut();
  logged_in_.reset();
  SetStatus(controls, "已经退出当前账号,请重新登陆。");
}

void WindowRuns::SignIn(Controls& controls, Session& session, const Services& services) {
  std::unique_ptr<AccountRun> run = service_.Begin(Account(controls));
  if (!Started(controls, *run)) return;
  ShowSignIn(controls, session, services, *run);
  run->End();
}

void WindowRuns::RefreshPoints(Controls& controls, Session& session, const Services& services) {
  // Logged in, the reading is recorded as a run of its own, so that today's points are the latest
  // read; the request and what the window shows are the same either way.
  std::unique_ptr<AccountRun> run;
  if (logged_in_) {
    run = service_.Begin(*logged_in_);
    if (run->Refused()) run.reset();
  }
  const PointsReading reading =
      run ? run->Points(session, services, false) : qinglan::RefreshPoints(session, services);
  controls.SetText(Ctl::信息_积分, reading.cell.empty() ? Text("0") : reading.cell);
  points_ = reading.points;
  if (run) run->End();
}

void WindowRuns::RunAllTasks(Controls& controls, Session& session, const Services& services) {
  const QString account = Account(controls);
  std::unique_ptr<AccountRun> run = service_.Begin(account);
  if (!Started(controls, *run)) return;
  if (HistoryDb* history = service_.History()) {
    QStringList boxes;
    for (const TaskCatalogue* catalogue : {&NewMemberCatalogue(), &DailyCatalogue(), &SpecialCatalogue()}) {
      for (const TaskEntry& entry : catalogue->entries) {
        if (controls.IsTicked(BoxControl(entry.box)))
          boxes.append(QString::fromLatin1(TaskBoxName(entry.box)));
      }
    }
    history->SaveTaskBoxes(account, boxes);
  }
  run->PointsKnown(points_, true);
  controls.SetEnabled(Ctl::任务完成, false);
  WindowTaskRun hooks(controls, progress_, *this);
  if (!run->RunTasks(hooks, session, services)) {
    // The window closed during the run: nothing more is sent, and the run is recorded so.
    run->Interrupt(RunReason::kWindowClosed);
    run->End();
    if (progress_ != nullptr) progress_->RunEnded();
    return;
  }
  controls.SetEnabled(Ctl::任务完成, true);
  SetStatus(controls, "积分任务已经完成！");
  if (progress_ != nullptr) progress_->RunEnded();
  run->End();
}

void WindowRuns::Stopped(int signal_number) {
  closing_ = true;
  service_.InterruptAll(RunReason::kSignal, SignalName(signal_number));
}

void WindowRuns::Close() {
  closing_ = true;
  service_.InterruptAll(RunReason::kWindowClosed);
}

}  // namespace qinglan
