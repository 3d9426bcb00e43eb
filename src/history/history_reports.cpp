// Reading the history: runs and steps, notices, today's state of each account, and the points
// over time.

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "core/qt_text.h"
#include "core/run_lock.h"
#include "history/history.h"
#include "history/history_sql.h"

namespace qinglan {

using namespace history_sql;

std::vector<NoticeRecord> HistoryDb::Notices(const QDateTime& since) const {
  QSqlQuery query(Connection(connection_));
  query.prepare(QStringLiteral(
      u"SELECT time_ms, channel, sent, detail FROM notices WHERE time_ms >= ? ORDER BY time_ms, id"));
  query.addBindValue(since.isValid() ? since.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min());
  std::vector<NoticeRecord> notices;
  if (!query.exec()) {
    error_ = query.lastError().text();
    return notices;
  }
  while (query.next()) {
    notices.push_back({FromMs(query.value(0)), query.value(1).toString(), query.value(2).toLongLong() != 0,
                       query.value(3).toString()});
  }
  return notices;
}

std::optional<QStringList> HistoryDb::TaskBoxes(const QString& account) const {
  QSqlQuery query(Connection(connection_));
  query.prepare(QStringLiteral(u"SELECT boxes FROM task_boxes WHERE account = ?"));
  query.addBindValue(account);
  if (!query.exec()) {
    error_ = query.lastError().text();
    return std::nullopt;
  }
  if (!query.next()) return std::nullopt;
  const QString boxes = query.value(0).toString();
  return boxes.isEmpty() ? QStringList() : boxes.split(u',');
}

std::vector<RunRecord> HistoryDb::Runs(const std::optional<QString>& account, const QDateTime& since) const {
  QSqlQuery query(Connection(connection_));
  query.prepare(QStringLiteral(u"SELECT %1 FROM runs WHERE %2 start_ms >= ? ORDER BY start_ms DESC, id DESC")
                    .arg(kRunColumns, account ? QStringLiteral(u"account = ? AND") : QString()));
  if (account) query.addBindValue(*account);
  query.addBindValue(since.isValid() ? since.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min());
  std::vector<RunRecord> runs;
  if (!query.exec()) {
    error_ = query.lastError().text();
    return runs;
  }
  while (query.next()) runs.push_back(Settled(ReadRun(query)));
  return runs;
}

std::vector<StepRecord> HistoryDb::Steps(qint64 run) const {
  QSqlQuery query = Reading(Connection(connection_));
  std::vector<StepRecord> steps;
  if (!ReadSteps(query, run, &steps)) error_ = query.lastError().text();
  return steps;
}

bool HistoryDb::ForEachRun(
    const std::optional<QString>& account, const QDateTime& since,
    const std::function<bool(const RunRecord&, const std::vector<StepRecord>&)>& each) const {
  const QSqlDatabase db = Connection(connection_);
  const ReadTransaction snapshot(db);
  QSqlQuery runs = Reading(db);
  runs.prepare(QStringLiteral(u"SELECT %1 FROM runs WHERE %2 start_ms >= ? ORDER BY start_ms DESC, id DESC")
                   .arg(kRunColumns, account ? QStringLiteral(u"account = ? AND") : QString()));
  if (account) runs.addBindValue(*account);
  runs.addBindValue(since.isValid() ? since.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min());
  if (!runs.exec()) {
    error_ = runs.lastError().text();
    return false;
  }
  QSqlQuery step_query = Reading(db);
  std::vector<StepRecord> steps;
  while (runs.next()) {
    const RunRecord run = Settled(ReadRun(runs));
    steps.clear();
    if (!ReadSteps(step_query, run.id, &steps)) {
      error_ = step_query.lastError().text();
      return false;
    }
    if (!each(run, steps)) return true;
  }
  if (runs.lastError().isValid()) {
    error_ = runs.lastError().text();
    return false;
  }
  return true;
}

std::optional<RunRecord> HistoryDb::LastRun() const {
  const QSqlDatabase db = Connection(connection_);
  const ReadTransaction snapshot(db);
  QSqlQuery query = Reading(db);
  // Run ids grow as runs begin: the greatest run with a step is the latest with steps, found in
  // the index on steps' runs without reading any other row.
  const QString queries[] = {
      QStringLiteral(u"SELECT %1 FROM runs WHERE id = (SELECT max(run) FROM steps)").arg(kRunColumns),
      QStringLiteral(
          u"SELECT %1 FROM runs WHERE outcome <> 'skipped' ORDER BY start_ms DESC, id DESC LIMIT 1")
          .arg(kRunColumns),
      QStringLiteral(u"SELECT %1 FROM runs ORDER BY start_ms DESC, id DESC LIMIT 1").arg(kRunColumns),
  };
  for (const QString& text : queries) {
    if (!query.exec(text)) {
      error_ = query.lastError().text();
      return std::nullopt;
    }
    if (query.next()) return Settled(ReadRun(query));
  }
  return std::nullopt;
}

bool HistoryDb::Abandoned(const QString& account, const QString& outcome) const {
  return read_only_ && outcome == u"running" && !AccountRunLock::HeldByALiveProcess(RunLockFolder(), account);
}

RunRecord HistoryDb::Settled(RunRecord run) const {
  // What the next writing open will record, said now by a reader that changes nothing.
  if (run.outcome == Outcome::kRunning && Abandoned(run.account, OutcomeName(run.outcome))) {
    run.outcome = Outcome::kInterrupted;
    run.reason = RunReason::kProcessGone;
  }
  return run;
}

namespace {

// The points a run saw, as known points: "points before" at its start, "points after" at its end
// (when it ended before limit_ms), in time order once sorted.
void AddKnown(std::vector<Known>& known, const QSqlQuery& query, int first_column, qint64 limit_ms) {
  const qint64 start = query.value(first_column).toLongLong();
  const QVariant end_ms = query.value(first_column + 1);
  const qint64 end = end_ms.isNull() ? start : end_ms.toLongLong();
  if (const QVariant before = query.value(first_column + 2); !before.isNull())
    known.push_back({start, before.toLongLong(), true});
  if (const QVariant after = query.value(first_column + 3); !after.isNull() && end < limit_ms)
    known.push_back({end, after.toLongLong(), false});
}

void SortKnown(std::vector<Known>& known) {
  std::stable_sort(known.begin(), known.end(), [](const Known& a, const Known& b) { return a.ms < b.ms; });
}

// The last points an account's runs saw before a time: one statement prepared once, one index seek
// per account.
class EarlierPoints {
 public:
  explicit EarlierPoints(const QSqlDatabase& db) : query_(Reading(db)) {
    prepared_ = query_.prepare(QStringLiteral(
        u"SELECT start_ms, end_ms, points_before, points_after FROM runs WHERE account = ? AND start_ms < ?"
        u" AND (points_before IS NOT NULL OR points_after IS NOT NULL)"
        u" ORDER BY start_ms DESC, id DESC LIMIT 1"));
  }

  // Nothing in *known when none is known; false when the file could not be read.
  bool Read(const QString& account, qint64 before_ms, std::optional<Known>* known, QString* error) {
    known->reset();
    query_.bindValue(0, account);
    query_.bindValue(1, before_ms);
    if (!prepared_ || !query_.exec()) {
      *error = query_.lastError().text();
      return false;
    }
    std::vector<Known> seen;
    if (query_.next()) AddKnown(seen, query_, 0, std::numeric_limits<qint64>::max());
    query_.finish();
    SortKnown(seen);
    if (!seen.empty())
      *known = Known{std::min(seen.back().ms, before_ms - 1), seen.back().points, seen.back().before};
    return true;
  }

 private:
  QSqlQuery query_;
  bool prepared_ = false;
};

// One of the day's runs, as today's rows need it.
struct DayRun {
  std::vector<Known> known;
  bool signed_in = false;
  QString sign_in_reply;
  QString outcome;
  QString detail;
  QString reason;
};

// The day's runs by the name without regard to ASCII case, as the file compares names: the name as
// first written, and the runs in time order.
using DayRuns = std::map<QString, std::pair<QString, std::vector<DayRun>>>;

// Whether a run still written as running was left so by a process that is gone.
using AbandonedRun = std::function<bool(const QString& account, const QString& outcome)>;

// The day's runs of every account at once, through the index on time: a few rows per account,
// whatever the years kept. False when the file could not be read (query says why).
bool ReadDayRuns(QSqlQuery& query, qint64 from, qint64 to, const AbandonedRun& abandoned, DayRuns* runs) {
  query.prepare(QStringLiteral(
      u"SELECT account, start_ms, end_ms, points_before, points_after, signed_in, sign_in_reply, outcome,"
      u" detail, reason FROM runs WHERE start_ms >= ? AND start_ms < ? ORDER BY start_ms, id"));
  query.addBindValue(from);
  query.addBindValue(to);
  if (!query.exec()) return false;
  while (query.next()) {
    DayRun run;
    AddKnown(run.known, query, 1, to);
    run.signed_in = query.value(5).toLongLong() != 0;
    run.sign_in_reply = query.value(6).toString();
    run.outcome = query.value(7).toString();
    run.detail = query.value(8).toString();
    run.reason = query.value(9).toString();
    const QString name = query.value(0).toString();
    if (abandoned(name, run.outcome)) {
      run.outcome = OutcomeName(Outcome::kInterrupted);
      run.reason = ReasonName(RunReason::kProcessGone);
    }
    auto& [spelling, account_runs] = (*runs)[FoldedAccountName(name)];
    if (account_runs.empty()) spelling = name;
    account_runs.push_back(std::move(run));
  }
  return !query.lastError().isValid();  // a damaged page ends the walk early
}

bool Skipped(const DayRun& run) {
  return run.outcome == QStringLiteral(u"skipped");
}

// The saved accounts in their order, then, by name, each other one that ran (a name typed once at
// a login that failed on another day is no account of today's).
QStringList TodaysAccounts(const QStringList& saved_accounts, const DayRuns& runs) {
  QStringList accounts = saved_accounts;
  QSet<QString> folded;
  for (const QString& account : saved_accounts) folded.insert(FoldedAccountName(account));
  for (const auto& [key, named_runs] : runs) {
    const auto& [spelling, account_runs] = named_runs;
    const bool ran =
        std::any_of(account_runs.begin(), account_runs.end(), [](const DayRun& r) { return !Skipped(r); });
    if (ran && !folded.contains(key)) accounts << spelling;
  }
  return accounts;
}

// Tasks claimed, by the name without regard to ASCII case, through the day's steps.
bool ReadClaimed(QSqlQuery& query, qint64 from, qint64 to, QHash<QString, int>* claimed) {
  query.prepare(QStringLiteral(
      u"SELECT (SELECT account FROM runs WHERE runs.id = steps.run) AS who, count(DISTINCT task) FROM steps"
      u" WHERE time_ms >= ? AND time_ms < ? AND claimed = 1 GROUP BY who COLLATE NOCASE"));
  query.addBindValue(from);
  query.addBindValue(to);
  if (!query.exec()) return false;
  while (query.next()) (*claimed)[FoldedAccountName(query.value(0).toString())] += query.value(1).toInt();
  return !query.lastError().isValid();
}

// The day's points and gain from the points its runs saw. False when they saw none.
bool FoldPoints(const std::vector<DayRun>& mine, AccountDay* today) {
  std::vector<Known> known;
  for (const DayRun& run : mine) known.insert(known.end(), run.known.begin(), run.known.end());
  SortKnown(known);
  std::optional<qint64> first_before;
  for (const Known& k : known) {
    if (!first_before && k.before) first_before = k.points;
    if (first_before) today->gain = k.points - *first_before;
  }
  if (known.empty()) return false;
  today->points = known.back().points;
  return true;
}

// Signed in when any run of the day was told so; the latest sign-in reply.
void FoldSignIn(const std::vector<DayRun>& mine, AccountDay* today) {
  for (auto run = mine.rbegin(); run != mine.rend(); ++run) {
    today->signed_in = today->signed_in || run->signed_in;
    if (today->sign_in_reply.isEmpty()) today->sign_in_reply = run->sign_in_reply;
  }
}

struct LatestRunRow {
  QString outcome;
  QString detail;
  QString reason;
};

// The latest run of an account: of the day's not skipped, else before the day not skipped, else the
// day's latest, else the latest before the day. The two looks before the day are each prepared once,
// each walking the account's index from its end.
class LatestRun {
 public:
  LatestRun(const QSqlDatabase& db, qint64 day_start_ms)
      : day_start_ms_(day_start_ms), before_not_skipped_(Reading(db)), before_any_(Reading(db)) {
    const QString latest_sql = QStringLiteral(
        u"SELECT outcome, detail, reason FROM runs WHERE account = ? AND start_ms < ? %1 ORDER BY start_ms "
        u"DESC, id "
        u"DESC"
        u" LIMIT 1");
    before_not_skipped_.prepare(latest_sql.arg(QStringLiteral(u"AND outcome <> 'skipped'")));
    before_any_.prepare(latest_sql.arg(QString()));
  }

  // False when the file could not be read (Error says why); nothing in *last when the account never ran.
  bool Of(const QString& account, const std::vector<DayRun>& mine, std::optional<LatestRunRow>* last) {
    const auto not_skipped =
        std::find_if(mine.rbegin(), mine.rend(), [](const DayRun& r) { return !Skipped(r); });
    if (not_skipped != mine.rend()) {
      last->emplace(LatestRunRow{not_skipped->outcome, not_skipped->detail, not_skipped->reason});
    } else if (!Before(before_not_skipped_, account, last)) {
      return false;
    }
    if (!*last && !mine.empty()) {
      last->emplace(LatestRunRow{mine.back().outcome, mine.back().detail, mine.back().reason});
    } else if (!*last && !Before(before_any_, account, last)) {
      return false;
    }
    return true;
  }

  [[nodiscard]] QSqlError Error() const { return error_; }

 private:
  bool Before(QSqlQuery& latest, const QString& account, std::optional<LatestRunRow>* last) {
    latest.bindValue(0, account);
    latest.bindValue(1, day_start_ms_);
    if (!latest.exec()) {
      error_ = latest.lastError();
      return false;
    }
    if (latest.next()) {
      last->emplace(
          LatestRunRow{latest.value(0).toString(), latest.value(1).toString(), latest.value(2).toString()});
    }
    latest.finish();
    return true;
  }

  qint64 day_start_ms_;
  QSqlQuery before_not_skipped_;
  QSqlQuery before_any_;
  QSqlError error_;
};

void SetLast(const LatestRunRow& last, AccountDay* today) {
  today->last_outcome = OutcomeFromName(last.outcome);
  today->last_detail = last.detail;
  today->last_reason = ReasonFromName(last.reason);
  today->needs_attention = today->last_outcome == Outcome::kNeedsYou;
}

}  // namespace

std::optional<std::vector<AccountDay>> HistoryDb::Today(const QDate& day,
                                                        const QStringList& saved_accounts) const {
  if (!day.isValid()) return std::vector<AccountDay>();
  const QSqlDatabase db = Connection(connection_);
  const ReadTransaction snapshot(db);
  const qint64 from = DayStartMs(day);
  const qint64 to = DayStartMs(day.addDays(1));
  QSqlQuery query = Reading(db);
  const auto failed = [&](const QSqlError& error) -> std::optional<std::vector<AccountDay>> {
    Failed(error);
    return std::nullopt;
  };

  DayRuns runs;
  const AbandonedRun abandoned = [this](const QString& account, const QString& outcome) {
    return Abandoned(account, outcome);
  };
  if (!ReadDayRuns(query, from, to, abandoned, &runs)) return failed(query.lastError());
  const QStringList accounts = TodaysAccounts(saved_accounts, runs);
  QHash<QString, int> claimed;
  if (!ReadClaimed(query, from, to, &claimed)) return failed(query.lastError());

  EarlierPoints earlier(db);
  LatestRun latest(db, from);
  const std::vector<DayRun> no_runs;
  std::vector<AccountDay> result;
  result.reserve(static_cast<std::size_t>(accounts.size()));
  for (const QString& account : accounts) {
    AccountDay today;
    today.account = account;
    const auto found = runs.find(FoldedAccountName(account));
    const std::vector<DayRun>& mine = found == runs.end() ? no_runs : found->second.second;
    if (!FoldPoints(mine, &today)) {
      // No points seen today: the last known before it.
      std::optional<Known> before_today;
      if (!earlier.Read(account, from, &before_today, &error_)) return {};
      if (before_today) today.points = before_today->points;
    }
    FoldSignIn(mine, &today);
    today.tasks_claimed = claimed.value(FoldedAccountName(account));
    std::optional<LatestRunRow> last;
    if (!latest.Of(account, mine, &last)) return failed(latest.Error());
    if (last) SetLast(*last, &today);
    result.push_back(std::move(today));
  }
  return result;
}

std::vector<QString> HistoryDb::AccountsWithPoints(const QDate& last_day) const {
  if (!last_day.isValid()) return {};
  QSqlQuery query = Reading(Connection(connection_));
  // One index seek per account, from name to next name, instead of reading every run: the cost
  // follows the number of accounts, not the length of the history.
  query.prepare(QStringLiteral(
      u"WITH RECURSIVE names(name) AS ("
      u" SELECT min(account) FROM runs"
      u" UNION ALL SELECT (SELECT min(account) FROM runs WHERE account > names.name) FROM names"
      u"  WHERE names.name IS NOT NULL)"
      u" SELECT name FROM names WHERE name IS NOT NULL AND EXISTS (SELECT 1 FROM runs WHERE account = "
      u"names.name"
      u"  AND start_ms < ? AND (points_before IS NOT NULL OR points_after IS NOT NULL))"));
  query.addBindValue(DayStartMs(last_day.addDays(1)));
  if (!query.exec()) {
    error_ = query.lastError().text();
    return {};
  }
  std::vector<QString> accounts;
  while (query.next()) accounts.push_back(query.value(0).toString());
  return accounts;
}

std::vector<AccountPoints> HistoryDb::PointsSeries(const std::vector<QString>& accounts,
                                                   const QDate& last_day, int days) const {
  if (days <= 0 || !last_day.isValid()) return {};
  const QSqlDatabase db = Connection(connection_);
  const ReadTransaction snapshot(db);
  const QDate first_day = last_day.addDays(1 - days);
  const qint64 from = DayStartMs(first_day);
  const qint64 to = DayStartMs(last_day.addDays(1));
  // Each day's end once for all accounts: a local day's start takes the time zone's rules.
  std::vector<qint64> day_ends;
  for (QDate day = first_day; day <= last_day; day = day.addDays(1))
    day_ends.push_back(DayStartMs(day.addDays(1)));

  // Per account, the last points known before the days and the points of the days, each through
  // the index on account and time: only the rows of the accounts asked for are read.
  EarlierPoints earlier(db);
  QSqlQuery during = Reading(db);
  if (!during.prepare(
          QStringLiteral(u"SELECT start_ms, end_ms, points_before, points_after FROM runs WHERE account = ? "
                         u"AND start_ms >= ?"
                         u" AND start_ms < ? AND (points_before IS NOT NULL OR points_after IS NOT NULL)"
                         u" ORDER BY start_ms, id"))) {
    error_ = during.lastError().text();
    return {};
  }
  std::vector<AccountPoints> result;
  std::vector<Known> known;
  for (const QString& name : accounts) {
    known.clear();
    std::optional<Known> before_first;
    if (!earlier.Read(name, from, &before_first, &error_)) return {};
    if (before_first) known.push_back(*before_first);
    during.bindValue(0, name);
    during.bindValue(1, from);
    during.bindValue(2, to);
    if (!during.exec()) {
      error_ = during.lastError().text();
      return {};
    }
    while (during.next()) AddKnown(known, during, 0, to);
    during.finish();
    SortKnown(known);  // a run's end may come after the next run's start
    AccountPoints series{name, {}};
    std::optional<qint64> points;
    auto next = known.begin();
    QDate day = first_day;
    for (const qint64 day_end : day_ends) {
      for (; next != known.end() && next->ms < day_end; ++next) points = next->points;
      if (points) series.days.push_back({day, *points});
      day = day.addDays(1);
    }
    if (!series.days.empty()) result.push_back(std::move(series));
  }
  return result;
}

}  // namespace qinglan
