#include "app/window_runs.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "account/login.h"
#include "core/run_lock.h"
#include "tasks/catalogue.h"
#include "tasks/points.h"
#include "tasks/runner.h"
#include "text/codepage.h"

namespace qinglan {

namespace {

constexpr std::string_view kStatusPrefix = "辅助状态：";

QString ToQString(std::string_view text) {
  const std::u16string utf16 = AnsiToUtf16(text);
  return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

// A status text as the history keeps it: the site's words, without the window's prefix.
QString Said(const Text& status) {
  std::string_view text = status;
  if (text.starts_with(kStatusPrefix)) text.remove_prefix(kStatusPrefix.size());
  return ToQString(text);
}

std::optional<qint64> Points(const Controls& controls) {
  bool ok = false;
  const qint64 points = ToQString(controls.ReadText(Ctl::信息_积分)).toLongLong(&ok);
  return ok ? std::optional<qint64>(points) : std::nullopt;
}

// The status line's latest word, part 0 when the reply gave one; the controls keep no record, so
// the handlers' writes are watched.
class StatusWatch final : public Controls {
 public:
  explicit StatusWatch(Controls& inner) : inner_(inner) {}
  Text part0;
  Text part1;

  void SetText(Ctl c, const Text& t) override { inner_.SetText(c, t); }
  [[nodiscard]] Text ReadText(Ctl c) const override { return inner_.ReadText(c); }
  [[nodiscard]] bool IsTicked(Ctl c) const override { return inner_.IsTicked(c); }
  void SetTicked(Ctl c, bool t) override { inner_.SetTicked(c, t); }
  void SetEnabled(Ctl c, bool e) override { inner_.SetEnabled(c, e); }
  [[nodiscard]] bool IsShown(Ctl c) const override { return inner_.IsShown(c); }
  void SetShown(Ctl c, bool s) override { inner_.SetShown(c, s); }
  void SetPicture(Ctl c, const Bytes& b) override { inner_.SetPicture(c, b); }
  void SelectPage(Ctl c, int i) override { inner_.SelectPage(c, i); }
  void AddItem(Ctl c, const Text& t) override { inner_.AddItem(c, t); }
  void SelectItem(Ctl c, int i) override { inner_.SelectItem(c, i); }
  void SetStatusPart(int part, const Text& text) override {
    (part == 0 ? part0 : part1) = text;
    inner_.SetStatusPart(part, text);
  }
  void ShowMessage(const Text& t, const Text& title) override { inner_.ShowMessage(t, title); }
  using Controls::ShowMessage;

 private:
  Controls& inner_;
};

}  // namespace

QString WindowRuns::Account(const Controls& controls) const {
  return logged_in_ ? *logged_in_ : ToQString(controls.ReadText(Ctl::登陆_账号));
}

HistoryDb* WindowRuns::History() {
  if (!history_tried_ && !history_path_.isEmpty()) {
    history_tried_ = true;
    QString message;
    history_ = HistoryDb::Open(history_path_, &message);
    // A file set aside or not opened: said on stderr, and the window goes on.
    if (!message.isEmpty()) std::fprintf(stderr, "qinglan: %s\n", message.toUtf8().constData());
  }
  return history_ ? &*history_ : nullptr;
}

qint64 WindowRuns::Begin(const QString& account) {
  HistoryDb* history = History();
  return history != nullptr ? history->BeginRun(account, FrontEnd::kWindow) : 0;
}

void WindowRuns::End(qint64 run, const RunEnd& end) {
  if (!history_ || run == 0) return;
  history_->EndRun(run, end);
  if (history_changed) history_changed();
}

void WindowRuns::Login(Controls& controls, Session& session, const Services& services) {
  const QString account = ToQString(controls.ReadText(Ctl::登陆_账号));
  const qint64 run = Begin(account);
  StatusWatch watch(controls);
  const LoginOutcome outcome = qinglan::Login(watch, session, services);
  RunEnd end;
  switch (outcome) {
    case LoginOutcome::kNoReply:
      end.outcome = Outcome::kFailed;
      end.detail = Said(watch.part1);
      break;
    case LoginOutcome::kRefused:
      end.outcome = Outcome::kNeedsYou;
      end.detail = Said(watch.part1);
      break;
    case LoginOutcome::kCaptcha:
      end.outcome = Outcome::kNeedsYou;
      end.detail = Said(watch.part0);
      break;
    case LoginOutcome::kLoggedIn:
      logged_in_ = account;
      end.points_after = Points(controls);
      // With 自动_签到 ticked the login signed in too: its reply is the latest status word.
      if (controls.IsTicked(Ctl::自动_签到) && !watch.part0.ends_with("登陆成功")) {
        end.sign_in_reply = Said(watch.part0);
      }
      break;
  }
  End(run, end);
}

void WindowRuns::SignIn(Controls& controls, Session& session, const Services& services) {
  const qint64 run = Begin(Account(controls));
  StatusWatch watch(controls);
  qinglan::SignIn(watch, session, services);
  RunEnd end;
  end.sign_in_reply = Said(watch.part0.empty() ? watch.part1 : watch.part0);
  End(run, end);
}

void WindowRuns::RunAllTasks(Controls& controls, Session& session, const Services& services) {
  const QString account = Account(controls);
  QString held;
  RunLockFailure why{};
  std::optional<AccountRunLock> lock = AccountRunLock::TryLock(account, &held, &why);
  if (!lock && why == RunLockFailure::kHeld) {
    // Another run (a scheduled one) works for this account now: this one is not started.
    controls.SetStatusPart(1, "另一个青岚正在为这个账号做任务，请稍后再试");
    const qint64 skipped = Begin(account);
    End(skipped, RunEnd{Outcome::kSkipped, held});
    return;
  }
  if (HistoryDb* history = History()) {
    QStringList boxes;
    for (const TaskCatalogue* catalogue : {&NewMemberCatalogue(), &DailyCatalogue(), &SpecialCatalogue()}) {
      for (const TaskEntry& entry : catalogue->entries) {
        if (controls.IsTicked(entry.box)) {
          boxes.append(QString::fromStdU16String(std::u16string(ControlName(entry.box).substr(2))));
        }
      }
    }
    history->SaveTaskBoxes(account, boxes);
  }
  RunEnd end;
  end.points_before = Points(controls);
  run_ = Begin(account);
  const Services observed{services.settings, services.web, services.pauses, this};
  qinglan::RunAllTasks(controls, session, observed);
  End(std::exchange(run_, 0), end);
}

void WindowRuns::RunStarted(int steps, int pause_seconds) {
  if (progress_ != nullptr) progress_->RunStarted(steps, pause_seconds);
}

void WindowRuns::StepDone(const StepReport& report) {
  if (history_ && run_ != 0) {
    history_->AddStep(run_, ToQString(report.task),
                      ToQString(report.message.empty() ? report.result : report.message));
  }
  if (progress_ != nullptr) progress_->StepDone(report);
}

void WindowRuns::RunEnded() {
  if (progress_ != nullptr) progress_->RunEnded();
}

}  // namespace qinglan
