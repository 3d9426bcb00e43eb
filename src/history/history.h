// The history of account runs: one SQLite file (Qt SQL's QSQLITE driver) that every front end writes,
// so the record is whole whichever of them ran. A run is one account's turn: its start and end, the
// front end, how it ended, the points before and after and the sign-in reply; a step is one task
// request and the reply the status line showed for it.
//
// The file is owner-only (0600) in an owner-only folder. It is kept in WAL mode with a 5 s busy
// timeout, so a window and a scheduled run can write at the same time; every write is its own
// transaction, durable when the call returns. Texts are stored as Unicode; times as UTC epoch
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
#include <optional>
#include <utility>
#include <vector>

namespace qinglan {

enum class FrontEnd { kWindow, kCli };

// Stored as the texts "running", "done", "failed", "needs_you", "skipped".
enum class Outcome {
  kRunning,      // begun and never ended: still going, or the program died
  kDone,         // everything asked for was done
  kFailed,       // the network or the site failed
  kNeedsYou,     // a person must act: captcha asked, wrong password, no password remembered or usable
  kSkipped,      // another run of the account held it
  kInterrupted,  // ended before its end: its window closed, its process stopped, the member logged out
};

QString OutcomeName(Outcome outcome);
QString FrontEndName(FrontEnd front_end);

struct RunEnd {
  Outcome outcome = Outcome::kDone;
  QString detail{};  // why, for failed and needs_you: shown to the user as it is
  std::optional<qint64> points_before{};
  std::optional<qint64> points_after{};
  QString sign_in_reply{};  // the site's reply to the daily sign-in; empty when there was none
  QDateTime end{};          // invalid: now
  bool signed_in = false;   // the sign-in reply said signed in, or signed in already today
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
};

struct StepRecord {
  qint64 run = 0;
  QString task{};
  QString reply{};
  QDateTime time{};  // UTC
};

// One account on one local day.
struct AccountDay {
  QString account{};
  // A run that day recorded a reply to the sign-in (the site's wording says whether it was the
  // first of the day); sign_in_reply is the latest of them.
  bool signed_in = false;
  QString sign_in_reply{};
  int tasks_claimed = 0;           // different tasks with a step that day
  std::optional<qint64> points{};  // the latest known by the day's end, from that day or before
  std::optional<qint64> gain{};    // the day's latest known points minus its first "points before"
  bool needs_attention = false;    // the latest run up to the day's end, skipped ones aside, needs you
  Outcome last_outcome = Outcome::kRunning;  // of that run (a skipped one when there is no other)
  QString last_detail{};                     // of that run
};

struct DayPoints {
  QDate day{};  // local
  qint64 points = 0;
};

struct AccountPoints {
  QString account{};
  std::vector<DayPoints> days{};  // ascending; from the first day with points known, on or before it
};

// $XDG_DATA_HOME/qinglan/history.sqlite, XDG_DATA_HOME defaulting to ~/.local/share (a relative
// value is ignored, as the XDG rules say).
QString HistoryFilePath();

class HistoryDb {
 public:
  // Opens the file at path, creating it and its missing folders (0700) when needed; an existing
  // file is made owner-only. A file that is not a database, a damaged one, or another program's
  // database is renamed to "<path>.damaged-YYYYMMDD-HHMMSS" or "<path>.foreign-YYYYMMDD-HHMMSS"
  // (its -wal, -journal and -shm files with it), never emptied or deleted, and a new file takes
  // its place; *message (for the user, in the program's language) then says so. An older file of
  // ours is brought to the current layout in one transaction. A file written by a newer version
  // is left as it is and not opened, since this version can neither read its layout with
  // certainty nor write it without harm. Nothing, with *message saying why, then, and also when
  // the file cannot be opened at all (the caller runs on without history). message may be null;
  // it is cleared when there is nothing to say.
  static std::optional<HistoryDb> Open(const QString& path, QString* message);

  HistoryDb(HistoryDb&& other) noexcept;
  HistoryDb& operator=(HistoryDb&& other) noexcept;
  HistoryDb(const HistoryDb&) = delete;
  HistoryDb& operator=(const HistoryDb&) = delete;
  ~HistoryDb();

  // The new run's id, "running" until EndRun; 0 when the write failed (the calls below then do
  // nothing). An invalid time means now.
  qint64 BeginRun(const QString& account, FrontEnd front_end, const QDateTime& start = {});
  // task is the task's name as the user knows it, without progress counts; one task may have
  // many steps. False when nothing was written.
  bool AddStep(qint64 run, const QString& task, const QString& reply, const QDateTime& time = {});
  bool EndRun(qint64 run, const RunEnd& end);

  // The task boxes ticked at the account's latest one-click run in the window (names such as "a9"),
  // which unattended runs may take again; nothing when the account never ran one here.
  bool SaveTaskBoxes(const QString& account, const QStringList& boxes, const QDateTime& time = {});
  [[nodiscard]] std::optional<QStringList> TaskBoxes(const QString& account) const;

  // Runs started at or after since (invalid: all), of one account or of all, newest first.
  [[nodiscard]] std::vector<RunRecord> Runs(const std::optional<QString>& account,
                                            const QDateTime& since) const;
  // The run's steps in the order they were written.
  [[nodiscard]] std::vector<StepRecord> Steps(qint64 run) const;
  // Every account with a run up to the end of the local day (today: QDate::currentDate()), by name.
  [[nodiscard]] std::vector<AccountDay> Today(const QDate& day) const;
  // The last known points at the end of each of the days local days ending with last_day, of one
  // account or of each, by name.
  [[nodiscard]] std::vector<AccountPoints> PointsSeries(const std::optional<QString>& account,
                                                        const QDate& last_day, int days) const;

  // What went wrong in the last call that failed; Qt's and SQLite's words.
  [[nodiscard]] QString LastError() const { return error_; }

 private:
  explicit HistoryDb(QString connection) : connection_(std::move(connection)) {}
  void Close();

  QString connection_;  // the Qt SQL connection's name, unique in the process; empty once moved from
  mutable QString error_;
};

}  // namespace qinglan
