// How a run ended, decided from what its requests came back with: one table for every front end.
#include "runs/run_tally.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace qinglan {
namespace {

StepReport Step(std::string_view task, StepKind kind) {
  StepReport report;
  report.task = task;
  report.kind = kind;
  return report;
}

const LoginResult kLoggedIn{LoginResult::Kind::kLoggedIn, {}};
const PointsReading kHundred{"100", 100};
const SignInResult kSignedIn{SignInKind::kSignedIn, {}};

TEST(RunTally, OutcomeTable) {
  const struct {
    const char* name;
    std::function<void(RunTally&)> events;
    Outcome outcome;
    RunReason reason;
    QString detail;
    std::string site_text;
  } cases[] = {
      {"every request answered while logged in",
       [](RunTally& t) {
         t.Login(kLoggedIn);
         t.Points(kHundred, true);
         t.SignIn(kSignedIn);
         t.Step(Step("a", StepKind::kClaimed));
       },
       Outcome::kDone,
       RunReason::kNone,
       {},
       {}},
      {"already signed in and already claimed are answers",
       [](RunTally& t) {
         t.Login(kLoggedIn);
         t.SignIn({SignInKind::kAlreadySignedIn, {}});
         t.Step(Step("a", StepKind::kAlreadyClaimed));
       },
       Outcome::kDone,
       RunReason::kNone,
       {},
       {}},
      {"the password refused, its reason in UTF-8 read as characters, kept as its bytes",
       [](RunTally& t) {
         t.Login({LoginResult::Kind::kRefused, "\xE5\xAF\x86\xE7\xA0\x81\xE9\x94\x99\xE8\xAF\xAF"});
       },
       Outcome::kNeedsYou, RunReason::kPasswordRefused, QStringLiteral(u"密码错误"),
       "\xE5\xAF\x86\xE7\xA0\x81\xE9\x94\x99\xE8\xAF\xAF"},
      {"a captcha asked",
       [](RunTally& t) {
         t.Login({LoginResult::Kind::kCaptcha, {}});
       },
       Outcome::kNeedsYou,
       RunReason::kCaptchaAsked,
       {},
       {}},
      {"no reply to the login",
       [](RunTally& t) {
         t.Login({LoginResult::Kind::kNoReply, {}});
       },
       Outcome::kFailed,
       RunReason::kLoginNoReply,
       {},
       {}},
      {"a login cut short by the bound is the bound's",
       [](RunTally& t) {
         t.Login({LoginResult::Kind::kNoReply, {}});
         t.Interrupt(RunReason::kRunBound);
       },
       Outcome::kFailed,
       RunReason::kRunBound,
       {},
       {}},
      {"silent after the login",
       [](RunTally& t) {
         t.Login(kLoggedIn);
         t.Points({}, true);
         t.Answered(false);
         t.SignIn({SignInKind::kNoReply, {}});
       },
       Outcome::kFailed,
       RunReason::kSiteSilent,
       {},
       {}},
      {"系统繁忙 on the sign-in: busy, not signed in",
       [](RunTally& t) {
         t.Login(kLoggedIn);
         t.SignIn({SignInKind::kBusy, {"系统繁忙，请稍后再试", {}}});
       },
       Outcome::kFailed, RunReason::kSiteBusy, QStringLiteral(u"系统繁忙，请稍后再试"),
       "系统繁忙，请稍后再试"},
      {"操作太频繁 on a step",
       [](RunTally& t) {
         t.Login(kLoggedIn);
         StepReport busy = Step("a", StepKind::kBusy);
         busy.message = "操作太频繁";
         t.Step(busy);
         t.Step(Step("b", StepKind::kClaimed));
       },
       Outcome::kFailed, RunReason::kSiteBusy, QStringLiteral(u"操作太频繁"), "操作太频繁"},
      {"请先登录 on the sign-in",
       [](RunTally& t) {
         t.Login(kLoggedIn);
         t.SignIn({SignInKind::kNotLoggedIn, {}});
       },
       Outcome::kFailed,
       RunReason::kNotLoggedIn,
       {},
       {}},
      {"logged out during the run",
       [](RunTally& t) {
         t.Step(Step("a", StepKind::kClaimed));
         t.LoggedOut();
         t.Step(Step("a", StepKind::kNotLoggedIn));
       },
       Outcome::kInterrupted,
       RunReason::kLoggedOut,
       {},
       {}},
      {"interrupted comes before what the site said, the first reason stands",
       [](RunTally& t) {
         t.Step(Step("a", StepKind::kNoReply));
         t.Interrupt(RunReason::kSignal, QStringLiteral(u"SIGTERM"));
         t.Interrupt(RunReason::kDropped);
       },
       Outcome::kInterrupted,
       RunReason::kSignal,
       QStringLiteral(u"SIGTERM"),
       {}},
      {"no password",
       [](RunTally& t) { t.NeedsYou(RunReason::kNoPassword); },
       Outcome::kNeedsYou,
       RunReason::kNoPassword,
       {},
       {}},
      {"a captcha round with no answer taken",
       [](RunTally& t) {
         t.Login({LoginResult::Kind::kCaptcha, {}});
         t.Login({LoginResult::Kind::kRefused, "验证码错误"});
         t.NeedsYou(RunReason::kCaptchaNotAnswered);
       },
       Outcome::kNeedsYou,
       RunReason::kCaptchaNotAnswered,
       {},
       {}},
      {"no captcha picture",
       [](RunTally& t) {
         t.Login({LoginResult::Kind::kCaptcha, {}});
         t.Fail(RunReason::kNoCaptchaPicture);
       },
       Outcome::kFailed,
       RunReason::kNoCaptchaPicture,
       {},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunTally tally(QStringLiteral(u"alice"));
    c.events(tally);
    const RunEnd end = tally.Decide();
    EXPECT_EQ(end.outcome, c.outcome);
    EXPECT_EQ(end.reason, c.reason);
    EXPECT_EQ(end.detail, c.detail);
    EXPECT_EQ(end.site_text, c.site_text);
    EXPECT_EQ(end.account, QStringLiteral(u"alice"));
  }
}

// Every reason in the one table: the outcome it ends a run as, and what that outcome means to every
// front end. A reason or outcome added without its row fails here.
TEST(RunTally, EveryReasonHasItsRow) {
  const struct {
    RunReason reason;
    Outcome outcome;
    int exit_code;
    bool problem;
    std::string_view word;   // history and JSON
    std::string_view shown;  // plain output
    std::string_view reason_word;
  } rows[] = {
      {RunReason::kNone, Outcome::kDone, 0, false, "done", "done", ""},
      {RunReason::kPasswordRefused, Outcome::kNeedsYou, 3, true, "needs_you", "needs you",
       "password_refused"},
      {RunReason::kCaptchaAsked, Outcome::kNeedsYou, 3, true, "needs_you", "needs you", "captcha_asked"},
      {RunReason::kCaptchaNotAnswered, Outcome::kNeedsYou, 3, true, "needs_you", "needs you",
       "captcha_not_answered"},
      {RunReason::kNoTerminal, Outcome::kNeedsYou, 3, true, "needs_you", "needs you", "no_terminal"},
      {RunReason::kNoPassword, Outcome::kNeedsYou, 3, true, "needs_you", "needs you", "no_password"},
      {RunReason::kPasswordUnreadable, Outcome::kNeedsYou, 3, true, "needs_you", "needs you",
       "password_unreadable"},
      {RunReason::kLoginNoReply, Outcome::kFailed, 1, true, "failed", "failed", "login_no_reply"},
      {RunReason::kLoginForeign, Outcome::kFailed, 1, true, "failed", "failed", "login_foreign"},
      {RunReason::kNoCaptchaPicture, Outcome::kFailed, 1, true, "failed", "failed", "no_captcha_picture"},
      {RunReason::kSiteSilent, Outcome::kFailed, 1, true, "failed", "failed", "site_silent"},
      {RunReason::kNotLoggedIn, Outcome::kFailed, 1, true, "failed", "failed", "not_logged_in"},
      {RunReason::kSiteBusy, Outcome::kFailed, 1, true, "failed", "failed", "site_busy"},
      {RunReason::kRunBound, Outcome::kFailed, 1, true, "failed", "failed", "run_bound"},
      {RunReason::kNotStarted, Outcome::kFailed, 1, true, "failed", "failed", "not_started"},
      {RunReason::kHistoryLost, Outcome::kFailed, 1, true, "failed", "failed", "history_lost"},
      {RunReason::kNoLock, Outcome::kFailed, 1, true, "failed", "failed", "no_lock"},
      {RunReason::kHeld, Outcome::kSkipped, 4, false, "skipped", "skipped", "held"},
      {RunReason::kLoggedOut, Outcome::kInterrupted, 1, true, "interrupted", "interrupted", "logged_out"},
      {RunReason::kWindowClosed, Outcome::kInterrupted, 1, true, "interrupted", "interrupted",
       "window_closed"},
      {RunReason::kSignal, Outcome::kInterrupted, 1, true, "interrupted", "interrupted", "signal"},
      {RunReason::kProcessGone, Outcome::kInterrupted, 1, true, "interrupted", "interrupted", "process_gone"},
      {RunReason::kDropped, Outcome::kInterrupted, 1, true, "interrupted", "interrupted", "dropped"},
  };
  ASSERT_EQ(std::size(rows), kReasons.size());
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.reason_word));
    EXPECT_EQ(OutcomeOf(row.reason), row.outcome);
    const OutcomeRow& outcome = RowOf(row.outcome);
    EXPECT_EQ(outcome.exit_code, row.exit_code);
    EXPECT_EQ(outcome.problem, row.problem);
    EXPECT_EQ(outcome.word, row.word);
    EXPECT_EQ(outcome.shown, row.shown);
    EXPECT_EQ(RowOf(row.reason).word, row.reason_word);
    // The stored words read back as what they were written from.
    EXPECT_EQ(OutcomeFromWord(row.word), row.outcome);
    if (!row.reason_word.empty()) {
      EXPECT_EQ(ReasonFromWord(row.reason_word), row.reason);
    }
  }
  EXPECT_EQ(ReasonFromWord("a newer version's word"), RunReason::kNone);
}

// A run's exit code is its worst account's: needs you over failed or interrupted over skipped over done.
TEST(RunTally, RunExitCodeIsTheWorstAccounts) {
  const struct {
    std::vector<Outcome> accounts;
    int exit_code;
  } cases[] = {
      {{}, kExitDone},
      {{Outcome::kDone, Outcome::kDone}, kExitDone},
      {{Outcome::kDone, Outcome::kSkipped}, kExitSkipped},
      {{Outcome::kSkipped, Outcome::kInterrupted}, kExitFailed},
      {{Outcome::kFailed, Outcome::kDone}, kExitFailed},
      {{Outcome::kFailed, Outcome::kNeedsYou, Outcome::kSkipped}, kExitNeedsYou},
  };
  for (const auto& c : cases) EXPECT_EQ(ExitCodeOf(c.accounts), c.exit_code) << c.accounts.size();
}

// The command a "needs you" names, as a person can type it and the terminal shows it safely.
TEST(RunTally, NeedsYouNamesTheCommandThatAnswersIt) {
  const struct {
    QString account;
    QString command;
  } cases[] = {
      {QStringLiteral(u"alice"), QStringLiteral(u"qinglan-cli login alice")},
      {QStringLiteral(u"bob.smith@mail_1+x"), QStringLiteral(u"qinglan-cli login bob.smith@mail_1+x")},
      {QStringLiteral(u"张三"), QStringLiteral(u"qinglan-cli login 张三")},
      {QStringLiteral(u"张三&x y"), QStringLiteral(u"qinglan-cli login '张三&x y'")},
      {QStringLiteral(u"it's"), QStringLiteral(u"qinglan-cli login 'it'\\''s'")},
      {QStringLiteral(u"eve\x1b[2J\r"), QStringLiteral(u"qinglan-cli login 'eve\\x1b[2J\\x0d'")},
      {QStringLiteral(u"-x"), QStringLiteral(u"qinglan-cli login -- -x")},
      {QString(), QStringLiteral(u"qinglan-cli login NAME")},
  };
  for (const auto& c : cases) EXPECT_EQ(LoginCommand(c.account), c.command) << c.account.toStdString();
}

// Facts, not guesses: points only when read, signed in only when the reply says so, tasks only when
// claimed, and an unattended run told to stop after three unanswered requests in a row.
TEST(RunTally, FactsAreWhatTheRepliesSaid) {
  RunTally tally;
  tally.Login(kLoggedIn);
  tally.Points({"请先登录后再查看积分", std::nullopt}, true);
  tally.SignIn({SignInKind::kOtherReply, {"活动已结束", {}}});
  tally.Step(Step("a", StepKind::kAccepted));
  tally.Step(Step("a", StepKind::kClaimed));
  tally.Step(Step("b", StepKind::kAlreadyClaimed));
  tally.Step(Step("c", StepKind::kClaimed));
  EXPECT_FALSE(tally.SiteIsSilent());
  RunEnd end = tally.Decide();
  EXPECT_EQ(end.points_before, std::nullopt);
  EXPECT_EQ(end.points_after, std::nullopt);
  EXPECT_FALSE(end.signed_in);
  EXPECT_EQ(end.sign_in_reply, QStringLiteral(u"活动已结束"));
  EXPECT_EQ(tally.TasksClaimed(), 2);

  for (int i = 0; i < kUnansweredToStop; ++i) {
    EXPECT_FALSE(tally.SiteIsSilent()) << i;
    tally.Step(Step("d", StepKind::kNoReply));
  }
  EXPECT_TRUE(tally.SiteIsSilent());
  tally.Step(Step("d", StepKind::kOtherReply));
  EXPECT_FALSE(tally.SiteIsSilent());
}

TEST(RunTally, SiteTextIsReadAsUtf8OnlyWhenItIsUtf8) {
  EXPECT_EQ(SiteText("\xE5\xAF\x86\xE7\xA0\x81"), QStringLiteral(u"密码"));  // UTF-8
  EXPECT_EQ(SiteText("密码"), QStringLiteral(u"密码"));                      // code page 936
  EXPECT_EQ(SiteText("plain"), QStringLiteral(u"plain"));
}

}  // namespace
}  // namespace qinglan
