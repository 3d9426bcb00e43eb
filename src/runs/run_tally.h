// How a run ended, decided once for every front end from what its requests came back with.
#pragma once

#include <QString>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "account/login.h"
#include "core/qt_text.h"
#include "history/history.h"
#include "tasks/points.h"
#include "tasks/runner.h"

namespace qinglan {

// Site text as a person reads it: the characters of UTF-8 when the bytes are UTF-8 holding more
// than ASCII (the login service writes UTF-8), else code page 936, as the site's pages are.
QString SiteText(std::string_view bytes);

// The command that answers a run that needs a person, as a person types it: "qinglan-cli login
// alice". The name is shown safely: a control character as \xHH, and a name a shell would split or
// read otherwise in single quotes, after "--" when it starts with "-". An empty name reads "NAME".
QString LoginCommand(QStringView account);

// An unattended run stops an account after this many unanswered requests in a row.
inline constexpr int kUnansweredToStop = 3;

class RunTally {
 public:
  // account: whose run it is, for the command a "needs you" names.
  explicit RunTally(QString account = {}) : account_(std::move(account)) {}

  void Login(const LoginResult& result);
  // Any request of the run that is not told otherwise: answered or not.
  void Answered(bool answered);
  void Points(const PointsReading& reading, bool before);
  // Points known from an earlier reading (the window's latest), no request of this run.
  void PointsKnown(std::optional<long long> points, bool before) {
    (before ? points_before_ : points_after_) = points;
  }
  void SignIn(const SignInResult& result);
  void Step(const StepReport& report);
  // The member logged out while the run went on without cookies.
  void LoggedOut() { logged_out_ = true; }
  // The run ended before its end: its window closed, its process was stopped, its bound was reached
  // (the reason's own outcome). detail: what goes with the reason (a signal's name). The first stands.
  void Interrupt(RunReason reason, QString detail = {});
  // A person must act before the run can go on (no usable password, for instance).
  void NeedsYou(RunReason reason);
  // A step of the run failed in a way no reply tells (no captcha picture came back).
  void Fail(RunReason reason);

  // The site stopped answering: an unattended run spends no more pauses on it.
  [[nodiscard]] bool SiteIsSilent() const { return unanswered_in_a_row_ >= kUnansweredToStop; }
  [[nodiscard]] bool LoggedIn() const { return login_ && login_->kind == LoginResult::Kind::kLoggedIn; }
  // The site answered a request of the run as to a visitor: the session no longer holds.
  [[nodiscard]] bool SawAVisitor() const { return not_logged_in_; }
  // The site said to come back later (its busy or "too frequent" reply).
  [[nodiscard]] bool SiteIsBusy() const { return busy_.has_value(); }
  [[nodiscard]] int TasksClaimed() const { return static_cast<int>(claimed_.size()); }

  // The outcome, its reason with what goes with it, and the facts.
  [[nodiscard]] RunEnd Decide() const;

 private:
  QString account_;
  std::optional<LoginResult> login_;
  std::optional<RunReason> interrupted_;
  QString interrupted_detail_;
  std::optional<RunReason> needs_you_;
  std::optional<RunReason> failed_;
  std::optional<Text> busy_;  // the site's "come back later", as it said it
  bool logged_out_ = false;
  int unanswered_in_a_row_ = 0;
  int longest_unanswered_ = 0;
  int unanswered_ = 0;
  bool not_logged_in_ = false;  // the site answered as to a visitor
  std::optional<long long> points_before_;
  std::optional<long long> points_after_;
  bool signed_in_ = false;
  QString sign_in_reply_;
  std::set<std::string_view> claimed_;
};

}  // namespace qinglan
