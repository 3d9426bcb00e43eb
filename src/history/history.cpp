// The history file's life: where it lives, opening it (made owner-only, examined, set aside when
// damaged or another program's, brought up to date by the migrations), closing it, runs abandoned by
// a dead process closed, and pruning.
#include "history/history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "history/history_sql.h"

namespace qinglan {

using namespace history_sql;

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

std::atomic<quint64> connections_made{0};

QString NewConnectionName() {
  return QStringLiteral(u"qinglan-history-%1").arg(++connections_made);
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
// can be made anew under its rows. An error text, or nothing; *changed says when another program
// changed the file meanwhile (the text is then empty).
std::optional<QString> Migrate(const QSqlDatabase& db, bool* changed) {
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
    *changed = true;
    return QString();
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
  return AccountRunLock::TryLock(account).has_value();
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

std::optional<HistoryDb> HistoryDb::Open(const QString& path, HistoryOpening* opening,
                                         const HistoryOptions& options) {
  HistoryOpening unused;
  HistoryOpening& said = opening != nullptr ? *opening : unused;
  const QString file = QFileInfo(path).absoluteFilePath();
  said = HistoryOpening{};
  said.file = file;
  const auto cannot = [&](HistoryCannot why, const QString& error = {}) {
    said.what = HistoryOpened::kCannotOpen;
    said.why = why;
    said.error = error;
    said.set_aside.clear();
    return std::nullopt;
  };
  const auto failed_with = [&](const QString& error) { return cannot(HistoryCannot::kError, error); };

  const int busy_ms = static_cast<int>(std::clamp<qint64>(options.busy_timeout.count(), 0, 3'600'000));
  QString error;
  if (!MakeFolder(QFileInfo(file).absolutePath(), &error)) return failed_with(error);
  // A file set aside is replaced by a new one; a new one that is set aside again (another copy
  // wrote rubbish meanwhile) ends the attempt.
  // Set when a write reported damage, or when opening failed: the next round checks the whole file.
  bool check = QFileInfo::exists(CheckMark(file));
  for (int round = 0; round < 4; ++round) {
    const std::optional<struct stat> identity = MakePrivateFile(file, &error);
    if (!identity) return failed_with(error);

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
        if (!Connect(history.connection_, file, /*read_only=*/false, busy_ms, &error))
          return failed_with(error);
        const QSqlDatabase db = Connection(history.connection_);
        std::optional<QString> failed = Prepare(db, busy_ms);
        bool changed = false;
        if (!failed) failed = Migrate(db, &changed);
        if (!failed) failed = MakeVacuumIncremental(db);
        if (!failed) failed = ForeignKeysOn(db);
        if (failed && !check && round < 3) {
          check = true;  // a damaged page may be what failed: the next round looks at the whole file
          continue;
        }
        if (failed && changed) return cannot(HistoryCannot::kChangedWhileOpening);
        if (failed) return failed_with(*failed);
        history.CloseAbandonedRuns(options.run_lock_free ? options.run_lock_free : RunLockFree);
        return history;
      }
      case Found::kNewer:
        said.what = HistoryOpened::kNewer;
        said.version = static_cast<int>(examined.version);
        said.known_version = kVersion;
        said.set_aside.clear();
        return std::nullopt;
      case Found::kError:
        return failed_with(examined.error);
      case Found::kDamaged:
      case Found::kForeign:
        break;
    }

    if (round == 3) return cannot(HistoryCannot::kDamagedAgain);
    check = false;
    if (!SameFile(file, *identity)) continue;  // another copy has set it aside already
    const bool damaged = examined.found == Found::kDamaged;
    const std::optional<QString> renamed =
        SetAside(file, damaged ? QStringLiteral(u"damaged") : QStringLiteral(u"foreign"));
    if (renamed) QFile::remove(CheckMark(file));
    if (!renamed) return cannot(HistoryCannot::kCannotSetAside);
    said.what = damaged ? HistoryOpened::kDamagedSetAside : HistoryOpened::kForeignSetAside;
    said.set_aside = *renamed;
  }
  return cannot(HistoryCannot::kDamagedAgain);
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

void HistoryDb::Failed(const QSqlError& error) const {
  if (error.isValid()) error_ = error.text();
  if (!IsDamage(error) || file_.isEmpty()) return;
  QFile mark(CheckMark(file_));
  if (mark.open(QIODevice::WriteOnly)) mark.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

Pruned HistoryDb::Prune(int keep_days, const QDate& today) {
  Pruned pruned;
  if (keep_days < 1 || !today.isValid()) {
    pruned.too_few_days = true;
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

}  // namespace qinglan
