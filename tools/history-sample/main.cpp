// qinglan-history-sample [--days N] ACCOUNT=POINTS[/TASKS]...: writes sample rows (sample.h) into the
// history file the program reads ($XDG_DATA_HOME/qinglan/history.sqlite): for each account one run a
// day over the N days before today (30 unless given), claiming up to TASKS tasks (1 to 8; 8 unless
// given), the points climbing to POINTS by yesterday's end. They give the history dialog days to
// show without waiting for them.
#include <QCoreApplication>
#include <QDate>
#include <QStringList>
#include <cstdio>
#include <optional>
#include <vector>

#include "cli/history_words.h"
#include "history/history.h"
#include "sample.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: qinglan-history-sample [--days N] ACCOUNT=POINTS[/TASKS]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using qinglan::sample::SampleAccount;
  QCoreApplication app(argc, argv);
  QStringList arguments = QCoreApplication::arguments().mid(1);
  int days = 30;
  if (arguments.size() >= 2 && arguments[0] == QStringLiteral("--days")) {
    bool number = false;
    days = arguments[1].toInt(&number);
    if (!number || days < 1 || days > 3650) return Usage();
    arguments = arguments.mid(2);
  }
  std::vector<SampleAccount> accounts;
  for (const QString& argument : arguments) {
    const qsizetype equals = argument.lastIndexOf(u'=');
    if (equals <= 0) return Usage();
    const QStringList values = argument.mid(equals + 1).split(u'/');
    bool number = values.size() <= 2;
    const qint64 points = values[0].toLongLong(&number);
    int tasks = qinglan::sample::kMostTasks;
    if (number && values.size() == 2) tasks = values[1].toInt(&number);
    if (!number || tasks < 1 || tasks > qinglan::sample::kMostTasks) return Usage();
    accounts.push_back({argument.left(equals), points, tasks});
  }
  if (accounts.empty()) return Usage();

  qinglan::HistoryOpening said;
  std::optional<qinglan::HistoryDb> db = qinglan::HistoryDb::Open(qinglan::HistoryFilePath(), &said);
  if (said.Said()) std::fprintf(stderr, "%s\n", qinglan::HistoryOpeningWords(said).toUtf8().constData());
  if (!db) return 1;
  QString message;
  if (!qinglan::sample::WriteSample(*db, accounts, days, QDate::currentDate(), &message)) {
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return 1;
  }
  for (const SampleAccount& account : accounts) {
    std::printf("%s: %d days up to %lld points\n", account.name.toUtf8().constData(), days,
                static_cast<long long>(account.points));
  }
  return 0;
}
