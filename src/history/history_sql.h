// The history file's rows as the history's parts read and write them: one connection per object,
// times as UTC epoch milliseconds, the runs' columns and their reading, and the statements that write
// a run, its steps and its end. For src/history alone.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

#include "history/history.h"

namespace qinglan::history_sql {

inline Outcome OutcomeFromName(const QString& name) {
  return OutcomeFromWord(name.toStdString()).value_or(Outcome::kRunning);
}

inline RunReason ReasonFromName(const QString& name) {
  return ReasonFromWord(name.toStdString());
}

inline QSqlDatabase Connection(const QString& name) {
  return QSqlDatabase::database(name, /*open=*/false);
}

inline qint64 ToMs(const QDateTime& time) {
  return (time.isValid() ? time : QDateTime::currentDateTimeUtc()).toMSecsSinceEpoch();
}

inline QDateTime FromMs(const QVariant& ms) {
  if (ms.isNull()) return {};
  return QDateTime::fromMSecsSinceEpoch(ms.toLongLong(), Qt::UTC);
}

inline std::optional<qint64> OptionalInt(const QVariant& value) {
  if (value.isNull()) return std::nullopt;
  return value.toLongLong();
}

inline QVariant Nullable(const std::optional<qint64>& value) {
  return value ? QVariant(*value) : QVariant();
}

// Qt binds a null QString as NULL; the text columns hold empty text instead.
inline QString NonNull(const QString& text) {
  return text.isNull() ? QString::fromLatin1("") : text;
}

inline qint64 DayStartMs(const QDate& day) {
  return day.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
}

// A read of several queries sees one state of the file.
class ReadTransaction {
 public:
  explicit ReadTransaction(QSqlDatabase db) : db_(std::move(db)), began_(db_.transaction()) {}
  ~ReadTransaction() {
    if (began_) db_.rollback();
  }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  QSqlDatabase db_;
  bool began_;
};

// A query whose rows are read once, first to last: none is kept behind the cursor.
inline QSqlQuery Reading(const QSqlDatabase& db) {
  QSqlQuery query(db);
  query.setForwardOnly(true);
  return query;
}

// --- Reading -----------------------------------------------------------------------------------------

struct Known {
  qint64 ms;
  qint64 points;
  bool before;  // a run's "points before", else its "points after"
};

inline const QString kRunColumns = QStringLiteral(
    u"id, account, front_end, start_ms, end_ms, outcome, detail, points_before, points_after, sign_in_reply,"
    u" signed_in, reason");

inline RunRecord ReadRun(const QSqlQuery& query) {
  RunRecord run;
  run.id = query.value(0).toLongLong();
  run.account = query.value(1).toString();
  run.front_end = query.value(2).toString() == u"cli" ? FrontEnd::kCli : FrontEnd::kWindow;
  run.start = FromMs(query.value(3));
  run.end = FromMs(query.value(4));
  run.outcome = OutcomeFromName(query.value(5).toString());
  run.detail = query.value(6).toString();
  run.points_before = OptionalInt(query.value(7));
  run.points_after = OptionalInt(query.value(8));
  run.sign_in_reply = query.value(9).toString();
  run.signed_in = query.value(10).toLongLong() != 0;
  run.reason = ReasonFromName(query.value(11).toString());
  return run;
}

// The run's steps in the order they were written, appended to *steps.
inline bool ReadSteps(QSqlQuery& query, qint64 run, std::vector<StepRecord>* steps) {
  query.prepare(
      QStringLiteral(u"SELECT run, task, reply, time_ms, claimed FROM steps WHERE run = ? ORDER BY id"));
  query.addBindValue(run);
  if (!query.exec()) return false;
  while (query.next()) {
    steps->push_back({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                      FromMs(query.value(3)), query.value(4).toLongLong() != 0});
  }
  return true;
}

// --- Writing ------------------------------------------------------------------------------------------

// One statement each; the caller's transaction, or SQLite's own around each one.
inline std::optional<qint64> InsertRun(QSqlQuery& query, const QString& account, FrontEnd front_end,
                                       qint64 start_ms) {
  query.prepare(QStringLiteral(
      u"INSERT INTO runs (account, front_end, start_ms, outcome) VALUES (?, ?, ?, 'running')"));
  query.addBindValue(NonNull(account));
  query.addBindValue(FrontEndName(front_end));
  query.addBindValue(start_ms);
  if (!query.exec()) return std::nullopt;
  return query.lastInsertId().toLongLong();
}

inline bool InsertStep(QSqlQuery& query, qint64 run, const QString& task, const QString& reply, bool claimed,
                       qint64 time_ms) {
  query.prepare(
      QStringLiteral(u"INSERT INTO steps (run, task, reply, time_ms, claimed) VALUES (?, ?, ?, ?, ?)"));
  query.addBindValue(run);
  query.addBindValue(NonNull(task));
  query.addBindValue(NonNull(reply));
  query.addBindValue(time_ms);
  query.addBindValue(claimed ? 1 : 0);
  return query.exec();
}

// A recorded run's end, as UpdateEnd writes it.
inline RunEnd EndOf(const RunRecord& run) {
  RunEnd end{run.outcome,       run.detail, run.points_before, run.points_after,
             run.sign_in_reply, run.end,    run.signed_in};
  end.reason = run.reason;
  return end;
}

// False with *error set when the run is not there.
inline bool UpdateEnd(QSqlQuery& query, qint64 run, const RunEnd& end, qint64 end_ms, QString* error) {
  query.prepare(QStringLiteral(
      u"UPDATE runs SET end_ms = ?, outcome = ?, detail = ?, points_before = ?, points_after = ?,"
      u" sign_in_reply = ?, signed_in = ?, reason = ? WHERE id = ?"));
  query.addBindValue(end_ms);
  query.addBindValue(OutcomeName(end.outcome));
  query.addBindValue(NonNull(end.detail));
  query.addBindValue(Nullable(end.points_before));
  query.addBindValue(Nullable(end.points_after));
  query.addBindValue(NonNull(end.sign_in_reply));
  query.addBindValue(end.signed_in ? 1 : 0);
  query.addBindValue(ReasonName(end.reason));
  query.addBindValue(run);
  if (!query.exec()) {
    *error = query.lastError().text();
    return false;
  }
  if (query.numRowsAffected() != 1) {
    *error = QStringLiteral(u"no run %1").arg(run);
    return false;
  }
  return true;
}

}  // namespace qinglan::history_sql
