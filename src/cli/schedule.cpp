#include "cli/schedule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <array>
#include <utility>

namespace qinglan {
namespace {

QString Str(const char16_t* text) {
  return QString::fromUtf16(text);
}

QString HoursMinutes(QTime at) {
  return at.toString(QStringLiteral(u"HH:mm"));
}

bool IsControl(QChar c) {
  return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

struct Ran {
  bool ok = false;  // started, ended by itself, exit code 0
  QString out;
  QString err;
};

Ran RunProgram(const QString& program, const QStringList& arguments, int timeout_ms) {
  QProcess process;
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(program, arguments);
  Ran ran;
  if (!process.waitForStarted(timeout_ms)) {
    ran.err = process.errorString();
    return ran;
  }
  if (!process.waitForFinished(timeout_ms)) {
    process.kill();
    process.waitForFinished();
    ran.err = QStringLiteral(u"did not end within %1 s").arg(timeout_ms / 1000);
    return ran;
  }
  ran.out = QString::fromUtf8(process.readAllStandardOutput());
  ran.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
  ran.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  if (!ran.ok && ran.err.isEmpty()) {
    ran.err = process.exitStatus() == QProcess::NormalExit
                  ? QStringLiteral(u"exit code %1").arg(process.exitCode())
                  : QStringLiteral(u"crashed");
  }
  return ran;
}

// systemctl --user, when a user manager answers.
class UserManager {
 public:
  explicit UserManager(const ScheduleOptions& options) : timeout_ms_(options.command_timeout_ms) {
    program_ = options.systemctl.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral(u"systemctl"))
                                           : options.systemctl;
    if (program_.isEmpty()) {
      why_not_ = QStringLiteral(u"systemctl was not found");
      return;
    }
    // Any question to the manager tells whether one answers; its version is a harmless one.
    const Ran probe = Run({QStringLiteral(u"show"), QStringLiteral(u"--property=Version")});
    if (!probe.ok) why_not_ = QStringLiteral(u"systemctl --user cannot reach a user manager: ") + probe.err;
  }
  bool Reachable() const { return why_not_.isEmpty(); }
  const QString& WhyNot() const { return why_not_; }
  Ran Run(QStringList arguments) const {
    arguments.prepend(QStringLiteral(u"--user"));
    return RunProgram(program_, arguments, timeout_ms_);
  }

 private:
  QString program_;
  QString why_not_;
  int timeout_ms_;
};

std::optional<QByteArray> ReadIfPresent(const QString& path) {
  QFile file(path);
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

bool WriteAtomically(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Puts a unit file back as it was before this command: its old bytes, or no file.
void Restore(const QString& path, const std::optional<QByteArray>& before) {
  if (before) {
    WriteAtomically(path, *before);
  } else {
    QFile::remove(path);
  }
}

struct UnitPaths {
  QString folder;
  QString service;
  QString timer;
};

UnitPaths PathsOf(const ScheduleOptions& options) {
  UnitPaths paths;
  paths.folder = options.unit_folder.isEmpty() ? UserUnitFolder() : options.unit_folder;
  paths.service = paths.folder + u'/' + Str(kServiceUnitName);
  paths.timer = paths.folder + u'/' + Str(kTimerUnitName);
  return paths;
}

ScheduleResult Failed(int code, QStringList err) {
  ScheduleResult result;
  result.exit_code = code;
  result.err = std::move(err);
  return result;
}

}  // namespace

QTime DefaultScheduleTime() {
  return QTime(8, 30);
}

std::optional<QTime> ParseTime(QStringView text) {
  if (text.size() != 5 || text[2] != u':') return std::nullopt;
  for (qsizetype i : {0, 1, 3, 4}) {
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
  }
  const int hour = text.left(2).toInt();
  const int minute = text.mid(3, 2).toInt();
  if (hour > 23 || minute > 59) return std::nullopt;
  return QTime(hour, minute);
}

QString ServiceExecProblem(const QString& cli_path) {
  if (cli_path.isEmpty() || !cli_path.startsWith(u'/')) {
    return QStringLiteral(u"the program path is not absolute: ") + cli_path;
  }
  for (QChar c : cli_path) {
    if (c == u'"' || c == u'\'' || c == u'\\' || IsControl(c)) {
      return QStringLiteral(
                 u"systemd does not start a program whose path holds a quote, a backslash or a control "
                 u"character; move qinglan-cli to a folder without them: ") +
             cli_path;
    }
  }
  return {};
}

std::optional<QString> ServiceUnit(const QString& cli_path) {
  if (!ServiceExecProblem(cli_path).isEmpty()) return std::nullopt;
  // Quoted for the spaces; "%" starts a specifier everywhere in a unit, so it is doubled. "$" stays:
  // systemd expands variables only in the arguments, never in the program's path.
  QString quoted = cli_path;
  quoted.replace(u'%', QStringLiteral(u"%%"));
  return QStringLiteral(
             u"[Unit]\n"
             u"Description=Qinglan daily sign-in and tasks for the saved accounts\n"
             u"\n"
             u"[Service]\n"
             u"Type=oneshot\n"
             u"ExecStart=\"") +
         quoted + QStringLiteral(u"\" run\n");
}

QString TimerUnit(QTime at) {
  const QString hm = HoursMinutes(at);
  return QStringLiteral(u"[Unit]\nDescription=Daily Qinglan run at ") + hm +
         QStringLiteral(u"\n\n[Timer]\nOnCalendar=*-*-* ") + hm +
         QStringLiteral(
             u":00\n"
             u"Persistent=true\n"
             u"RandomizedDelaySec=") +
         Str(kRandomizedDelay) +
         QStringLiteral(
             u"\n"
             u"AccuracySec=1min\n"
             u"Unit=") +
         Str(kServiceUnitName) +
         QStringLiteral(
             u"\n"
             u"\n"
             u"[Install]\n"
             u"WantedBy=timers.target\n");
}

std::optional<QTime> TimerUnitTime(const QString& unit) {
  const QString key = QStringLiteral(u"OnCalendar=*-*-* ");
  for (QStringView line : QStringView(unit).split(u'\n')) {
    if (!line.startsWith(key)) continue;
    line = line.mid(key.size());
    if (line.size() != 8 || !line.endsWith(QStringLiteral(u":00"))) return std::nullopt;
    return ParseTime(line.left(5));
  }
  return std::nullopt;
}

std::optional<QString> CrontabLine(const QString& cli_path, QTime at) {
  QString quoted;
  for (QChar c : cli_path) {
    if (IsControl(c)) return std::nullopt;
    if (c == u'\'') {
      quoted += QStringLiteral(u"'\\''");
    } else if (c == u'%') {
      // cron turns an unescaped "%" into a line break and takes "\%" for "%" before the shell sees
      // the line; outside the single quotes the shell then takes that "%" as it is.
      quoted += QStringLiteral(u"'\\%'");
    } else {
      quoted += c;
    }
  }
  return QStringLiteral(u"%1 %2 * * * '%3' run").arg(at.minute()).arg(at.hour()).arg(quoted);
}

QString UserUnitFolder() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral(u"/.config");
  return base + QStringLiteral(u"/systemd/user");
}

ScheduleResult EnableSchedule(const QString& cli_path, QTime at, const ScheduleOptions& options) {
  if (!at.isValid()) return Failed(2, {QStringLiteral(u"no valid time of day given")});
  const QFileInfo program(cli_path);
  if (QDir::isRelativePath(cli_path) || !program.isFile() || !program.isExecutable()) {
    return Failed(2, {QStringLiteral(u"no program to schedule at ") + cli_path});
  }

  const UserManager manager(options);
  if (!manager.Reachable()) {
    const std::optional<QString> line = CrontabLine(cli_path, at);
    if (!line) {
      return Failed(2,
                    {manager.WhyNot(),
                     QStringLiteral(u"and cron cannot run a program whose path holds a control character: ") +
                         cli_path});
    }
    ScheduleResult result = Failed(
        1,
        {manager.WhyNot(), QStringLiteral(u"Nothing was written. To run daily with cron instead, add this "
                                          u"line with `crontab -e` (cron runs it only when the computer is "
                                          u"on at that minute):")});
    result.out = QStringList{*line};
    return result;
  }
  if (const QString problem = ServiceExecProblem(cli_path); !problem.isEmpty()) return Failed(2, {problem});

  const UnitPaths paths = PathsOf(options);
  if (!QDir().mkpath(paths.folder)) {
    return Failed(1, {QStringLiteral(u"cannot make the folder ") + paths.folder});
  }
  const std::optional<QByteArray> service_before = ReadIfPresent(paths.service);
  const std::optional<QByteArray> timer_before = ReadIfPresent(paths.timer);
  auto undo = [&] {
    Restore(paths.service, service_before);
    Restore(paths.timer, timer_before);
  };
  if (!WriteAtomically(paths.service, ServiceUnit(cli_path)->toUtf8()) ||
      !WriteAtomically(paths.timer, TimerUnit(at).toUtf8())) {
    undo();
    return Failed(1, {QStringLiteral(u"cannot write the units in ") + paths.folder});
  }
  if (const Ran reload = manager.Run({QStringLiteral(u"daemon-reload")}); !reload.ok) {
    undo();
    manager.Run({QStringLiteral(u"daemon-reload")});
    return Failed(1, {QStringLiteral(u"systemctl --user daemon-reload failed: ") + reload.err,
                      QStringLiteral(u"The units were put back as they were.")});
  }
  const Ran enable = manager.Run({QStringLiteral(u"enable"), QStringLiteral(u"--now"), Str(kTimerUnitName)});
  if (!enable.ok) {
    if (!timer_before) {
      manager.Run({QStringLiteral(u"disable"), QStringLiteral(u"--now"), Str(kTimerUnitName)});
    }
    undo();
    manager.Run({QStringLiteral(u"daemon-reload")});
    return Failed(1, {QStringLiteral(u"systemctl --user enable --now failed: ") + enable.err,
                      QStringLiteral(u"The units were put back as they were.")});
  }
  ScheduleResult result;
  result.out = QStringList{
      QStringLiteral(u"Daily run enabled at %1, starting up to %2 later at random; a day missed while the "
                     u"computer was off runs at its next start.")
          .arg(HoursMinutes(at), Str(kRandomizedDelay)),
      QStringLiteral(u"Units: ") + paths.service + QStringLiteral(u", ") + paths.timer,
      QStringLiteral(
          u"It runs while you are logged in; `loginctl enable-linger` lets it run when you are not."),
  };
  return result;
}

ScheduleResult DisableSchedule(const ScheduleOptions& options) {
  const UnitPaths paths = PathsOf(options);
  const UserManager manager(options);
  ScheduleResult result;
  if (manager.Reachable()) {
    const Ran disable =
        manager.Run({QStringLiteral(u"disable"), QStringLiteral(u"--now"), Str(kTimerUnitName)});
    // Without its file the timer cannot be enabled, and systemctl says so; with it, a failure means the
    // timer may still run, so its files stay for another try.
    if (!disable.ok && QFile::exists(paths.timer)) {
      return Failed(1, {QStringLiteral(u"systemctl --user disable --now failed: ") + disable.err});
    }
  } else {
    result.err << manager.WhyNot()
               << QStringLiteral(u"If you scheduled the run with cron, remove its line with `crontab -e`.");
  }
  QStringList removed;
  QStringList to_remove{paths.service, paths.timer};
  // Without a manager to undo it, the timer's enablement link goes with the files.
  const QString wants = paths.folder + QStringLiteral(u"/timers.target.wants/") + Str(kTimerUnitName);
  if (!manager.Reachable() && QFileInfo(wants).isSymLink()) to_remove << wants;
  for (const QString& path : to_remove) {
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink()) continue;
    if (QFile::remove(path)) {
      removed << path;
    } else {
      result.exit_code = 1;
      result.err << QStringLiteral(u"cannot remove ") + path;
    }
  }
  if (manager.Reachable() && !removed.isEmpty()) {
    if (const Ran reload = manager.Run({QStringLiteral(u"daemon-reload")}); !reload.ok) {
      result.exit_code = 1;
      result.err << QStringLiteral(u"systemctl --user daemon-reload failed: ") + reload.err;
    }
  }
  result.out << (removed.isEmpty()
                     ? QStringLiteral(u"No daily run was scheduled.")
                     : QStringLiteral(u"Daily run disabled; removed ") + removed.join(QStringLiteral(u", ")));
  return result;
}

ScheduleResult ShowSchedule(const ScheduleOptions& options) {
  const UnitPaths paths = PathsOf(options);
  ScheduleResult result;
  const std::optional<QByteArray> service = ReadIfPresent(paths.service);
  result.out << paths.service + (service ? QStringLiteral(u": present") : QStringLiteral(u": absent"));
  if (const std::optional<QByteArray> timer = ReadIfPresent(paths.timer)) {
    const std::optional<QTime> at = TimerUnitTime(QString::fromUtf8(*timer));
    result.out << paths.timer + (at ? QStringLiteral(u": present, daily at ") + HoursMinutes(*at)
                                    : QStringLiteral(u": present, with no time written by qinglan-cli"));
  } else {
    result.out << paths.timer + QStringLiteral(u": absent");
  }
  const UserManager manager(options);
  if (!manager.Reachable()) {
    result.err << manager.WhyNot() << QStringLiteral(u"A cron schedule, if any, shows in `crontab -l`.");
    return result;
  }
  const Ran timers =
      manager.Run({QStringLiteral(u"list-timers"), QStringLiteral(u"--all"), Str(kTimerUnitName)});
  if (!timers.ok) {
    result.exit_code = 1;
    result.err << QStringLiteral(u"systemctl --user list-timers failed: ") + timers.err;
    return result;
  }
  for (QStringView line : QStringView(timers.out).split(u'\n')) {
    while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
    result.out << line.toString();
  }
  while (!result.out.isEmpty() && result.out.back().isEmpty()) result.out.removeLast();
  return result;
}

}  // namespace qinglan
