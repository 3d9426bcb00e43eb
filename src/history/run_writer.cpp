// RunWriter: one run's rows, kept and written again when the history was busy.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <utility>

#include "history/history.h"
#include "history/history_sql.h"

namespace qinglan {

using namespace history_sql;

RunWriter::RunWriter(HistoryDb* history, const QString& account, FrontEnd front_end, const QDateTime& start)
    : history_(history) {
  run_.account = account;
  run_.front_end = front_end;
  run_.start = QDateTime::fromMSecsSinceEpoch(ToMs(start), Qt::UTC);
  if (history_ == nullptr) return;
  run_.id = history_->BeginRun(account, front_end, run_.start);
  if (run_.id == 0) error_ = history_->LastError();
}

void RunWriter::Step(const QString& task, const QString& reply, bool claimed, const QDateTime& time) {
  if (ended_) return;
  steps_.push_back({run_.id, task, reply, QDateTime::fromMSecsSinceEpoch(ToMs(time), Qt::UTC), claimed});
  // Behind a write that failed, a write waits its turn: the steps stay in order, and a busy file
  // costs one wait, not one per step.
  if (history_ == nullptr || run_.id == 0 || steps_written_ + 1 != steps_.size()) return;
  const StepRecord& step = steps_.back();
  if (history_->AddStep(run_.id, step.task, step.reply, step.claimed, step.time)) {
    ++steps_written_;
  } else if (error_.isEmpty()) {
    error_ = history_->LastError();
  }
}

RunWritten RunWriter::End(const RunEnd& end) {
  if (!ended_) {
    ended_ = true;
    run_.end = QDateTime::fromMSecsSinceEpoch(ToMs(end.end), Qt::UTC);
    run_.outcome = end.outcome;
    run_.detail = end.detail;
    run_.points_before = end.points_before;
    run_.points_after = end.points_after;
    run_.sign_in_reply = end.sign_in_reply;
    run_.signed_in = end.signed_in;
    run_.reason = end.reason;
    // With nothing kept, the end alone; when it fails, the next End tries again (one wait on a
    // busy file per call).
    if (history_ != nullptr && run_.id != 0 && steps_written_ == steps_.size()) {
      RunEnd stamped = end;
      stamped.end = run_.end;
      end_written_ = history_->EndRun(run_.id, stamped);
      if (!end_written_) return {false, false, error_ = history_->LastError()};
    }
  }
  if (history_ == nullptr) return {false, true, {}};
  if (!end_written_ && !WriteKept()) return {false, false, error_};
  error_.clear();
  return {true, false, {}};
}

// Whatever is not yet in the file, in one transaction: all of it is written or none of it.
bool RunWriter::WriteKept() {
  const QSqlDatabase db = Connection(history_->connection_);
  QSqlQuery query(db);
  const auto failed = [&]() {
    error_ = query.lastError().text();
    history_->Failed(query.lastError());
    query.exec(QStringLiteral(u"ROLLBACK"));
    return false;
  };
  if (!query.exec(QStringLiteral(u"BEGIN IMMEDIATE"))) {
    error_ = query.lastError().text();
    return false;
  }
  qint64 run = run_.id;
  if (run == 0) {
    const std::optional<qint64> inserted =
        InsertRun(query, run_.account, run_.front_end, run_.start.toMSecsSinceEpoch());
    if (!inserted) return failed();
    run = *inserted;
  }
  for (std::size_t i = steps_written_; i < steps_.size(); ++i) {
    const StepRecord& step = steps_[i];
    if (!InsertStep(query, run, step.task, step.reply, step.claimed, step.time.toMSecsSinceEpoch())) {
      return failed();
    }
  }
  const RunEnd end = EndOf(run_);
  QString error;
  if (!UpdateEnd(query, run, end, run_.end.toMSecsSinceEpoch(), &error)) {
    query.exec(QStringLiteral(u"ROLLBACK"));
    error_ = error;
    return false;
  }
  if (!query.exec(QStringLiteral(u"COMMIT"))) return failed();
  run_.id = run;
  for (StepRecord& step : steps_) step.run = run;
  steps_written_ = steps_.size();
  end_written_ = true;
  query.finish();
  history_->Checkpoint();
  return true;
}

}  // namespace qinglan
