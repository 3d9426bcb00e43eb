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
    QString detail;
  } cases[] = {
      {"every request answered while logged in",
       [](RunTally& t) {
         t.Login(kLoggedIn);
         t.Points(kHundred, true);
         t.SignIn(kSignedIn);
         t.Step(Step("a", StepKind::kClaimed));
       },
       Outcome::kDone,
       {}},
      {"already signed in and already claimed are answers",
       [](RunTally& t) {
         t.Login(kLoggedIn);
         t.SignIn({SignInKind::kAlreadySignedIn, {}});
         t.Step(Step("a", StepKind::kAlreadyClaimed));
       },
       Outcome::kDone,
       {}},
      {"the password refused, its reason in UTF-8 read as characters",
       [](RunTally& t) {
         t.Login({LoginResult::Kind::kRefused, "\xE5\xAF\x86\xE7\xA0\x81\xE9\x94\x99\xE8\xAF\xAF"});
       },
       Outcome::kNeedsYou,
       QStringLiteral(u"the site refused the password (密码错误): run `qinglan-cli login alice`")},
      {"a captcha asked",
       [](RunTally& t) {
         t.Login({LoginResult::Kind::kCaptcha, {}});
       },
       Outcome::kNeedsYou, QStringLiteral(u"the site asks for a captcha: run `qinglan-cli login alice`")},
      {"no reply to the login",
       [](RunTally& t) {
         t.Login({LoginResult::Kind::kNoReply, {}});
       },
       Outcome::kFailed, QStringLiteral(u"the login service did not answer")},
      {"silent after the login",
       [](RunTally& t) {
         t.Login(kLoggedIn);
         t.Points({}, true);
         t.Answered(false);
         t.SignIn({SignInKind::kNoReply, {}});
       },
       Outcome::kFailed, QStringLiteral(u"the site did not answer 3 requests in a row")},
      {"two silences, the longest counts",
       [](RunTally& t) {
         t.Login(kLoggedIn);
         t.Step(Step("a", StepKind::kNoReply));
         t.Step(Step("a", StepKind::kClaimed));
         t.Step(Step("b", StepKind::kNoReply));
         t.Step(Step("b", StepKind::kNoReply));
       },
       Outcome::kFailed, QStringLiteral(u"the site did not answer 2 requests in a row (3 requests in all)")},
      {"请先登录 on the sign-in",
       [](RunTally& t) {
         t.Login(kLoggedIn);
         t.SignIn({SignInKind::kNotLoggedIn, {}});
       },
       Outcome::kFailed, QStringLiteral(u"the site answered as to someone not logged in")},
      {"logged out during the run",
       [](RunTally& t) {
         t.Step(Step("a", StepKind::kClaimed));
         t.LoggedOut();
         t.Step(Step("a", StepKind::kNotLoggedIn));
       },
       Outcome::kInterrupted, QStringLiteral(u"logged out during the run")},
      {"interrupted comes before what the site said",
       [](RunTally& t) {
         t.Step(Step("a", StepKind::kNoReply));
         t.Interrupt(QStringLiteral(u"the window was closed during the run"));
       },
       Outcome::kInterrupted, QStringLiteral(u"the window was closed during the run")},
      {"no password", [](RunTally& t) { t.NeedsYou(QStringLiteral(u"no remembered password")); },
       Outcome::kNeedsYou, QStringLiteral(u"no remembered password")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunTally tally(QStringLiteral(u"alice"));
    c.events(tally);
    const RunEnd end = tally.Decide();
    EXPECT_EQ(end.outcome, c.outcome);
    EXPECT_EQ(end.detail, c.detail);
  }
}

// The command a "needs you" names, as a person can type it and the terminal shows it safely.
TEST(RunTally, NeedsYouNamesTheCommandThatAnswersIt) {
  const struct {
    QString account;
    QString command;
  } cases[] = {
      {QStringLiteral(u"alice"), QStringLiteral(u"`qinglan-cli login alice`")},
      {QStringLiteral(u"bob.smith@mail_1+x"), QStringLiteral(u"`qinglan-cli login bob.smith@mail_1+x`")},
      {QStringLiteral(u"张三"), QStringLiteral(u"`qinglan-cli login 张三`")},
      {QStringLiteral(u"张三&x y"), QStringLiteral(u"`qinglan-cli login '张三&x y'`")},
      {QStringLiteral(u"it's"), QStringLiteral(u"`qinglan-cli login 'it'\\''s'`")},
      {QStringLiteral(u"eve\x1b[2J\r"), QStringLiteral(u"`qinglan-cli login 'eve\\x1b[2J\\x0d'`")},
      {QStringLiteral(u"-x"), QStringLiteral(u"`qinglan-cli login -- -x`")},
      {QString(), QStringLiteral(u"`qinglan-cli login NAME`")},
  };
  for (const auto& c : cases) EXPECT_EQ(LoginCommand(c.account), c.command) << c.account.toStdString();

  RunTally tally(QStringLiteral(u"张三&x"));
  tally.Login({LoginResult::Kind::kCaptcha, {}});
  EXPECT_EQ(tally.Decide().detail,
            QStringLiteral(u"the site asks for a captcha: run `qinglan-cli login '张三&x'`"));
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
