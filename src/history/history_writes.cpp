// Writing runs, their steps and ends, notices and the task boxes of a one-click run.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <utility>

#include "history/history.h"
#include "history/history_sql.h"

namespace qinglan {

using namespace history_sql;

qint64 HistoryDb::BeginRun(const QString& account, FrontEnd front_end, const QDateTime& start) {
  QSqlQuery query(Connection(connection_));
  const std::optional<qint64> run = InsertRun(query, account, front_end, ToMs(start));
  if (!run) {
    Failed(query.lastError());
    return 0;
  }
  return *run;
}

bool HistoryDb::AddStep(qint64 run, const QString& task, const QString& reply, bool claimed,
                        const QDateTime& time) {
  if (run <= 0) return false;
  QSqlQuery query(Connection(connection_));
  if (!InsertStep(query, run, task, reply, claimed, ToMs(time))) {
    Failed(query.lastError());
    return false;
  }
  return true;
}

bool HistoryDb::AddStep(qint64 run, const QString& task, const QString& reply, const QDateTime& time) {
  return AddStep(run, task, reply, /*claimed=*/false, time);
}

bool HistoryDb::EndRun(qint64 run, const RunEnd& end) {
  if (run <= 0) return false;
  QSqlQuery query(Connection(connection_));
  if (!UpdateEnd(query, run, end, ToMs(end.end), &error_)) {
    Failed(query.lastError());
    return false;
  }
  query.finish();
  Checkpoint();
  return true;
}

bool HistoryDb::AddNotice(const NoticeRecord& notice) {
  QSqlQuery query(Connection(connection_));
  query.prepare(QStringLiteral(u"INSERT INTO notices (time_ms, channel, sent, detail) VALUES (?, ?, ?, ?)"));
  query.addBindValue(ToMs(notice.time));
  query.addBindValue(NonNull(notice.channel));
  query.addBindValue(notice.sent ? 1 : 0);
  query.addBindValue(NonNull(notice.detail));
  if (!query.exec()) {
    Failed(query.lastError());
    return false;
  }
  return true;
}

bool HistoryDb::AddRuns(const std::vector<RecordedRun>& runs) {
  QSqlQuery query(Connection(connection_));
  if (!query.exec(QStringLiteral(u"BEGIN IMMEDIATE"))) {
    Failed(query.lastError());
    return false;
  }
  const auto failed = [&]() {
    Failed(query.lastError());
    query.exec(QStringLiteral(u"ROLLBACK"));
    return false;
  };
  for (const auto& [run, steps] : runs) {
    const std::optional<qint64> id = InsertRun(query, run.account, run.front_end, ToMs(run.start));
    if (!id) return failed();
    for (const StepRecord& step : steps) {
      if (!InsertStep(query, *id, step.task, step.reply, step.claimed, ToMs(step.time))) return failed();
    }
    const RunEnd end = EndOf(run);
    if (!UpdateEnd(query, *id, end, ToMs(run.end), &error_)) return failed();
  }
  if (!query.exec(QStringLiteral(u"COMMIT"))) return failed();
  query.finish();
  Checkpoint();
  return true;
}

bool HistoryDb::SaveTaskBoxes(const QString& account, const QStringList& boxes, const QDateTime& time) {
  QSqlQuery query(Connection(connection_));
  query.prepare(
      QStringLiteral(u"INSERT OR REPLACE INTO task_boxes (account, boxes, time_ms) VALUES (?, ?, ?)"));
  query.addBindValue(account);
  query.addBindValue(NonNull(boxes.join(u',')));
  query.addBindValue(ToMs(time));
  if (!query.exec()) {
    error_ = query.lastError().text();
    return false;
  }
  return true;
}

}  // namespace qinglan
