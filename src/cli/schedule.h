// The daily unattended run on systemd: a user service that runs `qinglan-cli run` and a timer that
// starts it once a day, written under the user's unit folder and switched on with systemctl. Where no
// systemd user manager can be reached nothing is written and the equivalent crontab line is given.
//
// The units are made here in code, not from template files: the one delicate part is how the program's
// path is quoted for systemd, and keeping it in one function keeps it tested. A package that wants to
// install them can write ServiceUnit("/usr/bin/qinglan-cli") and TimerUnit(DefaultScheduleTime()).
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTime>
#include <optional>

namespace qinglan {

inline constexpr char16_t kServiceUnitName[] = u"qinglan-daily.service";
inline constexpr char16_t kTimerUnitName[] = u"qinglan-daily.timer";
// The timer starts the run at a random moment within this much after the chosen time, so that runs do
// not reach the site at the same second every day.
inline constexpr char16_t kRandomizedDelay[] = u"15min";

// 08:30: the computer is likely on, and a day it was not is caught up at the next start.
[[nodiscard]] QTime DefaultScheduleTime();

// "HH:MM", two digits each, 00:00 to 23:59; nothing else.
[[nodiscard]] std::optional<QTime> ParseTime(QStringView text);

// Why systemd could not start the program at cli_path, in a line for the user; empty when it can.
// systemd refuses a relative path, and quotes, backslashes and control characters in a program's path.
[[nodiscard]] QString ServiceExecProblem(const QString& cli_path);

// The service unit running `cli_path run` once (Type=oneshot); nothing when ServiceExecProblem says
// why not. It asks for no network target: a user manager has none (network-online.target is a system
// unit), and a run that finds no network ends with its failure code and the next day tries again.
[[nodiscard]] std::optional<QString> ServiceUnit(const QString& cli_path);

// The timer unit: daily at `at` (seconds dropped), Persistent=true so a day missed while the computer
// was off runs at the next start, and RandomizedDelaySec. `at` must be valid.
[[nodiscard]] QString TimerUnit(QTime at);

// The time a timer unit written by TimerUnit holds; nothing for any other text.
[[nodiscard]] std::optional<QTime> TimerUnitTime(const QString& unit);

// "MM HH * * * 'cli_path' run": the path quoted for the shell, with cron's "%" escaped. Nothing when
// the path holds a control character, which no crontab line can carry.
[[nodiscard]] std::optional<QString> CrontabLine(const QString& cli_path, QTime at);

// Where things are; tests point them at a fake systemctl and a temporary folder.
struct ScheduleOptions {
  QString systemctl;    // the systemctl program; empty: found on PATH
  QString unit_folder;  // empty: UserUnitFolder()
  int command_timeout_ms = 30000;
};

// $XDG_CONFIG_HOME/systemd/user, else ~/.config/systemd/user: the user manager's own unit folder.
[[nodiscard]] QString UserUnitFolder();

// What a schedule command did. The caller prints out to stdout and err to stderr and exits with
// exit_code: 0 done; 1 not done (no systemd user manager, systemctl refused, a file could not be
// written or removed); 2 usage (a program path systemd or cron cannot run, an invalid time).
struct ScheduleResult {
  int exit_code = 0;
  QStringList out;
  QStringList err;
};

// Writes both units (atomically) and runs `systemctl --user daemon-reload` and
// `systemctl --user enable --now qinglan-daily.timer`. cli_path is the absolute path of qinglan-cli.
// All or nothing: where no user manager answers, nothing is written and out holds the crontab line;
// where systemctl fails, the unit files are put back as they were.
[[nodiscard]] ScheduleResult EnableSchedule(const QString& cli_path, QTime at,
                                            const ScheduleOptions& options = {});

// `systemctl --user disable --now qinglan-daily.timer`, removes both units, daemon-reload. Without a
// user manager it removes the files (and the timer's enablement link) and reminds of a crontab line.
[[nodiscard]] ScheduleResult DisableSchedule(const ScheduleOptions& options = {});

// Whether the units exist, the time the timer holds, and what `systemctl --user list-timers` says.
[[nodiscard]] ScheduleResult ShowSchedule(const ScheduleOptions& options = {});

}  // namespace qinglan
