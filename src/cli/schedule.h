// The daily unattended run on systemd: a user service that runs `qinglan-cli run` and a timer that
// starts it once a day, switched on with systemctl. Where the package's units are installed, enable
// writes only drop-ins beside them (the time, the settings, the program when it is another one), so
// the package's units keep working and updating; elsewhere it writes both units into the user's unit
// folder. The service carries the settings file and XDG folders of the shell that enabled it, so the
// timer's run reads what that shell's run reads. Where no systemd user manager can be reached nothing
// is written and the equivalent crontab line is given.
//
// The units are made here in code, not from template files: the one delicate part is how the program's
// path is quoted for systemd, and keeping it in one function keeps it tested. A package that wants to
// install them can write ServiceUnit("/usr/bin/qinglan-cli") and TimerUnit(DefaultScheduleTime()).
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTime>
#include <optional>
#include <utility>
#include <vector>

namespace qinglan {

inline constexpr char16_t kServiceUnitName[] = u"qinglan-daily.service";
inline constexpr char16_t kTimerUnitName[] = u"qinglan-daily.timer";
// The timer starts the run at a random moment within this much after the chosen time, so that runs do
// not reach the site at the same second every day.
inline constexpr char16_t kRandomizedDelay[] = u"15min";
// The drop-in enable writes into qinglan-daily.{service,timer}.d/ beside packaged units.
inline constexpr char16_t kDropInName[] = u"qinglan-cli.conf";
// Where the package installs its user units.
inline constexpr char16_t kPackagedUnitFolder[] = u"/usr/lib/systemd/user";
// The first line of every file enable writes; disable removes only files that begin with it.
inline constexpr char16_t kWrittenByMark[] =
    u"# Written by `qinglan-cli schedule enable`; `qinglan-cli schedule disable` removes it.";

// What the service gives the run besides the program.
struct ServiceSettings {
  // TimeoutStartSec= in minutes; 0: none.
  int timeout_minutes = 0;
  // Environment= assignments, name and value (the values absolute paths, checked by
  // EnvironmentToCarry).
  std::vector<std::pair<QString, QString>> environment;
};

// The variables that choose what a run reads and writes, in the order units carry them.
[[nodiscard]] QStringList CarriedVariables();

// The folders a scheduled run may not see as this shell does: /tmp, /run (with /run/user and
// $XDG_RUNTIME_DIR), /dev/shm and /proc. Each is emptied at boot or logout or may be private to a
// session (a private /tmp, /proc/self/fd of a process substitution), so a path there can be gone or
// another file when the timer fires.
[[nodiscard]] QStringList SessionOnlyFolders();

// The carried variables set in env that a run will take (an XDG folder that is not absolute is
// ignored by the run, so it is not carried; QINGLAN_SETTINGS is made absolute against working_dir),
// or why they cannot be carried: a value in one of session_only (or a symbolic link into one), or one
// holding a control character.
struct CarriedEnvironment {
  std::vector<std::pair<QString, QString>> variables;
  QString problem;  // empty: none
};
[[nodiscard]] CarriedEnvironment EnvironmentToCarry(const QProcessEnvironment& env,
                                                    const QStringList& session_only,
                                                    const QString& working_dir);

// Environment="NAME=value" with the value quoted for systemd: backslashes and double quotes
// escaped, "%" doubled (a specifier otherwise). The value must hold no control character.
[[nodiscard]] QString EnvironmentLine(const QString& name, const QString& value);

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
[[nodiscard]] std::optional<QString> ServiceUnit(const QString& cli_path,
                                                 const ServiceSettings& settings = {});

// A drop-in for the packaged service: the settings, and the program in place of the package's when
// cli_path is given. Nothing when ServiceExecProblem says why cli_path cannot run.
[[nodiscard]] std::optional<QString> ServiceDropIn(const std::optional<QString>& cli_path,
                                                   const ServiceSettings& settings);

// A drop-in for the packaged timer that replaces its time with `at` (valid).
[[nodiscard]] QString TimerDropIn(QTime at);

// The timer unit: daily at `at` (seconds dropped), Persistent=true so a day missed while the computer
// was off runs at the next start, and RandomizedDelaySec. `at` must be valid.
[[nodiscard]] QString TimerUnit(QTime at);

// The time a timer unit written by TimerUnit (or a drop-in by TimerDropIn) holds; nothing for any
// other text.
[[nodiscard]] std::optional<QTime> TimerUnitTime(const QString& unit);

// "MM HH * * * NAME='value' 'cli_path' run": the environment and the path quoted for the shell, with
// cron's "%" escaped. Nothing when the path holds a control character, which no crontab line can carry.
[[nodiscard]] std::optional<QString> CrontabLine(
    const QString& cli_path, QTime at, const std::vector<std::pair<QString, QString>>& environment = {});

// Where things are; tests point them at a fake systemctl and temporary folders.
struct ScheduleOptions {
  QString systemctl;             // the systemctl program; empty: found on PATH
  QString crontab;               // the crontab program; empty: found on PATH
  QString unit_folder;           // empty: the user manager's, else UserUnitFolder()
  QString packaged_unit_folder;  // empty: kPackagedUnitFolder
  // The environment whose settings the run keeps; nothing: this process's.
  std::optional<QProcessEnvironment> environment;
  // Where a carried path may not live; nothing: SessionOnlyFolders().
  std::optional<QStringList> session_only;
  // The service's TimeoutStartSec; 0: none.
  int timeout_minutes = 0;
  int command_timeout_ms = 30000;
};

// $XDG_CONFIG_HOME/systemd/user, else ~/.config/systemd/user: the user manager's own unit folder as
// this shell sees it, taken when the manager does not say where it reads units (the manager's
// XDG_CONFIG_HOME may not be the shell's).
[[nodiscard]] QString UserUnitFolder();

// What a schedule command did. The caller prints out to stdout and err to stderr and exits with
// exit_code: 0 done; 1 not done (no systemd user manager, systemctl refused, a file could not be
// written or removed); 2 usage (a program path systemd or cron cannot run, an invalid time).
struct ScheduleResult {
  int exit_code = 0;
  QStringList out;
  QStringList err;
};

// Writes the drop-ins (packaged units installed) or both units (not), atomically, and runs
// `systemctl --user daemon-reload` and `systemctl --user enable --now qinglan-daily.timer`. cli_path
// is the absolute path of qinglan-cli. Files of those names that enable did not write are left alone:
// a unit of the user's own is not replaced (exit 1). Exit 2 when the settings cannot be carried. All
// or nothing: where no user manager answers, nothing is written and out holds the crontab line; where
// systemctl fails, the files are put back as they were.
[[nodiscard]] ScheduleResult EnableSchedule(const QString& cli_path, QTime at,
                                            const ScheduleOptions& options = {});

// `systemctl --user disable --now qinglan-daily.timer`, removes the files enable wrote (and only
// those), daemon-reload. Without a user manager it removes them (and the timer's enablement link) and
// reminds of a crontab line.
[[nodiscard]] ScheduleResult DisableSchedule(const ScheduleOptions& options = {});

// The files that make the schedule, what will run, when, with which settings and bound, and what
// `systemctl --user list-timers` says.
[[nodiscard]] ScheduleResult ShowSchedule(const ScheduleOptions& options = {});

}  // namespace qinglan
