// qinglan-history-sample [--days N] ACCOUNT=POINTS[/TASKS]...: writes sample rows into the history
// file the program reads ($XDG_DATA_HOME/qinglan/history.sqlite): for each account one run a day over
// the N days before today (30 unless given), every time given explicitly, claiming up to TASKS tasks
// (1 to 8; 8 unless given), the points climbing to POINTS by yesterday's end. The rows are made up (marked as
// runs of qinglan-cli, replies in the practice site's words); they give the history dialog days to show
// without waiting for them.
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "history/history.h"

namespace {

struct Task {
  const char16_t* name;
  int points;
};
constexpr Task kTasks[] = {{u"浏览兴趣话题", 2}, {u"查看话题", 2},   {u"浏览小说", 2},
                           {u"群组签到", 2},     {u"逛盒币商城", 3}, {u"浏览热门话题", 2},
                           {u"使用聊天表情", 2}, {u"玩4399游戏", 2}};
constexpr int kTaskCount = static_cast<int>(std::size(kTasks));

// How many tasks a day's run claimed: the same made-up pattern every time the tool runs.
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

int Usage() {
  std::fprintf(stderr, "usage: qinglan-history-sample [--days N] ACCOUNT=POINTS[/TASKS]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList arguments = QCoreApplication::arguments().mid(1);
  int days = 30;
  if (arguments.size() >= 2 && arguments[0] == QStringLiteral("--days")) {
    bool number = false;
    days = arguments[1].toInt(&number);
    if (!number || days < 1 || days > 3650) return Usage();
    arguments = arguments.mid(2);
  }
  struct Account {
    QString name;
    qint64 points;
    int tasks;
  };
  std::vector<Account> accounts;
  for (const QString& argument : arguments) {
    const qsizetype equals = argument.lastIndexOf(u'=');
    if (equals <= 0) return Usage();
    const QStringList values = argument.mid(equals + 1).split(u'/');
    bool number = values.size() <= 2;
    const qint64 points = values[0].toLongLong(&number);
    int tasks = kTaskCount;
    if (number && values.size() == 2) tasks = values[1].toInt(&number);
    if (!number || tasks < 1 || tasks > kTaskCount) return Usage();
    accounts.push_back({argument.left(equals), points, tasks});
  }
  if (accounts.empty()) return Usage();

  QString message;
  std::optional<qinglan::HistoryDb> db = qinglan::HistoryDb::Open(qinglan::HistoryFilePath(), &message);
  if (!message.isEmpty()) std::fprintf(stderr, "%s\n", message.toUtf8().constData());
  if (!db) return 1;
  const QDate today = QDate::currentDate();
  for (int a = 0; a < static_cast<int>(accounts.size()); ++a) {
    const auto& [account, final_points, most] = accounts[static_cast<std::size_t>(a)];
    qint64 points = final_points;
    for (int d = 1; d <= days; ++d) {
      if (RanOn(d, a)) points -= GainOn(d, a, most);
    }
    for (int d = days; d >= 1; --d) {
      if (!RanOn(d, a)) continue;
      const QDateTime start(today.addDays(-d), QTime(8, 30 + a * 5));
      const qint64 run = db->BeginRun(account, qinglan::FrontEnd::kCli, start);
      QDateTime at = start;
      for (int t = 0; t < TasksOn(d, a, most); ++t) {
        at = at.addSecs(9);
        db->AddStep(run, QString::fromUtf16(kTasks[t].name), QStringLiteral(u"接受任务成功"), false, at);
        at = at.addSecs(12);
        db->AddStep(run, QString::fromUtf16(kTasks[t].name),
                    QStringLiteral(u"获得 %1 积分").arg(kTasks[t].points), true, at);
      }
      const qint64 after = points + GainOn(d, a, most);
      qinglan::RunEnd end{qinglan::Outcome::kDone, {},  points, after, QStringLiteral(u"获得 1 积分"),
                          at.addSecs(5),           true};
      if (!db->EndRun(run, end)) {
        std::fprintf(stderr, "%s\n", db->LastError().toUtf8().constData());
        return 1;
      }
      points = after;
    }
    std::printf("%s: %d days up to %lld points\n", account.toUtf8().constData(), days,
                static_cast<long long>(points));
  }
  return 0;
}
