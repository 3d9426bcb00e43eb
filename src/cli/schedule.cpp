#include "cli/schedule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <utility>
#include <variant>
#include <vector>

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

bool HasControl(const QString& text) {
  return std::any_of(text.begin(), text.end(), IsControl);
}

// The program as ExecStart= runs it: quoted for the spaces; "%" starts a specifier everywhere in a
// unit, so it is doubled. "$" stays: systemd expands variables only in the arguments, never in the
// program's path.
QString ExecStartLine(const QString& cli_path) {
  QString quoted = cli_path;
  quoted.replace(u'%', QStringLiteral(u"%%"));
  return QStringLiteral(u"ExecStart=\"") + quoted + QStringLiteral(u"\" run\n");
}

QString ServiceLines(const ServiceSettings& settings) {
  QString lines;
  for (const auto& [name, value] : settings.environment) lines += EnvironmentLine(name, value) + u'\n';
  if (settings.timeout_minutes > 0) {
    lines += QStringLiteral(u"TimeoutStartSec=%1min\n").arg(settings.timeout_minutes);
  }
  return lines;
}

bool Under(const QString& path, const QString& folder) {
  if (folder.isEmpty()) return false;
  const QString root = folder.endsWith(u'/') ? folder : folder + u'/';
  return path == folder || path.startsWith(root);
}

// The path with every symbolic link of its existing part resolved; the part not made yet as written.
QString RealPath(const QString& path) {
  QString existing = path;
  QString rest;
  while (!QFileInfo::exists(existing)) {
    const QString parent = QFileInfo(existing).path();
    if (parent == existing) return path;
    rest = u'/' + QFileInfo(existing).fileName() + rest;
    existing = parent;
  }
  return QDir::cleanPath(QFileInfo(existing).canonicalFilePath() + rest);
}

// Single quotes for the shell; cron's "%" escaped outside them (see CrontabLine).
std::optional<QString> ShellQuoted(const QString& text) {
  QString quoted = QStringLiteral(u"'");
  for (QChar c : text) {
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
  return quoted + u'\'';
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
    ran.err = QCoreApplication::translate("qinglan-cli", "did not end within %1 s").arg(timeout_ms / 1000);
    return ran;
  }
  ran.out = QString::fromUtf8(process.readAllStandardOutput());
  ran.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
  ran.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  if (!ran.ok && ran.err.isEmpty()) {
    ran.err = process.exitStatus() == QProcess::NormalExit
                  ? QCoreApplication::translate("qinglan-cli", "exit code %1").arg(process.exitCode())
                  : QCoreApplication::translate("qinglan-cli", "crashed");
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
      why_not_ = QCoreApplication::translate("qinglan-cli", "systemctl was not found");
      return;
    }
    // Any question to the manager tells whether one answers; its version is a harmless one, and its
    // unit search path says where it reads the user's units.
    const Ran probe = Run({QStringLiteral(u"show"), QStringLiteral(u"--property=Version"),
                           QStringLiteral(u"--property=UnitPath")});
    if (!probe.ok) {
      why_not_ =
          QCoreApplication::translate("qinglan-cli", "systemctl --user cannot reach a user manager: ") +
          probe.err;
      return;
    }
    // The manager puts "<folder>.control" before each folder it lets systemctl write; the one not
    // under /run is the user's lasting unit folder, wherever the manager's XDG_CONFIG_HOME put it.
    for (QStringView line : QStringView(probe.out).split(u'\n')) {
      if (!line.startsWith(u"UnitPath=")) continue;
      for (QStringView entry : line.mid(9).split(u' ', Qt::SkipEmptyParts)) {
        if (entry.startsWith(u'/') && entry.endsWith(u"/systemd/user.control") &&
            !entry.startsWith(u"/run/")) {
          unit_folder_ = entry.chopped(8).toString();
        }
      }
    }
  }
  bool Reachable() const { return why_not_.isEmpty(); }
  // The folder the manager reads the user's units from; empty when it did not say.
  const QString& UnitFolder() const { return unit_folder_; }
  const QString& WhyNot() const { return why_not_; }
  Ran Run(QStringList arguments) const {
    arguments.prepend(QStringLiteral(u"--user"));
    return RunProgram(program_, arguments, timeout_ms_);
  }

 private:
  QString program_;
  QString why_not_;
  QString unit_folder_;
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
  QString service_drop_in;
  QString timer_drop_in;
  QString packaged_service;
  QString packaged_timer;
  bool packaged = false;  // both packaged units are installed
};

UnitPaths PathsOf(const ScheduleOptions& options, const UserManager& manager) {
  UnitPaths paths;
  paths.folder = !options.unit_folder.isEmpty()    ? options.unit_folder
                 : !manager.UnitFolder().isEmpty() ? manager.UnitFolder()
                                                   : UserUnitFolder();
  paths.service = paths.folder + u'/' + Str(kServiceUnitName);
  paths.timer = paths.folder + u'/' + Str(kTimerUnitName);
  paths.service_drop_in = paths.service + QStringLiteral(u".d/") + Str(kDropInName);
  paths.timer_drop_in = paths.timer + QStringLiteral(u".d/") + Str(kDropInName);
  const QString packaged =
      options.packaged_unit_folder.isEmpty() ? Str(kPackagedUnitFolder) : options.packaged_unit_folder;
  paths.packaged_service = packaged + u'/' + Str(kServiceUnitName);
  paths.packaged_timer = packaged + u'/' + Str(kTimerUnitName);
  paths.packaged = QFileInfo(paths.packaged_service).isFile() && QFileInfo(paths.packaged_timer).isFile();
  return paths;
}

// Files enable writes begin with the mark; units of earlier versions, without it, by their
// descriptions.
bool WrittenByEnable(const QByteArray& bytes) {
  const QString text = QString::fromUtf8(bytes);
  return text.startsWith(Str(kWrittenByMark)) ||
         text.startsWith(QStringLiteral(u"[Unit]\nDescription=Qinglan daily sign-in and tasks for the saved "
                                        u"accounts\n")) ||
         text.startsWith(QStringLiteral(u"[Unit]\nDescription=Daily Qinglan run at "));
}

// The values of key in unit text, in order; an empty assignment drops those before it.
QStringList Values(const QString& text, const QString& key) {
  QStringList values;
  for (QStringView line : QStringView(text).split(u'\n')) {
    if (!line.startsWith(key)) continue;
    const QString value = line.mid(key.size()).trimmed().toString();
    if (value.isEmpty()) {
      values.clear();
    } else {
      values << value;
    }
  }
  return values;
}

// An assignment as EnvironmentLine quotes it, back to its text; anything else as written.
QString Unquoted(const QString& value) {
  if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"')) return value;
  QString plain;
  for (qsizetype i = 1; i + 1 < value.size(); ++i) {
    if (value[i] == u'\\' && i + 2 < value.size()) {
      plain += value[++i];
    } else if (value[i] == u'%' && i + 2 < value.size() && value[i + 1] == u'%') {
      plain += value[++i];
    } else {
      plain += value[i];
    }
  }
  return plain;
}

QString SettingsWords(const std::vector<std::pair<QString, QString>>& environment) {
  if (environment.empty())
    return QCoreApplication::translate("qinglan-cli", "the default settings file and folders");
  QStringList words;
  for (const auto& [name, value] : environment) words << name + u'=' + value;
  return words.join(QStringLiteral(u", "));
}

// Whether the timer is on, said first by `schedule show`: its unit file's state, whether it waits,
// and when it fires next, as the manager tells them.
QString TimerVerdict(const UserManager& manager) {
  const Ran shown = manager.Run(
      {QStringLiteral(u"show"), Str(kTimerUnitName), QStringLiteral(u"--property=UnitFileState"),
       QStringLiteral(u"--property=ActiveState"), QStringLiteral(u"--property=NextElapseUSecRealtime")});
  QString file_state;
  QString active;
  QString next;
  for (QStringView line : QStringView(shown.out).split(u'\n')) {
    if (line.startsWith(u"UnitFileState=")) file_state = line.mid(14).trimmed().toString();
    if (line.startsWith(u"ActiveState=")) active = line.mid(12).trimmed().toString();
    if (line.startsWith(u"NextElapseUSecRealtime=")) next = line.mid(23).trimmed().toString();
  }
  if (shown.ok && active == QStringLiteral(u"active")) {
    return QCoreApplication::translate("qinglan-cli",
                                       "Daily run: on, by the systemd user timer %1; next run: %2")
        .arg(Str(kTimerUnitName),
             next.isEmpty() ? QCoreApplication::translate("qinglan-cli", "not known yet") : next);
  }
  return QCoreApplication::translate("qinglan-cli",
                                     "Daily run: off (the timer %1 is %2); `qinglan-cli schedule enable` "
                                     "switches it on")
      .arg(Str(kTimerUnitName),
           file_state.isEmpty() || !shown.ok
               ? QCoreApplication::translate("qinglan-cli", "not known to the user manager")
               : file_state + QStringLiteral(u", ") + active);
}

// Without a user manager: whether the user's crontab holds a line that runs qinglan-cli.
QString CronVerdict(const ScheduleOptions& options) {
  const QString crontab = options.crontab.isEmpty()
                              ? QStandardPaths::findExecutable(QStringLiteral(u"crontab"))
                              : options.crontab;
  if (crontab.isEmpty() || !QFileInfo(crontab).isExecutable()) {
    return QCoreApplication::translate("qinglan-cli",
                                       "Daily run: off: no systemd user manager, and cron is not installed");
  }
  const Ran listed = RunProgram(crontab, {QStringLiteral(u"-l")}, options.command_timeout_ms);
  for (QStringView line : QStringView(listed.out).split(u'\n')) {
    const QStringView bare = line.trimmed();
    if (!bare.startsWith(u'#') && bare.contains(u"qinglan-cli") && bare.endsWith(u" run")) {
      return QCoreApplication::translate("qinglan-cli", "Daily run: on, by cron: ") + bare.toString();
    }
  }
  return QCoreApplication::translate(
      "qinglan-cli", "Daily run: off: no systemd user manager, and no line of `crontab -l` runs qinglan-cli");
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
    return QCoreApplication::translate("qinglan-cli", "the program path is not absolute: ") + cli_path;
  }
  for (QChar c : cli_path) {
    if (c == u'"' || c == u'\'' || c == u'\\' || IsControl(c)) {
      return QCoreApplication::translate(
                 "qinglan-cli",
                 "systemd does not start a program whose path holds a quote, a backslash or a control "
                 "character; move qinglan-cli to a folder without them: ") +
             cli_path;
    }
  }
  return {};
}

QStringList CarriedVariables() {
  return {QStringLiteral(u"QINGLAN_SETTINGS"), QStringLiteral(u"XDG_CONFIG_HOME"),
          QStringLiteral(u"XDG_DATA_HOME"), QStringLiteral(u"XDG_STATE_HOME")};
}

QStringList SessionOnlyFolders() {
  QStringList folders{QStringLiteral(u"/tmp"), QStringLiteral(u"/run"), QStringLiteral(u"/dev/shm"),
                      QStringLiteral(u"/proc")};
  if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); runtime.startsWith(u'/')) {
    folders << QDir::cleanPath(runtime);
  }
  return folders;
}

CarriedEnvironment EnvironmentToCarry(const QProcessEnvironment& env, const QStringList& session_only,
                                      const QString& working_dir) {
  CarriedEnvironment carried;
  for (const QString& name : CarriedVariables()) {
    QString value = env.value(name);
    if (value.isEmpty()) continue;
    if (HasControl(value)) {
      carried.problem = name + QCoreApplication::translate(
                                   "qinglan-cli", " holds a control character, which a unit cannot carry");
      return carried;
    }
    if (QDir::isRelativePath(value)) {
      // The XDG rules ignore a relative folder; the settings file is found from the working folder.
      if (name != u"QINGLAN_SETTINGS") continue;
      value = QDir(working_dir).absoluteFilePath(value);
    }
    value = QDir::cleanPath(value);
    const QString real = RealPath(value);
    for (const QString& folder : session_only) {
      const QString clean = QDir::cleanPath(folder);
      if (Under(value, clean) || Under(real, clean)) {
        carried.problem = name + u'=' + value + QCoreApplication::translate("qinglan-cli", " is under ") +
                          clean +
                          QCoreApplication::translate(
                              "qinglan-cli",
                              ", which the scheduled run may not see as this shell does (it is emptied "
                              "at boot or logout, or private to a session); move it to a lasting folder "
                              "such as one under your home, or unset it");
        return carried;
      }
    }
    carried.variables.emplace_back(name, value);
  }
  return carried;
}

QString EnvironmentLine(const QString& name, const QString& value) {
  QString quoted = name + u'=' + value;
  quoted.replace(u'\\', QStringLiteral(u"\\\\"));
  quoted.replace(u'"', QStringLiteral(u"\\\""));
  quoted.replace(u'%', QStringLiteral(u"%%"));
  return QStringLiteral(u"Environment=\"") + quoted + u'"';
}

std::optional<QString> ServiceUnit(const QString& cli_path, const ServiceSettings& settings) {
  if (!ServiceExecProblem(cli_path).isEmpty()) return std::nullopt;
  return QStringLiteral(
             u"[Unit]\n"
             u"Description=Qinglan daily sign-in and tasks for the saved accounts\n"
             u"\n"
             u"[Service]\n"
             u"Type=oneshot\n") +
         ExecStartLine(cli_path) + ServiceLines(settings);
}

std::optional<QString> ServiceDropIn(const std::optional<QString>& cli_path,
                                     const ServiceSettings& settings) {
  QString text = QStringLiteral(u"[Service]\n");
  if (cli_path) {
    if (!ServiceExecProblem(*cli_path).isEmpty()) return std::nullopt;
    // An empty ExecStart= drops the package's program before naming this one.
    text += QStringLiteral(u"ExecStart=\n") + ExecStartLine(*cli_path);
  }
  return text + ServiceLines(settings);
}

QString TimerDropIn(QTime at) {
  // An empty OnCalendar= drops the package's time; otherwise the timer would fire at both.
  return QStringLiteral(u"[Timer]\nOnCalendar=\nOnCalendar=*-*-* ") + HoursMinutes(at) +
         QStringLiteral(u":00\n");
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

std::optional<QString> CrontabLine(const QString& cli_path, QTime at,
                                   const std::vector<std::pair<QString, QString>>& environment) {
  QString line = QStringLiteral(u"%1 %2 * * * ").arg(at.minute()).arg(at.hour());
  for (const auto& [name, value] : environment) {
    const std::optional<QString> quoted = ShellQuoted(value);
    if (!quoted) return std::nullopt;
    line += name + u'=' + *quoted + u' ';
  }
  const std::optional<QString> program = ShellQuoted(cli_path);
  if (!program) return std::nullopt;
  return line + *program + QStringLiteral(u" run");
}

QString UserUnitFolder() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral(u"/.config");
  return base + QStringLiteral(u"/systemd/user");
}

namespace {

// Where no systemd user manager answers: nothing written, and the crontab line that does the same.
ScheduleResult CronInstead(const UserManager& manager, const QString& cli_path, QTime at,
                           const CarriedEnvironment& carried, const ScheduleOptions& options) {
  const std::optional<QString> line = CrontabLine(cli_path, at, carried.variables);
  if (!line) {
    return Failed(
        2, {manager.WhyNot(),
            QCoreApplication::translate(
                "qinglan-cli", "and cron cannot run a program whose path holds a control character: ") +
                cli_path});
  }
  const QString crontab = options.crontab.isEmpty()
                              ? QStandardPaths::findExecutable(QStringLiteral(u"crontab"))
                              : options.crontab;
  ScheduleResult result = Failed(
      1, {manager.WhyNot(),
          crontab.isEmpty() || !QFileInfo(crontab).isExecutable()
              ? QCoreApplication::translate("qinglan-cli",
                                            "Nothing was written. To run daily with cron instead, install "
                                            "cron (`sudo apt-get install cron`, which is not installed "
                                            "here), then add this line with `crontab -e` (cron runs it "
                                            "only when the computer is on at that minute):")
              : QCoreApplication::translate("qinglan-cli",
                                            "Nothing was written. To run daily with cron instead, add this "
                                            "line with `crontab -e` (cron runs it only when the computer is "
                                            "on at that minute):")});
  result.out = QStringList{*line};
  return result;
}

// Each file's new text; nothing: removed when enable wrote it (the other way of scheduling). The
// timer's own file is the plan's second, its drop-in the fourth.
using UnitPlan = std::vector<std::pair<QString, std::optional<QString>>>;

UnitPlan PlanUnits(const UnitPaths& paths, const QString& cli_path, QTime at,
                   const ServiceSettings& settings) {
  if (paths.packaged) {
    const QString packaged = QString::fromUtf8(ReadIfPresent(paths.packaged_service).value_or(QByteArray()));
    const bool same_program = packaged.contains(ExecStartLine(cli_path));
    return {{paths.service, std::nullopt},
            {paths.timer, std::nullopt},
            {paths.service_drop_in,
             ServiceDropIn(same_program ? std::nullopt : std::optional(cli_path), settings)},
            {paths.timer_drop_in, TimerDropIn(at)}};
  }
  return {{paths.service, ServiceUnit(cli_path, settings)},
          {paths.timer, TimerUnit(at)},
          {paths.service_drop_in, std::nullopt},
          {paths.timer_drop_in, std::nullopt}};
}

// A file of the user's own is neither replaced nor removed, and a unit of the user's own in the
// user's folder would take the package's place, drop-ins and all: the refusal, when there is one.
std::optional<ScheduleResult> RefuseUsersOwn(const UnitPlan& plan, const UnitPaths& paths) {
  for (const auto& [path, text] : plan) {
    const std::optional<QByteArray> before = ReadIfPresent(path);
    const bool unit = path == paths.service || path == paths.timer;
    if ((text || unit) && before && !WrittenByEnable(*before)) {
      return Failed(
          1, {path + QCoreApplication::translate("qinglan-cli",
                                                 " was not written by qinglan-cli; move it away to schedule "
                                                 "the daily run here. Nothing was changed.")});
    }
  }
  return std::nullopt;
}

// Writes the plan and switches the timer on; when a step fails, every file is put back as it was
// and the failure given. The files written, else.
std::variant<QStringList, ScheduleResult> WriteAndEnable(const UnitPlan& plan, const UnitPaths& paths,
                                                         const UserManager& manager) {
  std::vector<std::pair<QString, std::optional<QByteArray>>> backups;
  for (const auto& [path, text] : plan) backups.emplace_back(path, ReadIfPresent(path));
  auto undo = [&] {
    for (const auto& [path, before] : backups) Restore(path, before);
    QDir().rmdir(QFileInfo(paths.service_drop_in).path());
    QDir().rmdir(QFileInfo(paths.timer_drop_in).path());
  };
  // A timer an earlier enable wrote here is enabled through a link to that file; the manager takes the
  // link away before the file goes, so that the package's timer can be enabled in its place.
  const bool relinked = paths.packaged && backups[1].second &&
                        manager.Run({QStringLiteral(u"disable"), Str(kTimerUnitName)}).ok;
  const auto relink = [&] {
    if (relinked) manager.Run({QStringLiteral(u"enable"), Str(kTimerUnitName)});
  };
  QStringList written;
  for (const auto& [path, text] : plan) {
    if (!text) {
      const std::optional<QByteArray> before = ReadIfPresent(path);
      if (before && WrittenByEnable(*before) && !QFile::remove(path)) {
        undo();
        relink();
        return Failed(1, {QCoreApplication::translate("qinglan-cli", "cannot remove ") + path});
      }
      continue;
    }
    if (!QDir().mkpath(QFileInfo(path).path()) ||
        !WriteAtomically(path, (Str(kWrittenByMark) + u'\n' + *text).toUtf8())) {
      undo();
      relink();
      return Failed(1, {QCoreApplication::translate("qinglan-cli", "cannot write ") + path});
    }
    written << path;
  }
  for (const QString& folder :
       {QFileInfo(paths.service_drop_in).path(), QFileInfo(paths.timer_drop_in).path()}) {
    QDir().rmdir(folder);  // only when empty
  }
  if (const Ran reload = manager.Run({QStringLiteral(u"daemon-reload")}); !reload.ok) {
    undo();
    manager.Run({QStringLiteral(u"daemon-reload")});
    relink();
    return Failed(1, {QCoreApplication::translate("qinglan-cli", "systemctl --user daemon-reload failed: ") +
                          reload.err,
                      QCoreApplication::translate("qinglan-cli", "The units were put back as they were.")});
  }
  const Ran enable = manager.Run({QStringLiteral(u"enable"), QStringLiteral(u"--now"), Str(kTimerUnitName)});
  if (!enable.ok) {
    if (!backups[1].second && !backups[3].second) {
      manager.Run({QStringLiteral(u"disable"), QStringLiteral(u"--now"), Str(kTimerUnitName)});
    }
    undo();
    manager.Run({QStringLiteral(u"daemon-reload")});
    relink();
    return Failed(
        1, {QCoreApplication::translate("qinglan-cli", "systemctl --user enable --now failed: ") + enable.err,
            QCoreApplication::translate("qinglan-cli", "The units were put back as they were.")});
  }
  return written;
}

}  // namespace

ScheduleResult EnableSchedule(const QString& cli_path, QTime at, const ScheduleOptions& options) {
  if (!at.isValid())
    return Failed(2, {QCoreApplication::translate("qinglan-cli", "no valid time of day given")});
  const QFileInfo program(cli_path);
  if (QDir::isRelativePath(cli_path) || !program.isFile() || !program.isExecutable()) {
    return Failed(2, {QCoreApplication::translate("qinglan-cli", "no program to schedule at ") + cli_path});
  }
  const CarriedEnvironment carried =
      EnvironmentToCarry(options.environment.value_or(QProcessEnvironment::systemEnvironment()),
                         options.session_only.value_or(SessionOnlyFolders()), QDir::currentPath());
  if (!carried.problem.isEmpty()) {
    return Failed(2,
                  {QCoreApplication::translate("qinglan-cli", "Not scheduled: ") + carried.problem + u'.'});
  }

  const UserManager manager(options);
  if (!manager.Reachable()) return CronInstead(manager, cli_path, at, carried, options);
  if (const QString problem = ServiceExecProblem(cli_path); !problem.isEmpty()) return Failed(2, {problem});

  const UnitPaths paths = PathsOf(options, manager);
  const UnitPlan plan =
      PlanUnits(paths, cli_path, at, ServiceSettings{options.timeout_minutes, carried.variables});
  if (std::optional<ScheduleResult> refused = RefuseUsersOwn(plan, paths)) return *refused;
  std::variant<QStringList, ScheduleResult> done = WriteAndEnable(plan, paths, manager);
  if (ScheduleResult* failed = std::get_if<ScheduleResult>(&done)) return *failed;
  const QStringList& written = std::get<QStringList>(done);
  ScheduleResult result;
  result.out = QStringList{
      QCoreApplication::translate(
          "qinglan-cli",
          "Daily run enabled at %1, starting up to %2 later at random; a day missed while the "
          "computer was off runs at its next start.")
          .arg(HoursMinutes(at), Str(kRandomizedDelay)),
      QCoreApplication::translate("qinglan-cli", "Runs: ") + cli_path + QStringLiteral(u" run"),
      QCoreApplication::translate("qinglan-cli", "Settings: ") + SettingsWords(carried.variables),
      (paths.packaged ? QCoreApplication::translate("qinglan-cli", "Drop-ins for the installed units: ")
                      : QCoreApplication::translate("qinglan-cli", "Units: ")) +
          written.join(QStringLiteral(u", ")),
      QCoreApplication::translate(
          "qinglan-cli",
          "It runs while you are logged in; `loginctl enable-linger` lets it run when you are not."),
  };
  return result;
}

ScheduleResult DisableSchedule(const ScheduleOptions& options) {
  const UserManager manager(options);
  const UnitPaths paths = PathsOf(options, manager);
  ScheduleResult result;
  if (manager.Reachable()) {
    const Ran disable =
        manager.Run({QStringLiteral(u"disable"), QStringLiteral(u"--now"), Str(kTimerUnitName)});
    // Without its file the timer cannot be enabled, and systemctl says so; with it, a failure means the
    // timer may still run, so its files stay for another try.
    if (!disable.ok && (QFile::exists(paths.timer) || paths.packaged)) {
      return Failed(1,
                    {QCoreApplication::translate("qinglan-cli", "systemctl --user disable --now failed: ") +
                     disable.err});
    }
  } else {
    result.err << manager.WhyNot()
               << QCoreApplication::translate(
                      "qinglan-cli",
                      "If you scheduled the run with cron, remove its line with `crontab -e`.");
  }
  QStringList removed;
  QStringList to_remove;
  for (const QString& path : {paths.service, paths.timer, paths.service_drop_in, paths.timer_drop_in}) {
    const std::optional<QByteArray> bytes = ReadIfPresent(path);
    if (bytes && WrittenByEnable(*bytes)) to_remove << path;
  }
  // Without a manager to undo it, the timer's enablement link goes with the files.
  const QString wants = paths.folder + QStringLiteral(u"/timers.target.wants/") + Str(kTimerUnitName);
  if (!manager.Reachable() && QFileInfo(wants).isSymLink()) to_remove << wants;
  for (const QString& path : to_remove) {
    if (QFile::remove(path)) {
      removed << path;
    } else {
      result.exit_code = 1;
      result.err << QCoreApplication::translate("qinglan-cli", "cannot remove ") + path;
    }
  }
  for (const QString& folder :
       {QFileInfo(paths.service_drop_in).path(), QFileInfo(paths.timer_drop_in).path()}) {
    QDir().rmdir(folder);  // only when empty: other drop-ins of the user's stay
  }
  if (manager.Reachable() && !removed.isEmpty()) {
    if (const Ran reload = manager.Run({QStringLiteral(u"daemon-reload")}); !reload.ok) {
      result.exit_code = 1;
      result.err << QCoreApplication::translate("qinglan-cli", "systemctl --user daemon-reload failed: ") +
                        reload.err;
    }
  }
  result.out << (removed.isEmpty()
                     ? QCoreApplication::translate("qinglan-cli", "No daily run was scheduled.")
                     : QCoreApplication::translate("qinglan-cli", "Daily run disabled; removed ") +
                           removed.join(QStringLiteral(u", ")));
  return result;
}

ScheduleResult ShowSchedule(const ScheduleOptions& options) {
  const UserManager manager(options);
  const UnitPaths paths = PathsOf(options, manager);
  ScheduleResult result;
  // The user's unit takes the package's place; drop-ins add to whichever is in force.
  QString service;
  QString timer;
  const auto look = [&](const QString& path, QString* text, const QString& absent) {
    const std::optional<QByteArray> bytes = ReadIfPresent(path);
    if (!bytes) {
      if (!absent.isEmpty()) result.out << path + absent;
      return false;
    }
    const QString unit = QString::fromUtf8(*bytes);
    QString said = path + QCoreApplication::translate("qinglan-cli", ": present");
    if (path == paths.timer || path == paths.timer_drop_in || path == paths.packaged_timer) {
      const std::optional<QTime> at = TimerUnitTime(unit);
      said += at ? QCoreApplication::translate("qinglan-cli", ", daily at ") + HoursMinutes(*at)
                 : QCoreApplication::translate("qinglan-cli", ", with no time written by qinglan-cli");
    }
    result.out << said;
    *text += unit + u'\n';
    return true;
  };
  const QString absent = QCoreApplication::translate("qinglan-cli", ": absent");
  if (!look(paths.service, &service, paths.packaged ? QString() : absent)) {
    look(paths.packaged_service, &service, QString());
  }
  if (!look(paths.timer, &timer, paths.packaged ? QString() : absent)) {
    look(paths.packaged_timer, &timer, QString());
  }
  look(paths.service_drop_in, &service, QString());
  look(paths.timer_drop_in, &timer, QString());
  if (!service.isEmpty() && !timer.isEmpty()) {
    const QStringList exec = Values(service, QStringLiteral(u"ExecStart="));
    const QStringList calendar = Values(timer, QStringLiteral(u"OnCalendar="));
    std::vector<std::pair<QString, QString>> environment;
    for (const QString& assignment : Values(service, QStringLiteral(u"Environment="))) {
      const QString plain = Unquoted(assignment);
      const qsizetype equals = plain.indexOf(u'=');
      environment.emplace_back(plain.left(equals), plain.mid(equals + 1));
    }
    const QStringList timeout = Values(service, QStringLiteral(u"TimeoutStartSec="));
    result.out << QCoreApplication::translate("qinglan-cli", "Runs: ") +
                      (exec.isEmpty() ? QCoreApplication::translate("qinglan-cli", "nothing") : exec.back());
    result.out << QCoreApplication::translate("qinglan-cli", "When: ") +
                      (calendar.isEmpty() ? QCoreApplication::translate("qinglan-cli", "never")
                                          : calendar.join(QStringLiteral(u", "))) +
                      QCoreApplication::translate("qinglan-cli", ", up to ") + Str(kRandomizedDelay) +
                      QCoreApplication::translate("qinglan-cli", " later at random");
    result.out << QCoreApplication::translate("qinglan-cli", "Settings: ") + SettingsWords(environment);
    if (!timeout.isEmpty())
      result.out << QCoreApplication::translate("qinglan-cli", "Stopped after: ") + timeout.back();
  }
  if (!manager.Reachable()) {
    result.out.prepend(CronVerdict(options));
    result.err << manager.WhyNot();
    return result;
  }
  result.out.prepend(TimerVerdict(manager));
  const Ran timers =
      manager.Run({QStringLiteral(u"list-timers"), QStringLiteral(u"--all"), Str(kTimerUnitName)});
  if (!timers.ok) {
    result.exit_code = 1;
    result.err << QCoreApplication::translate("qinglan-cli", "systemctl --user list-timers failed: ") +
                      timers.err;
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
