// What a run writes and what the queries make of it, on a real file in a temporary folder.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimeZone>
#include <optional>
#include <string>
#include <vector>

#include "history/history.h"

namespace qinglan {
namespace {

std::string Str(const QString& text) {
  return text.toStdString();
}

// A local time; the tests run in UTC+8, so local midnight is 16:00 UTC of the day before.
QDateTime At(const QDate& day, int hour, int minute) {
  return QDateTime(day, QTime(hour, minute), Qt::LocalTime);
}

class HistoryStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_EQ(At(kDay, 0, 0).offsetFromUtc(), 8 * 3600) << "TZ=Asia/Shanghai is not in effect";
    HistoryOpening said;
    history_ = HistoryDb::Open(dir_.filePath(QStringLiteral(u"history.sqlite")), &said);
    ASSERT_TRUE(history_.has_value()) << Str(said.error);
    EXPECT_TRUE(!said.Said()) << Str(said.error);
  }

  struct Planned {
    QString account{};
    QDateTime start{};
    Outcome outcome = Outcome::kDone;
    std::optional<qint64> before{};
    std::optional<qint64> after{};
    QString sign_in_reply{};
    std::vector<QString> tasks{};  // one step each that claimed its reward, a minute apart
    QString detail{};
    int minutes = 5;
    bool signed_in = false;
    std::vector<QString> unclaimed{};  // then one step each that claimed nothing
  };

  qint64 Write(const Planned& planned) {
    const qint64 run = history_->BeginRun(planned.account, FrontEnd::kCli, planned.start);
    EXPECT_GT(run, 0) << Str(history_->LastError());
    int minute = 0;
    for (const QString& task : planned.tasks) {
      EXPECT_TRUE(history_->AddStep(run, task, QStringLiteral(u"领取成功"), true,
                                    planned.start.addSecs(60 * ++minute)));
    }
    for (const QString& task : planned.unclaimed) {
      EXPECT_TRUE(history_->AddStep(run, task, QStringLiteral(u"接受任务成功"), false,
                                    planned.start.addSecs(60 * ++minute)));
    }
    if (planned.outcome != Outcome::kRunning) {
      RunEnd end{planned.outcome,  planned.detail,        planned.before,
                 planned.after,    planned.sign_in_reply, planned.start.addSecs(60 * planned.minutes),
                 planned.signed_in};
      EXPECT_TRUE(history_->EndRun(run, end)) << Str(history_->LastError());
    }
    return run;
  }

  static inline const QDate kDay{2024, 3, 10};
  QTemporaryDir dir_;
  std::optional<HistoryDb> history_;
};

TEST_F(HistoryStore, ARunAndItsStepsReadBackAsWritten) {
  const QDateTime start = At(kDay, 8, 30).addMSecs(123);
  const qint64 run = history_->BeginRun(QStringLiteral(u"青岚 qinglan"), FrontEnd::kWindow, start);
  ASSERT_GT(run, 0);
  // Texts the site may send: Chinese, outside the basic plane, quotes, a zero character.
  const QString replies[] = {QStringLiteral(u"接受任务成功"), QStringLiteral(u"完成 🎉 '\"; DROP TABLE runs"),
                             QStringView(u"a\0b", 3).toString()};
  const QString tasks[] = {QStringLiteral(u"浏览兴趣话题"), QStringLiteral(u"浏览兴趣话题"),
                           QStringLiteral(u"群组签到")};
  const bool claimed[] = {false, true, true};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(history_->AddStep(run, tasks[i], replies[i], claimed[i], start.addSecs(10 * (i + 1))));
  }

  std::vector<RunRecord> runs = history_->Runs(std::nullopt, {});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].outcome, Outcome::kRunning) << "a run not yet ended reads as running";
  EXPECT_FALSE(runs[0].end.isValid());

  const RunEnd end{Outcome::kNeedsYou,
                   QStringLiteral(u"需要验证码：请打开窗口登录一次"),
                   100,
                   -3,
                   QStringLiteral(u"今天已经签到过了"),
                   At(kDay, 8, 34),
                   true};
  ASSERT_TRUE(history_->EndRun(run, end));

  runs = history_->Runs(std::nullopt, {});
  ASSERT_EQ(runs.size(), 1u);
  const RunRecord& got = runs[0];
  EXPECT_EQ(got.id, run);
  EXPECT_EQ(got.account, QStringLiteral(u"青岚 qinglan"));
  EXPECT_EQ(got.front_end, FrontEnd::kWindow);
  EXPECT_EQ(got.start, start);
  EXPECT_EQ(got.start.timeSpec(), Qt::UTC);
  EXPECT_EQ(got.end, end.end);
  EXPECT_EQ(got.outcome, Outcome::kNeedsYou);
  EXPECT_EQ(got.detail, end.detail);
  EXPECT_EQ(got.points_before, std::optional<qint64>(100));
  EXPECT_EQ(got.points_after, std::optional<qint64>(-3));
  EXPECT_EQ(got.sign_in_reply, QStringLiteral(u"今天已经签到过了"));
  EXPECT_TRUE(got.signed_in);

  const std::vector<StepRecord> steps = history_->Steps(run);
  ASSERT_EQ(steps.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(steps[i].run, run);
    EXPECT_EQ(steps[i].task, tasks[i]);
    EXPECT_EQ(steps[i].reply, replies[i]) << i;
    EXPECT_EQ(steps[i].time, start.addSecs(10 * (i + 1)));
    EXPECT_EQ(steps[i].claimed, claimed[i]) << i;
  }
  EXPECT_TRUE(history_->Steps(run + 1).empty());
}

TEST_F(HistoryStore, EveryOutcomeAndFrontEndKeepsItsMeaningAndUnknownPointsStayUnknown) {
  const Outcome outcomes[] = {Outcome::kDone, Outcome::kFailed, Outcome::kNeedsYou, Outcome::kSkipped,
                              Outcome::kInterrupted};
  for (const Outcome outcome : outcomes) {
    const qint64 run = history_->BeginRun(OutcomeName(outcome), FrontEnd::kCli, At(kDay, 9, 0));
    ASSERT_TRUE(history_->EndRun(run, RunEnd{outcome, {}, std::nullopt, std::nullopt, {}, {}}));
    const std::vector<RunRecord> runs = history_->Runs(OutcomeName(outcome), {});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].outcome, outcome) << Str(OutcomeName(outcome));
    EXPECT_EQ(runs[0].front_end, FrontEnd::kCli);
    EXPECT_EQ(runs[0].points_before, std::nullopt);
    EXPECT_EQ(runs[0].points_after, std::nullopt);
    EXPECT_TRUE(runs[0].end.isValid()) << "an end without a time is stamped now";
    EXPECT_FALSE(runs[0].signed_in);
  }
  EXPECT_EQ(OutcomeName(Outcome::kNeedsYou), QStringLiteral(u"needs_you"));
  EXPECT_EQ(OutcomeName(Outcome::kInterrupted), QStringLiteral(u"interrupted"));
  EXPECT_EQ(FrontEndName(FrontEnd::kWindow), QStringLiteral(u"window"));
}

TEST_F(HistoryStore, WritesForARunThatIsNotThereFailAndWriteNothing) {
  EXPECT_FALSE(history_->AddStep(0, QStringLiteral(u"t"), QStringLiteral(u"r")));
  EXPECT_FALSE(history_->AddStep(42, QStringLiteral(u"t"), QStringLiteral(u"r")));
  EXPECT_FALSE(history_->EndRun(42, RunEnd{}));
  EXPECT_FALSE(history_->LastError().isEmpty());
  EXPECT_TRUE(history_->Runs(std::nullopt, {}).empty());
}

TEST_F(HistoryStore, RunsSinceATimeNewestFirstOfOneAccountOrAll) {
  const qint64 old_a = Write({QStringLiteral(u"alice"), At(kDay.addDays(-2), 9, 0)});
  const qint64 a = Write({QStringLiteral(u"alice"), At(kDay, 9, 0)});
  const qint64 b = Write({QStringLiteral(u"bob"), At(kDay, 10, 0)});
  const qint64 later_a = Write({QStringLiteral(u"Alice"), At(kDay, 11, 0)});
  const auto ids = [](const std::vector<RunRecord>& runs) {
    std::vector<qint64> got;
    for (const RunRecord& run : runs) got.push_back(run.id);
    return got;
  };
  EXPECT_EQ(ids(history_->Runs(std::nullopt, {})), (std::vector<qint64>{later_a, b, a, old_a}));
  EXPECT_EQ(ids(history_->Runs(std::nullopt, At(kDay, 9, 0))), (std::vector<qint64>{later_a, b, a}))
      << "since is inclusive";
  EXPECT_EQ(ids(history_->Runs(QStringLiteral(u"ALICE"), At(kDay, 0, 0))), (std::vector<qint64>{later_a, a}))
      << "account names match without ASCII case, as in the saved-account file";
  EXPECT_TRUE(history_->Runs(QStringLiteral(u"carol"), {}).empty());
}

TEST_F(HistoryStore, TodaySummarisesEachAccountsLocalDay) {
  const QDate yesterday = kDay.addDays(-1);
  // alice: late yesterday (the same UTC day as early today), twice today; one task accepted and
  // never claimed.
  Write({QStringLiteral(u"alice"),
         At(yesterday, 23, 30),
         Outcome::kDone,
         100,
         105,
         QStringLiteral(u"签到成功 昨天"),
         {QStringLiteral(u"昨天的任务")},
         {},
         5,
         true});
  Write({QStringLiteral(u"alice"),
         At(kDay, 0, 10),
         Outcome::kDone,
         105,
         108,
         QStringLiteral(u"签到成功"),
         {QStringLiteral(u"浏览兴趣话题"), QStringLiteral(u"浏览兴趣话题"), QStringLiteral(u"群组签到")},
         {},
         5,
         true,
         {QStringLiteral(u"查看话题")}});
  Write({QStringLiteral(u"alice"),
         At(kDay, 20, 0),
         Outcome::kDone,
         108,
         110,
         QString(),
         {QStringLiteral(u"浏览主页")}});
  // bob: points known only from yesterday; today a captcha stopped him, then a run was skipped.
  Write({QStringLiteral(u"bob"),
         At(yesterday, 9, 0),
         Outcome::kDone,
         50,
         51,
         QStringLiteral(u"签到成功"),
         {},
         {},
         5,
         true});
  Write({QStringLiteral(u"bob"),
         At(kDay, 9, 0),
         Outcome::kNeedsYou,
         std::nullopt,
         std::nullopt,
         QString(),
         {},
         QStringLiteral(u"需要验证码")});
  Write({QStringLiteral(u"bob"), At(kDay, 9, 30), Outcome::kSkipped});
  // carol: failed today, its sign-in refused, after an earlier run whose points refresh failed
  // at the start.
  Write({QStringLiteral(u"carol"), At(kDay, 7, 0), Outcome::kDone, std::nullopt, 20});
  Write({QStringLiteral(u"carol"),
         At(kDay, 8, 0),
         Outcome::kFailed,
         20,
         std::nullopt,
         QStringLiteral(u"签到失败，请稍后再试"),
         {},
         QStringLiteral(u"网络错误")});
  // erin: every run today skipped: another run had the account, and that one is what ran.
  Write({QStringLiteral(u"erin"), At(kDay, 6, 0), Outcome::kSkipped});
  // frank: a name typed once, its login refused two days ago.
  Write({QStringLiteral(u"frank"),
         At(kDay.addDays(-2), 9, 0),
         Outcome::kNeedsYou,
         std::nullopt,
         std::nullopt,
         QString(),
         {},
         QStringLiteral(u"密码错误")});
  // dave: only tomorrow, so not yet there.
  Write({QStringLiteral(u"dave"), At(kDay.addDays(1), 0, 5), Outcome::kDone, 1, 2});

  const auto names = [](const std::vector<AccountDay>& days) {
    QStringList got;
    for (const AccountDay& d : days) got << d.account;
    return got.join(u' ').toStdString();
  };
  const std::vector<AccountDay> today = history_->Today(kDay).value();
  ASSERT_EQ(names(today), "alice bob carol");

  const AccountDay& alice = today[0];
  EXPECT_TRUE(alice.signed_in);
  EXPECT_EQ(alice.sign_in_reply, QStringLiteral(u"签到成功"));
  EXPECT_EQ(alice.tasks_claimed, 3) << "yesterday's task is not today's, an accepted one is no claim";
  EXPECT_EQ(alice.points, std::optional<qint64>(110));
  EXPECT_EQ(alice.gain, std::optional<qint64>(5));
  EXPECT_FALSE(alice.needs_attention);
  EXPECT_EQ(alice.last_outcome, Outcome::kDone);

  const AccountDay& bob = today[1];
  EXPECT_FALSE(bob.signed_in);
  EXPECT_EQ(bob.tasks_claimed, 0);
  EXPECT_EQ(bob.points, std::optional<qint64>(51)) << "the latest points known, from yesterday";
  EXPECT_EQ(bob.gain, std::nullopt);
  EXPECT_TRUE(bob.needs_attention) << "a skipped run says nothing about the account";
  EXPECT_EQ(bob.last_outcome, Outcome::kNeedsYou);
  EXPECT_EQ(bob.last_detail, QStringLiteral(u"需要验证码"));

  const AccountDay& carol = today[2];
  EXPECT_FALSE(carol.signed_in) << "a sign-in reply is not a sign-in";
  EXPECT_EQ(carol.sign_in_reply, QStringLiteral(u"签到失败，请稍后再试"));
  EXPECT_EQ(carol.points, std::optional<qint64>(20));
  EXPECT_EQ(carol.gain, std::optional<qint64>(0)) << "measured from the first points before of the day";
  EXPECT_FALSE(carol.needs_attention);
  EXPECT_EQ(carol.last_outcome, Outcome::kFailed);
  EXPECT_EQ(carol.last_detail, QStringLiteral(u"网络错误"));

  // Saved accounts first, in the order given and with the spelling given, ran today or not.
  const std::vector<AccountDay> saved =
      history_
          ->Today(kDay, {QStringLiteral(u"Carol"), QStringLiteral(u"zed"), QStringLiteral(u"erin"),
                         QStringLiteral(u"frank"), QStringLiteral(u"alice")})
          .value();
  ASSERT_EQ(names(saved), "Carol zed erin frank alice bob");
  EXPECT_EQ(saved[0].last_detail, QStringLiteral(u"网络错误"));
  EXPECT_EQ(saved[0].points, std::optional<qint64>(20));
  const AccountDay& zed = saved[1];
  EXPECT_FALSE(zed.signed_in);
  EXPECT_EQ(zed.tasks_claimed, 0);
  EXPECT_EQ(zed.points, std::nullopt);
  EXPECT_EQ(zed.gain, std::nullopt);
  EXPECT_EQ(zed.last_outcome, std::nullopt) << "never ran";
  EXPECT_FALSE(zed.needs_attention);
  EXPECT_EQ(saved[2].last_outcome, Outcome::kSkipped);
  EXPECT_FALSE(saved[2].needs_attention);
  EXPECT_EQ(saved[2].points, std::nullopt);
  EXPECT_TRUE(saved[3].needs_attention) << "the latest run, even of an earlier day";
  EXPECT_EQ(saved[4].tasks_claimed, 3);

  // Yesterday alone: alice's late run is yesterday's, and its sign-in too.
  const std::vector<AccountDay> before = history_->Today(yesterday).value();
  ASSERT_EQ(names(before), "alice bob");
  EXPECT_TRUE(before[0].signed_in);
  EXPECT_EQ(before[0].sign_in_reply, QStringLiteral(u"签到成功 昨天"));
  EXPECT_EQ(before[0].tasks_claimed, 1);
  EXPECT_EQ(before[0].points, std::optional<qint64>(105));
  EXPECT_EQ(before[0].gain, std::optional<qint64>(5));
}

TEST_F(HistoryStore, PointsSeriesCarriesTheLastKnownPointsThroughEachLocalDay) {
  const auto day = [](int offset) { return kDay.addDays(offset); };
  Write({QStringLiteral(u"alice"), At(day(-6), 12, 0), Outcome::kDone, 10, 11});
  Write({QStringLiteral(u"alice"), At(day(-3), 0, 5), Outcome::kDone, 11, 15});
  Write({QStringLiteral(u"alice"), At(day(-1), 8, 0), Outcome::kDone, 15, 16});
  Write({QStringLiteral(u"alice"), At(day(-1), 21, 0), Outcome::kFailed, 17, std::nullopt});
  // Starts before midnight, ends after it: its points after are the next day's.
  Write({QStringLiteral(u"alice"), At(day(-1), 23, 58), Outcome::kDone, 17, 20, QString(), {}, QString(), 4});
  Write({QStringLiteral(u"bob"), At(day(-2), 9, 0), Outcome::kDone, std::nullopt, 7});
  Write({QStringLiteral(u"bob"), At(day(1), 9, 0), Outcome::kDone, 7, 9});  // after the last day
  // Runs without points, and points only after the last day: no line to draw.
  Write({QStringLiteral(u"carol"), At(day(-1), 9, 0), Outcome::kNeedsYou, std::nullopt, std::nullopt});
  Write({QStringLiteral(u"dave"), At(day(1), 9, 0), Outcome::kDone, 1, 2});

  const std::vector<QString> accounts = history_->AccountsWithPoints(kDay);
  EXPECT_EQ(accounts, (std::vector<QString>{QStringLiteral(u"alice"), QStringLiteral(u"bob")}));
  const std::vector<AccountPoints> series = history_->PointsSeries(accounts, kDay, 5);
  ASSERT_EQ(series.size(), 2u);
  EXPECT_EQ(series[0].account, QStringLiteral(u"alice"));
  const std::vector<std::pair<QDate, qint64>> alice_expected = {
      {day(-4), 11}, {day(-3), 15}, {day(-2), 15}, {day(-1), 17}, {day(0), 20}};
  ASSERT_EQ(series[0].days.size(), alice_expected.size());
  for (std::size_t i = 0; i < alice_expected.size(); ++i) {
    EXPECT_EQ(series[0].days[i].day, alice_expected[i].first) << i;
    EXPECT_EQ(series[0].days[i].points, alice_expected[i].second) << i;
  }
  EXPECT_EQ(series[1].account, QStringLiteral(u"bob"));
  ASSERT_EQ(series[1].days.size(), 3u) << "no days before the first points known";
  EXPECT_EQ(series[1].days.front().day, day(-2));
  EXPECT_EQ(series[1].days.back().points, 7);

  // One account, named as asked, its name matched without ASCII case.
  const std::vector<AccountPoints> one = history_->PointsSeries({QStringLiteral(u"BOB")}, kDay, 1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].account, QStringLiteral(u"BOB"));
  ASSERT_EQ(one[0].days.size(), 1u);
  EXPECT_EQ(one[0].days[0].day, kDay);
  EXPECT_EQ(one[0].days[0].points, 7);
  EXPECT_TRUE(history_->PointsSeries(accounts, kDay, 0).empty());
  EXPECT_TRUE(history_->PointsSeries({QStringLiteral(u"carol"), QStringLiteral(u"dave")}, kDay, 30).empty());
}

}  // namespace
}  // namespace qinglan
