#include "sample.h"

#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <iterator>
#include <utility>

namespace qinglan::sample {
namespace {

struct Task {
  const char16_t* name;
  int points;
};
constexpr Task kTasks[] = {{u"浏览兴趣话题", 2}, {u"查看话题", 2},   {u"浏览小说", 2},
                           {u"群组签到", 2},     {u"逛盒币商城", 3}, {u"浏览热门话题", 2},
                           {u"使用聊天表情", 2}, {u"玩4399游戏", 2}};
static_assert(std::size(kTasks) == kMostTasks);

// How many tasks a day's run claimed: the same made-up pattern every time.
int TasksOn(int day, int account, int most) {
  if ((day * 7 + account * 3) % 5 == 0) return most / 2;
  return std::max(most - (day + account) % 3, 0);
}
bool RanOn(int day, int account) {
  return (day + 2 * account) % 9 != 4;  // now and then a day without a run
}
int GainOn(int day, int account, int most) {
  int gain = 1;  // the sign-in
  for (int t = 0; t < TasksOn(day, account, most); ++t) gain += kTasks[t].points;
  return gain;
}

}  // namespace

bool WriteSample(HistoryDb& history, const std::vector<SampleAccount>& accounts, int days, const QDate& today,
                 QString* error) {
  for (int a = 0; a < static_cast<int>(accounts.size()); ++a) {
    const SampleAccount& account = accounts[static_cast<std::size_t>(a)];
    const int most = std::clamp(account.tasks, 1, kMostTasks);
    qint64 points = account.points;
    for (int d = 1; d <= days; ++d) {
      if (RanOn(d, a)) points -= GainOn(d, a, most);
    }
    std::vector<RecordedRun> runs;
    for (int d = days; d >= 1; --d) {
      if (!RanOn(d, a)) continue;
      // Five minutes apart, from 08:30.
      const QDateTime start(today.addDays(-d), QTime(8, 30).addSecs(300 * (a % 180)));
      RecordedRun recorded;
      RunRecord& run = recorded.run;
      run.account = account.name;
      run.front_end = FrontEnd::kCli;
      run.start = start;
      QDateTime at = start;
      for (int t = 0; t < TasksOn(d, a, most); ++t) {
        const QString task = QString::fromUtf16(kTasks[t].name);
        at = at.addSecs(9);
        recorded.steps.push_back({0, task, QStringLiteral(u"接受任务成功"), at, false});
        at = at.addSecs(12);
        recorded.steps.push_back({0, task, QStringLiteral(u"获得 %1 积分").arg(kTasks[t].points), at, true});
      }
      const qint64 after = points + GainOn(d, a, most);
      run.end = at.addSecs(5);
      run.outcome = Outcome::kDone;
      run.points_before = points;
      run.points_after = after;
      run.sign_in_reply = QStringLiteral(u"获得 1 积分");
      run.signed_in = true;
      runs.push_back(std::move(recorded));
      points = after;
    }
    if (!history.AddRuns(runs)) {
      if (error != nullptr) *error = history.LastError();
      return false;
    }
  }
  return true;
}

}  // namespace qinglan::sample
