// The history of account runs: one SQLite file (Qt SQL's QSQLITE driver) that every front end writes,
// so the record is whole whichever of them ran. A run is one account's turn: its start and end, the
// front end, how it ended, the points before and after and the sign-in reply; a step is one task
// request and the reply the status line showed for it.
//
// The file is owner-only (0600) in an owner-only folder. It is kept in WAL mode with a 30 s busy
// timeout, so a window and a scheduled run can write at the same time; every write is its own
// transaction, durable when the call returns, and each run's end folds the WAL back into the file
// (a damaged WAL then costs at most the run in progress). A RunWriter keeps what could not be
// written and writes it at the run's end. Texts are stored as Unicode; times as UTC epoch
// milliseconds. There is no place for a password or a cookie.
//
// A HistoryDb belongs to the thread that opened it (a Qt SQL connection may not change threads);
// any number of them, in one process or many, may be open on one file. Account names match
// without ASCII case, as in the saved-account file.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runs/outcome.h"

class QSqlError;

namespace qinglan {

enum class FrontEnd { kWindow, kCli };

// The history's word of an outcome ("needs_you") and of a reason ("password_refused"; empty for none).
QString OutcomeName(Outcome outcome);
QString ReasonName(RunReason reason);
QString FrontEndName(FrontEnd front_end);

struct RunEnd {
  Outcome outcome = Outcome::kDone;
  // What goes with the reason, shown as it is: the site's text decoded, a signal's name, who holds
  // the account. Never a sentence of the program's own (an older row's detail may be one).
  QString detail{};
  std::optional<qint64> points_before{};
  std::optional<qint64> points_after{};
  QString sign_in_reply{};  // the site's reply to the daily sign-in; empty when there was none
  QDateTime end{};          // invalid: now
  // The site's sign-in reply said signed in, or already signed in today. A fact the caller read
  // from the reply, never guessed here from its wording.
  bool signed_in = false;
  RunReason reason = RunReason::kNone;  // why it ended so; its outcome is OutcomeOf(reason) unless done
  std::string site_text{};              // the site's own text behind the reason, as its bytes came
  QString account{};                    // whose run it was
};

struct RunRecord {
  qint64 id = 0;
  QString account{};
  FrontEnd front_end = FrontEnd::kWindow;
  QDateTime start{};  // UTC
  QDateTime end{};    // UTC; invalid while running
  Outcome outcome = Outcome::kRunning;
  QString detail{};
  std::optional<qint64> points_before{};
  std::optional<qint64> points_after{};
  QString sign_in_reply{};
  bool signed_in = false;
  RunReason reason = RunReason::kNone;  // none for an older row: its detail then says why
};

struct StepRecord {
  qint64 run = 0;
  QString task{};
  QString reply{};
  QDateTime time{};      // UTC
  bool claimed = false;  // the step claimed the task's reward
};

// One account on one local day.
struct AccountDay {
  QString account{};
  bool signed_in = false;          // a run that day was told signed in (or already signed in)
  QString sign_in_reply{};         // the latest sign-in reply of the day; empty when there was none
  int tasks_claimed = 0;           // different tasks with a step that claimed a reward that day
  std::optional<qint64> points{};  // the latest known by the day's end, from that day or before
  std::optional<qint64> gain{};    // the day's latest known points minus its first "points before"
  bool needs_attention = false;    // the latest run up to the day's end, skipped ones aside, needs you
  // Of that run (a skipped one when there is no other); nothing when the account never ran.
  std::optional<Outcome> last_outcome{};
  QString last_detail{};
  RunReason last_reason = RunReason::kNone;
};

struct DayPoints {
  QDate day{};  // local
  qint64 points = 0;
};

struct AccountPoints {
  QString account{};
  std::vector<DayPoints> days{};  // ascending; from the first day with points known, on or before it
};

// One channel's notice at the end of an unattended run.
struct NoticeRecord {
  QDateTime time{};   // UTC; invalid when written: now
  QString channel{};  // "desktop", "webhook", "ntfy", ...
  bool sent = false;
  QString detail{};  // why it failed, without any token, key, password or address holding one
};

// $XDG_DATA_HOME/qinglan/history.sqlite, XDG_DATA_HOME defaulting to ~/.local/share (a relative
// value is ignored, as the XDG rules say).
QString HistoryFilePath();

// What HistoryDb::Prune removed and gave back.
struct Pruned {
  bool done = false;          // every old step is gone; else error says why (what was removed stays removed)
  qint64 steps = 0;           // step rows removed
  qint64 bytes = 0;           // how much smaller the file became
  bool too_few_days = false;  // not done: fewer than one day to keep (or no valid today) was asked
  QString error{};            // not done otherwise: Qt's and SQLite's words
};

// What HistoryDb::Open had to tell the user, as data; the front ends word it.
enum class HistoryOpened {
  kQuiet,            // nothing to say
  kCannotOpen,       // not opened (why, error): this time nothing is recorded
  kNewer,            // a newer version's layout (version, known_version), left as it is, not opened
  kDamagedSetAside,  // a damaged file was kept as set_aside; a new history was started
  kForeignSetAside,  // another program's database was kept as set_aside; a new history was started
};
// Why the file could not be opened.
enum class HistoryCannot {
  kError,                // the system's, Qt's or SQLite's words in error
  kChangedWhileOpening,  // another program changed the file while it was being opened
  kDamagedAgain,         // the new file was found damaged again
  kCannotSetAside,       // the file is damaged or another program's, and it cannot be renamed
};
struct HistoryOpening {
  HistoryOpened what = HistoryOpened::kQuiet;
  QString file{};       // the history file, absolute
  QString set_aside{};  // where the damaged or foreign file was kept
  HistoryCannot why = HistoryCannot::kError;
  QString error{};
  int version = 0;        // the newer file's layout
  int known_version = 0;  // the newest layout this version knows
  [[nodiscard]] bool Said() const { return what != HistoryOpened::kQuiet; }
};

// A run and its steps, written whole.
struct RecordedRun {
  RunRecord run{};  // its id is ignored: the file gives one
  std::vector<StepRecord> steps{};
};

struct HistoryOptions {
  // How long a write waits for another writer before it fails.
  std::chrono::milliseconds busy_timeout{30000};
  // Whether nothing may be running for account now: its run lock could be taken. Empty: the real
  // lock (AccountRunLock::TryLock), taken and let go at once.
  std::function<bool(const QString& account)> run_lock_free{};
};

class HistoryDb {
 public:
  // Opens the file at path, creating it and its missing folders (0700) when needed; an existing
  // file is made owner-only. A file that is not a database, a damaged one, or another program's
  // database is renamed to "<path>.damaged-YYYYMMDD-HHMMSS" or "<path>.foreign-YYYYMMDD-HHMMSS"
  // (its -wal, -journal and -shm files with it), never emptied or deleted, and a new file takes
  // its place; *said then says so. An older file of
  // ours is brought to the current layout in one transaction. The whole file's integrity is checked
  // only when opening it failed or a write reported damage since the last check, not at every open. A file
  // written by a newer version is left as it is and not opened, since this version can neither read its
  // layout with certainty nor write it without harm. Nothing, with *said saying why, then, and also when
  // the file cannot be opened at all (the caller runs on without history). said may be null; it is
  // quiet when there is nothing to say.
  //
  // Runs still "running" whose account's run lock is free were left by a process that is gone:
  // they are closed as interrupted, ending at their last step (else their start). A held lock,
  // even one this process holds, means the run may still be going, and its row is left alone.
  static std::optional<HistoryDb> Open(const QString& path, HistoryOpening* said,
                                       const HistoryOptions& options = {});
  // Opens an existing file of the current layout to read, and changes nothing: no folder or file
  // made, no layout brought up to date, no row closed, no mode changed. Nothing when there is no
  // file, or when it is not one this version reads as it stands (*older_layout then says whether Open
  // would make it one: an older layout); a write through it fails.
  static std::optional<HistoryDb> OpenToRead(const QString& path, bool* older_layout);

  HistoryDb(HistoryDb&& other) noexcept;
  HistoryDb& operator=(HistoryDb&& other) noexcept;
  HistoryDb(const HistoryDb&) = delete;
  HistoryDb& operator=(const HistoryDb&) = delete;
  ~HistoryDb();

  // The new run's id, "running" until EndRun; 0 when the write failed (the calls below then do
  // nothing). An invalid time means now.
  qint64 BeginRun(const QString& account, FrontEnd front_end, const QDateTime& start = {});
  // task is the task's name as the user knows it, without progress counts; one task may have
  // many steps. claimed: this step claimed the task's reward. False when nothing was written.
  bool AddStep(qint64 run, const QString& task, const QString& reply, bool claimed,
               const QDateTime& time = {});
  // The same for a step that claimed nothing.
  bool AddStep(qint64 run, const QString& task, const QString& reply, const QDateTime& time = {});
  // Ends the run whatever it was (a run closed as interrupted by another copy's Open is put
  // right), then folds the WAL into the file.
  bool EndRun(qint64 run, const RunEnd& end);

  // The task boxes ticked at the account's latest one-click run in the window (names such as "a9"),
  // which unattended runs may take again; nothing when the account never ran one here.
  bool SaveTaskBoxes(const QString& account, const QStringList& boxes, const QDateTime& time = {});
  [[nodiscard]] std::optional<QStringList> TaskBoxes(const QString& account) const;

  // A channel's notice at a run's end. False when nothing was written.
  bool AddNotice(const NoticeRecord& notice);
  // The notices written at or after since (invalid: all), oldest first.
  [[nodiscard]] std::vector<NoticeRecord> Notices(const QDateTime& since = {}) const;

  // Runs written whole (begin, steps and end) in one transaction, for runs recorded elsewhere
  // (sample histories). False, with nothing written, when it failed.
  bool AddRuns(const std::vector<RecordedRun>& runs);

  // Removes the task steps older than keep_days local days before today, a small batch per
  // transaction (a writer waiting meanwhile waits for one batch, not for all), then gives the freed
  // pages back to the file system. Runs, the points record, are kept.
  Pruned Prune(int keep_days, const QDate& today = QDate::currentDate());

  // Runs started at or after since (invalid: all), of one account or of all, newest first.
  [[nodiscard]] std::vector<RunRecord> Runs(const std::optional<QString>& account,
                                            const QDateTime& since) const;
  // The run's steps in the order they were written.
  [[nodiscard]] std::vector<StepRecord> Steps(qint64 run) const;
  // The same runs as Runs, each handed over with its steps as it is read, so that memory holds one
  // run at a time whatever the file's size. each returns false to stop. False when reading failed.
  bool ForEachRun(const std::optional<QString>& account, const QDateTime& since,
                  const std::function<bool(const RunRecord&, const std::vector<StepRecord>&)>& each) const;
  // The run shown as the last one: the latest with task steps (a login or a sign-in alone has
  // none); else the latest that did something; a skipped one when there is no other. Nothing
  // when there is no run at all.
  [[nodiscard]] std::optional<RunRecord> LastRun() const;
  // The local day (today: QDate::currentDate()) of each saved account, in the order given, run
  // or not; then of each other account that ran that day (a skipped run is no run), by name.
  // Names match without ASCII case; a saved account keeps the spelling given. Nothing when the
  // file could not be read (LastError says why; damage makes the next Open check the whole file).
  [[nodiscard]] std::optional<std::vector<AccountDay>> Today(const QDate& day,
                                                             const QStringList& saved_accounts = {}) const;
  // Each account whose runs saw points by the end of the local day last_day, by name: the accounts a
  // chart of points can draw.
  [[nodiscard]] std::vector<QString> AccountsWithPoints(const QDate& last_day) const;
  // The last known points at the end of each of the days local days ending with last_day, of each
  // account given (names match without ASCII case), in the order given, under the name given; an
  // account with no points known by then is left out.
  [[nodiscard]] std::vector<AccountPoints> PointsSeries(const std::vector<QString>& accounts,
                                                        const QDate& last_day, int days) const;

  // What went wrong in the last call that failed; Qt's and SQLite's words.
  [[nodiscard]] QString LastError() const { return error_; }

 private:
  friend class RunWriter;
  HistoryDb(QString connection, QString file, int busy_timeout_ms)
      : connection_(std::move(connection)), file_(std::move(file)), busy_timeout_ms_(busy_timeout_ms) {}
  void Close();
  void CloseAbandonedRuns(const std::function<bool(const QString&)>& run_lock_free);
  void Checkpoint();
  // Keeps the error of a write or read that failed; damage makes the next Open check the whole file.
  void Failed(const QSqlError& error) const;

  QString connection_;  // the Qt SQL connection's name, unique in the process; empty once moved from
  QString file_;
  int busy_timeout_ms_ = 0;
  mutable QString error_;
  // Opened to read: a row still running whose process is gone is read as interrupted.
  bool read_only_ = false;
  [[nodiscard]] RunRecord Settled(RunRecord run) const;
  [[nodiscard]] bool Abandoned(const QString& account, const QString& outcome) const;
};

// What RunWriter::End achieved.
struct RunWritten {
  bool written = false;     // the run's begin, every step and its end are in the file
  bool no_history = false;  // not written: there is no history file open, the run was kept in memory only
  QString error{};          // not written otherwise: Qt's and SQLite's words
};

// Records one run as it happens. Each write is tried at once; one that fails (the file busy past
// the timeout, a full disk, any error) is kept in memory with every write after it, and End
// writes them all, in order and in one transaction. Nothing is written twice. With no history
// the record is only kept in memory. The HistoryDb outlives it and is used on its own thread.
class RunWriter {
 public:
  RunWriter(HistoryDb* history, const QString& account, FrontEnd front_end, const QDateTime& start = {});
  RunWriter(const RunWriter&) = delete;
  RunWriter& operator=(const RunWriter&) = delete;

  // An invalid time means now.
  void Step(const QString& task, const QString& reply, bool claimed, const QDateTime& time = {});
  // Ends the run: its end is written, with everything kept before it in one transaction. A later
  // call (the first end stands) tries again what is still not written.
  RunWritten End(const RunEnd& end);

  // The run's id in the file; 0 while its begin is not written.
  [[nodiscard]] qint64 Id() const { return run_.id; }
  // The whole record as it happened, written or not.
  [[nodiscard]] const RunRecord& Run() const { return run_; }
  [[nodiscard]] const std::vector<StepRecord>& Steps() const { return steps_; }

 private:
  bool WriteKept();

  HistoryDb* history_;
  RunRecord run_;
  std::vector<StepRecord> steps_;
  std::size_t steps_written_ = 0;  // the first steps_written_ steps are in the file
  bool ended_ = false;
  bool end_written_ = false;
  QString error_;  // why the last write failed, until everything is written
};

}  // namespace qinglan
