#include "history/history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <thread>
#include <utility>

#include "core/folders.h"
#include "core/qt_text.h"
#include "core/run_lock.h"

namespace qinglan {
namespace {

// PRAGMA application_id of our files ("QLHS"): tells ours from another program's database.
constexpr qint64 kApplicationId = 0x514C4853;

// Step i brings a file from version i to version i + 1; all steps a file needs run in one
// transaction. Times are UTC epoch milliseconds. Account names match without ASCII case, as in
// the saved-account file.
constexpr std::initializer_list<const char*> kMigrations[] = {
    {
        "CREATE TABLE runs ("
        " id INTEGER PRIMARY KEY,"
        " account TEXT NOT NULL COLLATE NOCASE,"
        " front_end TEXT NOT NULL CHECK (front_end IN ('window', 'cli')),"
        " start_ms INTEGER NOT NULL,"
        " end_ms INTEGER,"
        " outcome TEXT NOT NULL"
        "  CHECK (outcome IN ('running', 'done', 'failed', 'needs_you', 'skipped')),"
        " detail TEXT NOT NULL DEFAULT '',"
        " points_before INTEGER,"
        " points_after INTEGER,"
        " sign_in_reply TEXT NOT NULL DEFAULT '')",
        "CREATE INDEX runs_by_account ON runs (account, start_ms)",
        "CREATE INDEX runs_by_start ON runs (start_ms)",
        "CREATE TABLE steps ("
        " id INTEGER PRIMARY KEY,"
        " run INTEGER NOT NULL REFERENCES runs (id),"
        " task TEXT NOT NULL,"
        " reply TEXT NOT NULL,"
        " time_ms INTEGER NOT NULL)",
        "CREATE INDEX steps_by_run ON steps (run)",
        "CREATE INDEX steps_by_time ON steps (time_ms)",
    },
    {
        // The boxes of each account's latest one-click run in the window, for unattended runs.
        "CREATE TABLE task_boxes ("
        " account TEXT PRIMARY KEY COLLATE NOCASE,"
        " boxes TEXT NOT NULL,"
        " time_ms INTEGER NOT NULL)",
    },
    {
        // The outcome "interrupted", and what a run achieved as facts: a CHECK cannot be changed,
        // so runs is made anew (foreign keys are off during migrations). Earlier runs recorded a
        // sign-in reply only when there was a sign-in; their steps never said what they claimed.
        "CREATE TABLE runs_new ("
        " id INTEGER PRIMARY KEY,"
        " account TEXT NOT NULL COLLATE NOCASE,"
        " front_end TEXT NOT NULL CHECK (front_end IN ('window', 'cli')),"
        " start_ms INTEGER NOT NULL,"
        " end_ms INTEGER,"
        " outcome TEXT NOT NULL"
        "  CHECK (outcome IN ('running', 'done', 'failed', 'needs_you', 'skipped', 'interrupted')),"
        " detail TEXT NOT NULL DEFAULT '',"
        " points_before INTEGER,"
        " points_after INTEGER,"
        " sign_in_reply TEXT NOT NULL DEFAULT '',"
        " signed_in INTEGER NOT NULL DEFAULT 0 CHECK (signed_in IN (0, 1)))",
        "INSERT INTO runs_new (id, account, front_end, start_ms, end_ms, outcome, detail, points_before,"
        " points_after, sign_in_reply, signed_in)"
        " SELECT id, account, front_end, start_ms, end_ms, outcome, detail, points_before, points_after,"
        " sign_in_reply, sign_in_reply <> '' FROM runs",
        "DROP TABLE runs",
        "ALTER TABLE runs_new RENAME TO runs",
        "CREATE INDEX runs_by_account ON runs (account, start_ms)",
        "CREATE INDEX runs_by_start ON runs (start_ms)",
        // Every open looks for runs left running.
        "CREATE INDEX runs_running ON runs (id) WHERE outcome = 'running'",
        "ALTER TABLE steps ADD COLUMN claimed INTEGER NOT NULL DEFAULT 0 CHECK (claimed IN (0, 1))",
    },
    {
        // The notices sent at the end of an unattended run, one row per channel tried; never a
        // token or an address that holds one.
        "CREATE TABLE notices ("
        " id INTEGER PRIMARY KEY,"
        " time_ms INTEGER NOT NULL,"
        " channel TEXT NOT NULL,"
        " sent INTEGER NOT NULL CHECK (sent IN (0, 1)),"
        " detail TEXT NOT NULL DEFAULT '')",
        "CREATE INDEX notices_by_time ON notices (time_ms)",
    },
    {
        // Why a run ended as it did, as a word; its detail is then only what goes with it.
        "ALTER TABLE runs ADD COLUMN reason TEXT NOT NULL DEFAULT ''",
    },
};
constexpr int kVersion = static_cast<int>(std::size(kMigrations));

Outcome OutcomeFromName(const QString& name) {
  return OutcomeFromWord(name.toStdString()).value_or(Outcome::kRunning);
}

RunReason ReasonFromName(const QString& name) {
  return ReasonFromWord(name.toStdString());
}

std::atomic<quint64> connections_made{0};

QString NewConnectionName() {
  return QStringLiteral(u"qinglan-history-%1").arg(++connections_made);
}

QSqlDatabase Connection(const QString& name) {
  return QSqlDatabase::database(name, /*open=*/false);
}

void RemoveConnection(const QString& name) {
  {
    QSqlDatabase db = Connection(name);
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
}

bool Connect(const QString& name, const QString& file, bool read_only, int busy_timeout_ms, QString* error) {
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral(u"QSQLITE"), name);
  db.setDatabaseName(file);
  db.setConnectOptions(QStringLiteral(u"QSQLITE_BUSY_TIMEOUT=%1%2")
                           .arg(busy_timeout_ms)
                           .arg(read_only ? QStringLiteral(u";QSQLITE_OPEN_READONLY") : QString()));
  if (db.open()) return true;
  *error = db.lastError().text();
  return false;
}

qint64 ToMs(const QDateTime& time) {
  return (time.isValid() ? time : QDateTime::currentDateTimeUtc()).toMSecsSinceEpoch();
}

QDateTime FromMs(const QVariant& ms) {
  if (ms.isNull()) return {};
  return QDateTime::fromMSecsSinceEpoch(ms.toLongLong(), Qt::UTC);
}

std::optional<qint64> OptionalInt(const QVariant& value) {
  if (value.isNull()) return std::nullopt;
  return value.toLongLong();
}

QVariant Nullable(const std::optional<qint64>& value) {
  return value ? QVariant(*value) : QVariant();
}

// Qt binds a null QString as NULL; the text columns hold empty text instead.
QString NonNull(const QString& text) {
  return text.isNull() ? QString::fromLatin1("") : text;
}

qint64 DayStartMs(const QDate& day) {
  return day.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
}

// --- The file and its folder ----------------------------------------------------------------------

// Creates folder and its missing parents, each new one owner-only; existing ones stay as they are.
bool MakeFolder(const QString& folder, QString* error) {
  if (QFileInfo(folder).isDir()) return true;
  QString path;
  for (const QString& part : folder.split(u'/', Qt::SkipEmptyParts)) {
    path += u'/' + part;
    if (QFileInfo(path).isDir()) continue;
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
      *error = QString::fromLocal8Bit(std::strerror(errno));
      return false;
    }
  }
  return true;
}

// Creates the file owner-only before SQLite sees it (its -wal and -shm files take its mode), and
// makes an existing one owner-only. Its identity, to know it again before renaming it.
std::optional<struct stat> MakePrivateFile(const QString& file, QString* error) {
  const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  struct stat st {};
  const bool made =
      fd >= 0 && ::fstat(fd, &st) == 0 && ((st.st_mode & 07777) == 0600 || ::fchmod(fd, 0600) == 0);
  if (!made) *error = QString::fromLocal8Bit(std::strerror(errno));
  if (fd >= 0) ::close(fd);
  if (!made) return std::nullopt;
  return st;
}

bool SameFile(const QString& file, const struct stat& known) {
  struct stat st {};
  return ::stat(QFile::encodeName(file).constData(), &st) == 0 && st.st_dev == known.st_dev &&
         st.st_ino == known.st_ino;
}

const QString kCompanions[] = {QStringLiteral(u"-wal"), QStringLiteral(u"-journal"), QStringLiteral(u"-shm")};

// Renames file, and its companions that SQLite pairs with it, to "<file>.<kind>-<local time>";
// the new name, or nothing when the rename failed. An existing name is never replaced.
std::optional<QString> SetAside(const QString& file, const QString& kind) {
  const QString base =
      file + u'.' + kind + u'-' + QDateTime::currentDateTime().toString(QStringLiteral(u"yyyyMMdd-HHmmss"));
  QString target = base;
  const auto taken = [&](const QString& name) {
    if (QFileInfo::exists(name)) return true;
    for (const QString& companion : kCompanions) {
      if (QFileInfo::exists(name + companion)) return true;
    }
    return false;
  };
  for (int n = 2; taken(target); ++n) target = base + u'-' + QString::number(n);
  if (!QFile::rename(file, target)) return std::nullopt;
  for (const QString& companion : kCompanions) {
    const QString from = file + companion;
    if (QFileInfo::exists(from)) QFile::rename(from, target + companion);
  }
  return target;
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
QSqlQuery Reading(const QSqlDatabase& db) {
  QSqlQuery query(db);
  query.setForwardOnly(true);
  return query;
}

// --- What the file holds ----------------------------------------------------------------------------

enum class Found { kOurs, kNewer, kDamaged, kForeign, kError };

struct Examined {
  Found found = Found::kError;
  int version = 0;
  QString error;
};

bool IsDamage(const QSqlError& error) {
  const QString code = error.nativeErrorCode();
  return code == u"26" /* SQLITE_NOTADB */ || code == u"11" /* SQLITE_CORRUPT */;
}

std::optional<qint64> Pragma(QSqlQuery& query, const QString& text) {
  if (!query.exec(text) || !query.next()) return std::nullopt;
  return query.value(0).toLongLong();
}

// Reads without writing: a file that turns out not to be ours must be set aside as it was. One
// read transaction, so that another copy making the file meanwhile is seen before or after, never
// half-way (its layout without its mark would look like another program's).
Examined Examine(QSqlDatabase db, bool check) {
  const ReadTransaction snapshot(db);
  QSqlQuery query(db);
  const auto failed = [&]() {
    const QSqlError error = query.lastError();
    return Examined{IsDamage(error) ? Found::kDamaged : Found::kError, 0, error.text()};
  };
  const std::optional<qint64> application = Pragma(query, QStringLiteral(u"PRAGMA application_id"));
  if (!application) return failed();
  const std::optional<qint64> version = Pragma(query, QStringLiteral(u"PRAGMA user_version"));
  if (!version) return failed();
  const std::optional<qint64> objects = Pragma(query, QStringLiteral(u"SELECT count(*) FROM sqlite_master"));
  if (!objects) return failed();
  if (*application == 0 && *version == 0 && *objects == 0) return {Found::kOurs, 0, {}};  // empty: new
  if (*application != kApplicationId) return {Found::kForeign, 0, {}};
  if (*version > kVersion) return {Found::kNewer, static_cast<int>(*version), {}};
  // The whole file is read only when there is a reason to doubt it: at every open it would cost
  // as much as the history is long.
  if (!check) return {Found::kOurs, static_cast<int>(*version), {}};
  if (!query.exec(QStringLiteral(u"PRAGMA quick_check(1)")) || !query.next()) return failed();
  if (query.value(0).toString() != u"ok") return {Found::kDamaged, 0, query.value(0).toString()};
  return {Found::kOurs, static_cast<int>(*version), {}};
}

// Brings the file to kVersion in one write transaction, reading the version again under the
// write lock: another process may have done it meanwhile. Foreign keys are still off, so a table
// can be made anew under its rows. An error text, or nothing.
std::optional<QString> Migrate(const QSqlDatabase& db) {
  QSqlQuery query(db);
  if (!query.exec(QStringLiteral(u"BEGIN IMMEDIATE"))) return query.lastError().text();
  const auto undo = [&]() {
    const QString error = query.lastError().text();
    query.exec(QStringLiteral(u"ROLLBACK"));
    return error;
  };
  const std::optional<qint64> application = Pragma(query, QStringLiteral(u"PRAGMA application_id"));
  const std::optional<qint64> version = Pragma(query, QStringLiteral(u"PRAGMA user_version"));
  if (!application || !version) return undo();
  if (*version > kVersion || (*application != kApplicationId && (*application != 0 || *version != 0))) {
    query.exec(QStringLiteral(u"ROLLBACK"));
    return QCoreApplication::translate("HistoryDb",
                                       "another program changed the file while it was being opened");
  }
  for (int step = static_cast<int>(*version); step < kVersion; ++step) {
    for (const char* statement : kMigrations[step]) {
      if (!query.exec(QString::fromLatin1(statement))) return undo();
    }
  }
  if (!query.exec(QStringLiteral(u"PRAGMA application_id = %1").arg(kApplicationId)) ||
      !query.exec(QStringLiteral(u"PRAGMA user_version = %1").arg(kVersion)) ||
      !query.exec(QStringLiteral(u"COMMIT"))) {
    return undo();
  }
  return std::nullopt;
}

// Freed pages go back to the file system after a prune (PRAGMA incremental_vacuum). A file made
// before, or made new in WAL mode (whose first page is written before any table), takes the
// setting only through a VACUUM, once; one that cannot have it now (busy) is tried at next open.
std::optional<QString> MakeVacuumIncremental(const QSqlDatabase& db) {
  QSqlQuery query(db);
  const std::optional<qint64> mode = Pragma(query, QStringLiteral(u"PRAGMA auto_vacuum"));
  if (!mode) return query.lastError().text();
  query.finish();
  if (*mode == 2 /* incremental */) return std::nullopt;
  if (!query.exec(QStringLiteral(u"PRAGMA auto_vacuum = INCREMENTAL")) ||
      !query.exec(QStringLiteral(u"VACUUM"))) {
    return query.lastError().text();
  }
  return std::nullopt;
}

// A write that reported damage leaves this file beside the history: the next open checks the
// whole file, and sets it aside when it is damaged.
QString CheckMark(const QString& file) {
  return file + QStringLiteral(u".check");
}

// Settings of the connection, not of the file, except journal_mode, which the file keeps. WAL
// lets readers and one writer go on at once; a file system without shared memory keeps the
// rollback journal, which still works, only with writers waiting on readers. Foreign keys stay
// off for the migrations, which may make a table anew under its rows (ForeignKeysOn follows).
//
// Two copies switching a new file to WAL at once can each hold the lock the other waits for;
// SQLite then answers one of them "busy" at once rather than wait, so that one tries again.
std::optional<QString> Prepare(const QSqlDatabase& db, int busy_timeout_ms) {
  QSqlQuery query(db);
  const QDeadlineTimer deadline(busy_timeout_ms);
  while (!query.exec(QStringLiteral(u"PRAGMA journal_mode = WAL"))) {
    if (query.lastError().nativeErrorCode() != u"5" /* SQLITE_BUSY */ || deadline.hasExpired()) {
      return query.lastError().text();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (const char16_t* pragma : {u"PRAGMA synchronous = FULL", u"PRAGMA foreign_keys = OFF"}) {
    if (!query.exec(QString::fromUtf16(pragma))) return query.lastError().text();
  }
  return std::nullopt;
}

std::optional<QString> ForeignKeysOn(const QSqlDatabase& db) {
  QSqlQuery query(db);
  if (!query.exec(QStringLiteral(u"PRAGMA foreign_keys = ON"))) return query.lastError().text();
  return std::nullopt;
}

// The real run lock: free when it can be taken now (it is let go at once).
bool RunLockFree(const QString& account) {
  QString message;
  return AccountRunLock::TryLock(account, &message).has_value();
}

// --- Reading -----------------------------------------------------------------------------------------

struct Known {
  qint64 ms;
  qint64 points;
  bool before;  // a run's "points before", else its "points after"
};

const QString kRunColumns = QStringLiteral(
    u"id, account, front_end, start_ms, end_ms, outcome, detail, points_before, points_after, sign_in_reply,"
    u" signed_in, reason");

RunRecord ReadRun(const QSqlQuery& query) {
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
bool ReadSteps(QSqlQuery& query, qint64 run, std::vector<StepRecord>* steps) {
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
std::optional<qint64> InsertRun(QSqlQuery& query, const QString& account, FrontEnd front_end,
                                qint64 start_ms) {
  query.prepare(QStringLiteral(
      u"INSERT INTO runs (account, front_end, start_ms, outcome) VALUES (?, ?, ?, 'running')"));
  query.addBindValue(NonNull(account));
  query.addBindValue(FrontEndName(front_end));
  query.addBindValue(start_ms);
  if (!query.exec()) return std::nullopt;
  return query.lastInsertId().toLongLong();
}

bool InsertStep(QSqlQuery& query, qint64 run, const QString& task, const QString& reply, bool claimed,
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
RunEnd EndOf(const RunRecord& run) {
  RunEnd end{run.outcome,       run.detail, run.points_before, run.points_after,
             run.sign_in_reply, run.end,    run.signed_in};
  end.reason = run.reason;
  return end;
}

// False with *error set when the run is not there.
bool UpdateEnd(QSqlQuery& query, qint64 run, const RunEnd& end, qint64 end_ms, QString* error) {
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

}  // namespace

QString OutcomeName(Outcome outcome) {
  const std::string_view word = RowOf(outcome).word;
  return QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
}

QString ReasonName(RunReason reason) {
  const std::string_view word = RowOf(reason).word;
  return QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
}

QString FrontEndName(FrontEnd front_end) {
  return front_end == FrontEnd::kCli ? QStringLiteral(u"cli") : QStringLiteral(u"window");
}

QString HistoryFilePath() {
  return DataFolder() + QStringLiteral(u"/history.sqlite");
}

std::optional<HistoryDb> HistoryDb::OpenToRead(const QString& path, bool* older_layout) {
  if (older_layout != nullptr) *older_layout = false;
  const QString file = QFileInfo(path).absoluteFilePath();
  if (!QFileInfo(file).isFile()) return std::nullopt;
  const int busy_ms = 30000;
  QString error;
  HistoryDb history(NewConnectionName(), file, busy_ms);
  history.read_only_ = true;
  if (!Connect(history.connection_, file, /*read_only=*/true, busy_ms, &error)) return std::nullopt;
  const Examined examined = Examine(Connection(history.connection_), /*check=*/false);
  if (examined.found != Found::kOurs) return std::nullopt;
  if (examined.version != kVersion) {
    if (older_layout != nullptr) *older_layout = examined.version < kVersion;
    return std::nullopt;
  }
  return history;
}

std::optional<HistoryDb> HistoryDb::Open(const QString& path, QString* message,
                                         const HistoryOptions& options) {
  QString unused;
  QString& said = message != nullptr ? *message : unused;
  said.clear();
  const QString file = QFileInfo(path).absoluteFilePath();
  const auto cannot = [&](const QString& why) {
    said = QCoreApplication::translate("HistoryDb",
                                       "Cannot open the history file %1: %2. This time nothing is recorded.")
               .arg(file, why);
    return std::nullopt;
  };

  const int busy_ms = static_cast<int>(std::clamp<qint64>(options.busy_timeout.count(), 0, 3'600'000));
  QString error;
  if (!MakeFolder(QFileInfo(file).absolutePath(), &error)) return cannot(error);
  // A file set aside is replaced by a new one; a new one that is set aside again (another copy
  // wrote rubbish meanwhile) ends the attempt.
  // Set when a write reported damage, or when opening failed: the next round checks the whole file.
  bool check = QFileInfo::exists(CheckMark(file));
  for (int round = 0; round < 4; ++round) {
    const std::optional<struct stat> identity = MakePrivateFile(file, &error);
    if (!identity) return cannot(error);

    // Looked at read-only: SQLite, closing a file it may write, folds a -wal beside it into it
    // and deletes it, which must not happen to a file that is to be set aside as it is.
    Examined examined;
    {
      const QString probe = NewConnectionName();
      examined = Connect(probe, file, /*read_only=*/true, busy_ms, &error)
                     ? Examine(Connection(probe), check)
                     : Examined{Found::kError, 0, error};
      RemoveConnection(probe);
    }
    switch (examined.found) {
      case Found::kOurs: {
        if (check) QFile::remove(CheckMark(file));
        HistoryDb history(NewConnectionName(), file, busy_ms);
        if (!Connect(history.connection_, file, /*read_only=*/false, busy_ms, &error)) return cannot(error);
        const QSqlDatabase db = Connection(history.connection_);
        std::optional<QString> failed = Prepare(db, busy_ms);
        if (!failed) failed = Migrate(db);
        if (!failed) failed = MakeVacuumIncremental(db);
        if (!failed) failed = ForeignKeysOn(db);
        if (failed && !check && round < 3) {
          check = true;  // a damaged page may be what failed: the next round looks at the whole file
          continue;
        }
        if (failed) return cannot(*failed);
        history.CloseAbandonedRuns(options.run_lock_free ? options.run_lock_free : RunLockFree);
        return history;
      }
      case Found::kNewer:
        said = QCoreApplication::translate(
                   "HistoryDb",
                   "The history file %1 was written by a newer version of Qinglan (layout %2; "
                   "this version knows up to %3) and was left as it is. This time nothing "
                   "is recorded.")
                   .arg(file)
                   .arg(examined.version)
                   .arg(kVersion);
        return std::nullopt;
      case Found::kError:
        return cannot(examined.error);
      case Found::kDamaged:
      case Found::kForeign:
        break;
    }

    if (round == 3)
      return cannot(QCoreApplication::translate("HistoryDb", "the new file was found damaged again"));
    check = false;
    if (!SameFile(file, *identity)) continue;  // another copy has set it aside already
    const bool damaged = examined.found == Found::kDamaged;
    const std::optional<QString> renamed =
        SetAside(file, damaged ? QStringLiteral(u"damaged") : QStringLiteral(u"foreign"));
    if (renamed) QFile::remove(CheckMark(file));
    if (!renamed)
      return cannot(QCoreApplication::translate(
          "HistoryDb", "the file is damaged or another program's, and it cannot be renamed"));
    said =
        (damaged
             ? QCoreApplication::translate("HistoryDb",
                                           "The history file %1 was damaged: it was kept as %2, and a new "
                                           "history was started.")
             : QCoreApplication::translate("HistoryDb",
                                           "%1, where the history belongs, is another program's database: it "
                                           "was kept as %2, and a new history was started."))
            .arg(file, *renamed);
  }
  return cannot(QCoreApplication::translate("HistoryDb", "the new file was found damaged again"));
}

HistoryDb::HistoryDb(HistoryDb&& other) noexcept
    : connection_(std::exchange(other.connection_, QString())),
      file_(std::move(other.file_)),
      busy_timeout_ms_(other.busy_timeout_ms_),
      error_(std::move(other.error_)),
      read_only_(other.read_only_) {}

HistoryDb& HistoryDb::operator=(HistoryDb&& other) noexcept {
  if (this != &other) {
    Close();
    connection_ = std::exchange(other.connection_, QString());
    file_ = std::move(other.file_);
    busy_timeout_ms_ = other.busy_timeout_ms_;
    error_ = std::move(other.error_);
    read_only_ = other.read_only_;
  }
  return *this;
}

HistoryDb::~HistoryDb() {
  Close();
}

void HistoryDb::Close() {
  if (connection_.isEmpty()) return;
  RemoveConnection(connection_);
  connection_.clear();
}

// A run still "running" may be going on in another process or in this one; only its account's
// free run lock says that nobody runs it. Each row is closed by its id and only while it is still
// running, so a run begun or ended meanwhile is left as it is. Best effort: a busy file leaves the
// rows for the next open.
void HistoryDb::CloseAbandonedRuns(const std::function<bool(const QString&)>& run_lock_free) {
  const QSqlDatabase db = Connection(connection_);
  QSqlQuery query(db);
  if (!query.exec(QStringLiteral(u"SELECT id, account FROM runs WHERE outcome = 'running' ORDER BY id"))) {
    error_ = query.lastError().text();
    return;
  }
  std::vector<std::pair<qint64, QString>> running;
  while (query.next()) running.emplace_back(query.value(0).toLongLong(), query.value(1).toString());
  query.finish();
  for (const auto& [run, account] : running) {
    if (!run_lock_free(account)) continue;
    query.prepare(QStringLiteral(
        u"UPDATE runs SET outcome = 'interrupted', reason = 'process_gone', detail = ?,"
        u" end_ms = coalesce((SELECT max(time_ms) FROM steps WHERE steps.run = runs.id), start_ms)"
        u" WHERE id = ? AND outcome = 'running'"));
    query.addBindValue(QStringLiteral(u""));
    query.addBindValue(run);
    if (!query.exec()) error_ = query.lastError().text();
  }
}

// Folds the WAL into the file and empties it, without waiting on readers: the busy timeout is
// lifted for it, and a checkpoint that would have to wait copies what it can (PASSIVE).
void HistoryDb::Checkpoint() {
  QSqlQuery query(Connection(connection_));
  query.exec(QStringLiteral(u"PRAGMA busy_timeout = 0"));
  const bool whole = query.exec(QStringLiteral(u"PRAGMA wal_checkpoint(TRUNCATE)")) && query.next() &&
                     query.value(0).toInt() == 0;
  query.finish();
  if (!whole) query.exec(QStringLiteral(u"PRAGMA wal_checkpoint(PASSIVE)"));
  query.finish();
  query.exec(QStringLiteral(u"PRAGMA busy_timeout = %1").arg(busy_timeout_ms_));
}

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

void HistoryDb::Failed(const QSqlError& error) const {
  if (error.isValid()) error_ = error.text();
  if (!IsDamage(error) || file_.isEmpty()) return;
  QFile mark(CheckMark(file_));
  if (mark.open(QIODevice::WriteOnly)) mark.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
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

Pruned HistoryDb::Prune(int keep_days, const QDate& today) {
  Pruned pruned;
  if (keep_days < 1 || !today.isValid()) {
    pruned.error = QStringLiteral(u"keep at least one day");
    return pruned;
  }
  const qint64 before_ms = DayStartMs(today.addDays(-keep_days));
  const QSqlDatabase db = Connection(connection_);
  QSqlQuery query(db);
  const auto file_bytes = [&]() -> std::optional<qint64> {
    const std::optional<qint64> pages = Pragma(query, QStringLiteral(u"PRAGMA page_count"));
    const std::optional<qint64> page_size = Pragma(query, QStringLiteral(u"PRAGMA page_size"));
    query.finish();
    if (!pages || !page_size) return std::nullopt;
    return *pages * *page_size;
  };
  const auto fail = [&]() {
    Failed(query.lastError());
    pruned.error = error_;
    return pruned;
  };
  const std::optional<qint64> bytes_before = file_bytes();
  if (!bytes_before) return fail();
  // Small batches: each is a short write transaction through the index on time.
  constexpr int kBatch = 2000;
  for (;;) {
    query.prepare(QStringLiteral(
        u"DELETE FROM steps WHERE id IN (SELECT id FROM steps WHERE time_ms < ? ORDER BY time_ms LIMIT ?)"));
    query.addBindValue(before_ms);
    query.addBindValue(kBatch);
    if (!query.exec()) return fail();
    const int removed = query.numRowsAffected();
    pruned.steps += removed;
    if (removed < kBatch) break;
  }
  query.finish();
  // Qt steps a statement without columns once, and each step gives back one page: the pragma is
  // run once per free page, a batch of them per transaction.
  for (;;) {
    const std::optional<qint64> free_pages = Pragma(query, QStringLiteral(u"PRAGMA freelist_count"));
    query.finish();
    if (!free_pages) return fail();
    if (*free_pages == 0) break;
    if (!query.exec(QStringLiteral(u"BEGIN IMMEDIATE"))) return fail();
    for (qint64 i = 0; i < std::min<qint64>(*free_pages, 1000); ++i) {
      if (!query.exec(QStringLiteral(u"PRAGMA incremental_vacuum(1)"))) {
        Failed(query.lastError());
        pruned.error = error_;
        query.exec(QStringLiteral(u"ROLLBACK"));
        return pruned;
      }
    }
    if (!query.exec(QStringLiteral(u"COMMIT"))) return fail();
  }
  Checkpoint();
  const std::optional<qint64> bytes_after = file_bytes();
  if (!bytes_after) return fail();
  pruned.bytes = std::max<qint64>(*bytes_before - *bytes_after, 0);
  pruned.done = true;
  return pruned;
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

}  // namespace

std::optional<std::vector<AccountDay>> HistoryDb::Today(const QDate& day,
                                                        const QStringList& saved_accounts) const {
  if (!day.isValid()) return std::vector<AccountDay>();
  const QSqlDatabase db = Connection(connection_);
  const ReadTransaction snapshot(db);
  const qint64 from = DayStartMs(day);
  const qint64 to = DayStartMs(day.addDays(1));
  QSqlQuery query = Reading(db);
  const auto failed = [&](const QSqlQuery& which) -> std::optional<std::vector<AccountDay>> {
    Failed(which.lastError());
    return std::nullopt;
  };

  // The day's runs of every account at once, through the index on time: a few rows per account,
  // whatever the years kept.
  struct DayRun {
    std::vector<Known> known;
    bool signed_in = false;
    QString sign_in_reply;
    QString outcome;
    QString detail;
    QString reason;
  };
  // By the name without regard to ASCII case, as the file compares names: the name as first written,
  // and the runs in time order.
  std::map<QString, std::pair<QString, std::vector<DayRun>>> runs;
  query.prepare(QStringLiteral(
      u"SELECT account, start_ms, end_ms, points_before, points_after, signed_in, sign_in_reply, outcome,"
      u" detail, reason FROM runs WHERE start_ms >= ? AND start_ms < ? ORDER BY start_ms, id"));
  query.addBindValue(from);
  query.addBindValue(to);
  if (!query.exec()) return failed(query);
  while (query.next()) {
    DayRun run;
    AddKnown(run.known, query, 1, to);
    run.signed_in = query.value(5).toLongLong() != 0;
    run.sign_in_reply = query.value(6).toString();
    run.outcome = query.value(7).toString();
    run.detail = query.value(8).toString();
    run.reason = query.value(9).toString();
    const QString name = query.value(0).toString();
    if (Abandoned(name, run.outcome)) {
      run.outcome = OutcomeName(Outcome::kInterrupted);
      run.reason = ReasonName(RunReason::kProcessGone);
    }
    auto& [spelling, account_runs] = runs[FoldedAccountName(name)];
    if (account_runs.empty()) spelling = name;
    account_runs.push_back(std::move(run));
  }
  if (query.lastError().isValid()) return failed(query);  // a damaged page ends the walk early

  // The saved accounts in their order, then, by name, each other one that ran (a name typed once at
  // a login that failed on another day is no account of today's).
  QStringList accounts = saved_accounts;
  QSet<QString> folded;
  for (const QString& account : saved_accounts) folded.insert(FoldedAccountName(account));
  for (const auto& [key, named_runs] : runs) {
    const auto& [spelling, account_runs] = named_runs;
    const bool ran = std::any_of(account_runs.begin(), account_runs.end(),
                                 [](const DayRun& r) { return r.outcome != QStringLiteral(u"skipped"); });
    if (ran && !folded.contains(key)) accounts << spelling;
  }

  // Tasks claimed, by the name without regard to ASCII case, through the day's steps.
  QHash<QString, int> claimed;
  query.prepare(QStringLiteral(
      u"SELECT (SELECT account FROM runs WHERE runs.id = steps.run) AS who, count(DISTINCT task) FROM steps"
      u" WHERE time_ms >= ? AND time_ms < ? AND claimed = 1 GROUP BY who COLLATE NOCASE"));
  query.addBindValue(from);
  query.addBindValue(to);
  if (!query.exec()) return failed(query);
  while (query.next()) claimed[FoldedAccountName(query.value(0).toString())] += query.value(1).toInt();
  if (query.lastError().isValid()) return failed(query);

  EarlierPoints earlier(db);
  // The latest run before the day, not skipped or any, for an account the day has no word of: each
  // prepared once, each walking the account's index from its end.
  const QString latest_sql = QStringLiteral(
      u"SELECT outcome, detail, reason FROM runs WHERE account = ? AND start_ms < ? %1 ORDER BY start_ms "
      u"DESC, id "
      u"DESC"
      u" LIMIT 1");
  QSqlQuery before_not_skipped = Reading(db);
  QSqlQuery before_any = Reading(db);
  before_not_skipped.prepare(latest_sql.arg(QStringLiteral(u"AND outcome <> 'skipped'")));
  before_any.prepare(latest_sql.arg(QString()));
  struct LastRun {
    QString outcome;
    QString detail;
    QString reason;
  };
  using Last = std::optional<LastRun>;
  const auto latest_before = [from](QSqlQuery& latest, const QString& account, Last* last) {
    latest.bindValue(0, account);
    latest.bindValue(1, from);
    if (!latest.exec()) return false;
    if (latest.next()) {
      last->emplace(
          LastRun{latest.value(0).toString(), latest.value(1).toString(), latest.value(2).toString()});
    }
    latest.finish();
    return true;
  };
  std::vector<AccountDay> result;
  result.reserve(static_cast<std::size_t>(accounts.size()));
  for (const QString& account : accounts) {
    AccountDay today;
    today.account = account;
    const auto found = runs.find(FoldedAccountName(account));
    static const std::vector<DayRun> kNone;
    const std::vector<DayRun>& mine = found == runs.end() ? kNone : found->second.second;

    std::vector<Known> known;
    for (const DayRun& run : mine) known.insert(known.end(), run.known.begin(), run.known.end());
    SortKnown(known);
    std::optional<qint64> first_before;
    for (const Known& k : known) {
      if (!first_before && k.before) first_before = k.points;
      if (first_before) today.gain = k.points - *first_before;
    }
    if (!known.empty()) {
      today.points = known.back().points;
    } else {
      std::optional<Known> before_today;
      if (!earlier.Read(account, from, &before_today, &error_)) return {};
      if (before_today) today.points = before_today->points;
    }

    for (auto run = mine.rbegin(); run != mine.rend(); ++run) {
      today.signed_in = today.signed_in || run->signed_in;
      if (today.sign_in_reply.isEmpty()) today.sign_in_reply = run->sign_in_reply;
    }
    today.tasks_claimed = claimed.value(FoldedAccountName(account));

    // The latest run not skipped, else the latest.
    const auto not_skipped = std::find_if(
        mine.rbegin(), mine.rend(), [](const DayRun& r) { return r.outcome != QStringLiteral(u"skipped"); });
    Last last;
    if (not_skipped != mine.rend()) {
      last.emplace(LastRun{not_skipped->outcome, not_skipped->detail, not_skipped->reason});
    } else if (!latest_before(before_not_skipped, account, &last)) {
      return failed(before_not_skipped);
    }
    if (!last && !mine.empty()) {
      last.emplace(LastRun{mine.back().outcome, mine.back().detail, mine.back().reason});
    } else if (!last && !latest_before(before_any, account, &last)) {
      return failed(before_any);
    }
    if (last) {
      today.last_outcome = OutcomeFromName(last->outcome);
      today.last_detail = last->detail;
      today.last_reason = ReasonFromName(last->reason);
      today.needs_attention = today.last_outcome == Outcome::kNeedsYou;
    }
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
      if (!end_written_) return {false, error_ = history_->LastError()};
    }
  }
  if (history_ == nullptr)
    return {false, QStringLiteral(u"no history file is open: the run was not recorded")};
  if (!end_written_ && !WriteKept()) return {false, error_};
  error_.clear();
  return {true, {}};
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
