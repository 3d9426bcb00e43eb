// The daily schedule: the unit texts (checked by systemd's own verifier), the time argument, the
// crontab fallback (run through cron's and the shell's rules), and enable/disable/show against a
// recording systemctl.
#include "cli/schedule.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <optional>
#include <vector>

namespace qinglan {
namespace {

QString Service() {
  return QString::fromUtf16(kServiceUnitName);
}
QString Timer() {
  return QString::fromUtf16(kTimerUnitName);
}

bool WriteFile(const QString& path, const QByteArray& bytes, bool executable = false) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    return false;
  file.close();
  return !executable ||
         file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                             QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

std::optional<QByteArray> ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

// A file as enable writes it: its mark first.
QByteArray Written(const QString& text) {
  return (QString::fromUtf16(kWrittenByMark) + u'\n' + text).toUtf8();
}

// A program at path that writes its $0 and arguments, a line each, to $QINGLAN_TEST_ARGS_OUT.
bool MakeRecordingProgram(const QString& path) {
  return WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$QINGLAN_TEST_ARGS_OUT\"\n", true);
}

TEST(ScheduleTime, OnlyTwoDigitHoursAndMinutesOfADay) {
  const struct {
    const char16_t* text;
    int hour;  // -1: refused
    int minute;
  } cases[] = {
      {u"00:00", 0, 0},     {u"08:30", 8, 30},
      {u"12:05", 12, 5},    {u"23:59", 23, 59},
      {u"24:00", -1, 0},    {u"23:60", -1, 0},
      {u"99:99", -1, 0},    {u"8:30", -1, 0},
      {u"08:3", -1, 0},     {u"008:30", -1, 0},
      {u"08-30", -1, 0},    {u"0830", -1, 0},
      {u" 08:30", -1, 0},   {u"08:30 ", -1, 0},
      {u"08:30:00", -1, 0}, {u"+8:30", -1, 0},
      {u"-1:00", -1, 0},    {u"ab:cd", -1, 0},
      {u"", -1, 0},         {u"\uff10\uff18:30", -1, 0},  // full-width digits
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    const std::optional<QTime> at = ParseTime(text);
    if (c.hour < 0) {
      EXPECT_FALSE(at) << qPrintable(text);
    } else {
      ASSERT_TRUE(at) << qPrintable(text);
      EXPECT_EQ(*at, QTime(c.hour, c.minute)) << qPrintable(text);
    }
  }
  EXPECT_EQ(DefaultScheduleTime(), QTime(8, 30));
}

TEST(ScheduleUnits, TimerRunsDailyAtTheTimeAndCatchesUpMissedDays) {
  EXPECT_EQ(TimerUnit(QTime(8, 30)), QStringLiteral(u"[Unit]\n"
                                                    u"Description=Daily Qinglan run at 08:30\n"
                                                    u"\n"
                                                    u"[Timer]\n"
                                                    u"OnCalendar=*-*-* 08:30:00\n"
                                                    u"Persistent=true\n"
                                                    u"RandomizedDelaySec=15min\n"
                                                    u"AccuracySec=1min\n"
                                                    u"Unit=qinglan-daily.service\n"
                                                    u"\n"
                                                    u"[Install]\n"
                                                    u"WantedBy=timers.target\n"));
  for (const QTime at : {QTime(0, 0), QTime(7, 5), QTime(23, 59), QTime(12, 0, 45)}) {
    const QString unit = TimerUnit(at);
    EXPECT_TRUE(unit.contains(QStringLiteral(u"\nOnCalendar=*-*-* ") + at.toString(QStringLiteral(u"HH:mm")) +
                              QStringLiteral(u":00\n")))
        << qPrintable(unit);
    EXPECT_EQ(TimerUnitTime(unit), QTime(at.hour(), at.minute()));
  }
  EXPECT_FALSE(TimerUnitTime(QStringLiteral(u"[Timer]\nOnCalendar=daily\n")));
  EXPECT_FALSE(TimerUnitTime(QStringLiteral(u"[Timer]\nOnCalendar=*-*-* 08:30:15\n")));
  EXPECT_FALSE(TimerUnitTime(QString()));
}

TEST(ScheduleUnits, ServiceQuotesTheProgramPathForSystemd) {
  const struct {
    const char16_t* path;
    const char16_t* exec_start;  // nullptr: refused
  } cases[] = {
      {u"/usr/bin/qinglan-cli", u"ExecStart=\"/usr/bin/qinglan-cli\" run\n"},
      {u"/opt/my apps/qinglan-cli", u"ExecStart=\"/opt/my apps/qinglan-cli\" run\n"},
      // "%" would start a specifier ("%h" is the home folder); "$" is literal in a program's path.
      {u"/opt/100%h/qinglan-cli", u"ExecStart=\"/opt/100%%h/qinglan-cli\" run\n"},
      {u"/opt/$HOME/${X}/$$/qinglan-cli", u"ExecStart=\"/opt/$HOME/${X}/$$/qinglan-cli\" run\n"},
      {u"/opt/a;b &c/qinglan-cli", u"ExecStart=\"/opt/a;b &c/qinglan-cli\" run\n"},
      {u"/home/\u9752\u5c9a/qinglan-cli", u"ExecStart=\"/home/\u9752\u5c9a/qinglan-cli\" run\n"},
      // systemd refuses these in a program's path, quoted or not, so no unit is made.
      {u"/opt/say \"hi\"/qinglan-cli", nullptr},
      {u"/opt/it's/qinglan-cli", nullptr},
      {u"/opt/back\\slash/qinglan-cli", nullptr},
      {u"/opt/new\nline/qinglan-cli", nullptr},
      {u"/opt/tab\there/qinglan-cli", nullptr},
      {u"bin/qinglan-cli", nullptr},
      {u"", nullptr},
  };
  for (const auto& c : cases) {
    const QString path = QString::fromUtf16(c.path);
    const std::optional<QString> unit = ServiceUnit(path);
    if (!c.exec_start) {
      EXPECT_FALSE(unit) << qPrintable(path);
      EXPECT_FALSE(ServiceExecProblem(path).isEmpty()) << qPrintable(path);
      continue;
    }
    ASSERT_TRUE(unit) << qPrintable(path);
    EXPECT_TRUE(ServiceExecProblem(path).isEmpty());
    EXPECT_EQ(*unit, QStringLiteral(u"[Unit]\n"
                                    u"Description=Qinglan daily sign-in and tasks for the saved accounts\n"
                                    u"\n"
                                    u"[Service]\n"
                                    u"Type=oneshot\n") +
                         QString::fromUtf16(c.exec_start));
  }
}

// systemd's own verifier loads both units as the user manager would and checks that the program the
// service starts exists and is executable, so a badly quoted path fails here.
class SystemdVerify : public ::testing::Test {
 protected:
  void SetUp() override {
    analyze_ = QStandardPaths::findExecutable(QStringLiteral(u"systemd-analyze"));
    if (analyze_.isEmpty()) GTEST_SKIP() << "systemd-analyze is not installed (Debian package systemd)";
    ASSERT_TRUE(QDir().mkpath(Path(u"runtime")));
    QFile::setPermissions(Path(u"runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  QString Path(const char16_t* name) const { return dir_.filePath(QString::fromUtf16(name)); }
  // Writes the two units into a fresh folder and verifies them; what systemd-analyze said, empty when
  // it found nothing.
  // Drop-ins go where the user manager finds them, in the user's unit folder.
  QString Verify(const QString& service, const QString& timer, int* exit_code,
                 const QString& service_drop_in = {}, const QString& timer_drop_in = {}) {
    const QString units = dir_.filePath(QStringLiteral(u"units%1").arg(++count_));
    EXPECT_TRUE(WriteFile(units + u'/' + Service(), service.toUtf8()));
    EXPECT_TRUE(WriteFile(units + u'/' + Timer(), timer.toUtf8()));
    const QString config = units + QStringLiteral(u"/config");
    const QString drop_ins = config + QStringLiteral(u"/systemd/user/");
    const QString name = QString::fromUtf16(kDropInName);
    if (!service_drop_in.isEmpty()) {
      EXPECT_TRUE(WriteFile(drop_ins + Service() + QStringLiteral(u".d/") + name, service_drop_in.toUtf8()));
    }
    if (!timer_drop_in.isEmpty()) {
      EXPECT_TRUE(WriteFile(drop_ins + Timer() + QStringLiteral(u".d/") + name, timer_drop_in.toUtf8()));
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A user manager's view without a running one: its runtime folder and a unit folder of ours.
    env.insert(QStringLiteral(u"XDG_RUNTIME_DIR"), Path(u"runtime"));
    env.insert(QStringLiteral(u"XDG_CONFIG_HOME"), config);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(analyze_,
                  {QStringLiteral(u"--user"), QStringLiteral(u"verify"), QStringLiteral(u"--man=no"),
                   QStringLiteral(u"--generators=no"), units + u'/' + Service(), units + u'/' + Timer()});
    EXPECT_TRUE(process.waitForFinished(120000));
    *exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll()).trimmed();
  }

  QTemporaryDir dir_;
  QString analyze_;
  int count_ = 0;
};

TEST_F(SystemdVerify, UnitsPassForAwkwardProgramPathsAndTimes) {
  const struct {
    const char16_t* folder;
    QTime at;
  } cases[] = {
      {u"plain", QTime(8, 30)},           {u"with space", QTime(0, 0)},
      {u"100%h %n %%", QTime(23, 59)},    {u"$HOME ${HOME} $$", QTime(7, 5)},
      {u"a;b &c *d #e =f", QTime(12, 0)}, {u"\u9752\u5c9a\u52a9\u624b", QTime(18, 45)},
  };
  for (const auto& c : cases) {
    const QString cli = dir_.filePath(QString::fromUtf16(c.folder) + QStringLiteral(u"/qinglan-cli"));
    ASSERT_TRUE(MakeRecordingProgram(cli));
    const std::optional<QString> service = ServiceUnit(cli);
    ASSERT_TRUE(service) << qPrintable(cli);
    int code = -1;
    const QString said = Verify(*service, TimerUnit(c.at), &code);
    EXPECT_EQ(code, 0) << qPrintable(cli) << "\n" << qPrintable(said);
    EXPECT_EQ(said, QString()) << qPrintable(cli);
  }
}

// The check has teeth: a path written without doubling its "%", and a timer with a time systemd
// cannot read, are both reported.
TEST_F(SystemdVerify, CatchesAnUnescapedPathAndABadTime) {
  const QString cli = dir_.filePath(QStringLiteral(u"100%h/qinglan-cli"));
  ASSERT_TRUE(MakeRecordingProgram(cli));
  QString raw = *ServiceUnit(cli);
  raw.replace(QStringLiteral(u"%%"), QStringLiteral(u"%"));
  int code = 0;
  QString said = Verify(raw, TimerUnit(QTime(8, 30)), &code);
  EXPECT_NE(code, 0) << qPrintable(said);

  QString bad_timer = TimerUnit(QTime(8, 30));
  bad_timer.replace(QStringLiteral(u"08:30:00"), QStringLiteral(u"08:61:00"));
  said = Verify(*ServiceUnit(cli), bad_timer, &code);
  EXPECT_FALSE(said.isEmpty());
}

// The settings a run keeps, quoted for systemd: values with spaces, quotes, backslashes, "%" and "$"
// pass the verifier in a full service and in the drop-ins beside packaged units, the timer's drop-in
// replacing the package's time; the same text written without the quoting is caught.
TEST_F(SystemdVerify, EnvironmentLinesAndDropInsPass) {
  const QString cli = dir_.filePath(QStringLiteral(u"my bin/qinglan-cli"));
  ASSERT_TRUE(MakeRecordingProgram(cli));
  const QString other = dir_.filePath(QStringLiteral(u"packaged/qinglan-cli"));
  ASSERT_TRUE(MakeRecordingProgram(other));
  const ServiceSettings settings{
      125,
      {{QStringLiteral(u"QINGLAN_SETTINGS"), QStringLiteral(u"/home/m e/\"q\" 100%h $HOME\\n.ini")},
       {QStringLiteral(u"XDG_DATA_HOME"), QStringLiteral(u"/home/m e/\u9752\u5c9a data")}}};
  const QString service = *ServiceUnit(cli, settings);
  EXPECT_TRUE(service.contains(
      QStringLiteral(u"\nEnvironment=\"QINGLAN_SETTINGS=/home/m e/\\\"q\\\" 100%%h $HOME\\\\n.ini\"\n")))
      << qPrintable(service);
  EXPECT_TRUE(service.endsWith(QStringLiteral(u"\nTimeoutStartSec=125min\n"))) << qPrintable(service);
  int code = -1;
  QString said = Verify(service, TimerUnit(QTime(7, 5)), &code);
  EXPECT_EQ(code, 0) << qPrintable(said);
  EXPECT_EQ(said, QString());

  // The package's units, with drop-ins naming this program, these settings and another time.
  const QString drop_in = *ServiceDropIn(cli, settings);
  EXPECT_TRUE(drop_in.startsWith(QStringLiteral(u"[Service]\nExecStart=\nExecStart=\"") + cli))
      << qPrintable(drop_in);
  said = Verify(*ServiceUnit(other), TimerUnit(DefaultScheduleTime()), &code, drop_in,
                TimerDropIn(QTime(21, 40)));
  EXPECT_EQ(code, 0) << qPrintable(said);
  EXPECT_EQ(said, QString());

  // Teeth: the drop-in's program is checked, and an assignment without the quoting is refused.
  said = Verify(*ServiceUnit(other), TimerUnit(DefaultScheduleTime()), &code,
                *ServiceDropIn(dir_.filePath(QStringLiteral(u"missing/qinglan-cli")), settings));
  EXPECT_NE(code, 0) << qPrintable(said);
  QString raw =
      *ServiceUnit(cli, {0, {{QStringLiteral(u"QINGLAN_SETTINGS"), QStringLiteral(u"/home/m/a\"b.ini")}}});
  raw.replace(QStringLiteral(u"\\\""), QStringLiteral(u"\""));
  said = Verify(raw, TimerUnit(QTime(7, 5)), &code);
  EXPECT_TRUE(said.contains(QStringLiteral(u"Invalid syntax"))) << qPrintable(said);
}

// Which settings a scheduled run keeps, and where they may not live.
TEST(ScheduleEnvironment, CarriesAbsoluteLastingPathsAndRefusesSessionOnlyOnes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString lasting = dir.filePath(QStringLiteral(u"home"));
  const QString session = dir.filePath(QStringLiteral(u"session"));
  ASSERT_TRUE(QDir().mkpath(session));
  ASSERT_TRUE(QFile::link(session, dir.filePath(QStringLiteral(u"link"))));
  const struct {
    const char16_t* name;
    QString value;
    std::vector<std::pair<QString, QString>> carried;  // when there is no problem
    bool problem;
  } cases[] = {
      {u"QINGLAN_SETTINGS",
       lasting + QStringLiteral(u"/s.ini"),
       {{QStringLiteral(u"QINGLAN_SETTINGS"), lasting + QStringLiteral(u"/s.ini")}},
       false},
      // Relative: the settings file from the working folder; an XDG folder is ignored by the run.
      {u"QINGLAN_SETTINGS",
       QStringLiteral(u"conf/../s.ini"),
       {{QStringLiteral(u"QINGLAN_SETTINGS"), lasting + QStringLiteral(u"/s.ini")}},
       false},
      {u"XDG_DATA_HOME", QStringLiteral(u"data"), {}, false},
      {u"XDG_STATE_HOME",
       lasting + QStringLiteral(u"/state/"),
       {{QStringLiteral(u"XDG_STATE_HOME"), lasting + QStringLiteral(u"/state")}},
       false},
      {u"XDG_CONFIG_HOME", session + QStringLiteral(u"/config"), {}, true},
      {u"XDG_CONFIG_HOME", session, {}, true},
      {u"QINGLAN_SETTINGS", dir.filePath(QStringLiteral(u"link/s.ini")), {}, true},  // a link into it
      {u"XDG_DATA_HOME", lasting + QStringLiteral(u"/a\nb"), {}, true},
      {u"XDG_DATA_HOME",
       session + QStringLiteral(u"-not/data"),
       {{QStringLiteral(u"XDG_DATA_HOME"), session + QStringLiteral(u"-not/data")}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString(QString::fromUtf16(c.name) + u'=' + c.value).toStdString());
    QProcessEnvironment env;
    env.insert(QString::fromUtf16(c.name), c.value);
    const CarriedEnvironment carried = EnvironmentToCarry(env, {session}, lasting);
    EXPECT_EQ(!carried.problem.isEmpty(), c.problem) << qPrintable(carried.problem);
    if (c.problem) {
      EXPECT_TRUE(carried.problem.startsWith(QString::fromUtf16(c.name))) << qPrintable(carried.problem);
    } else {
      EXPECT_EQ(carried.variables, c.carried);
    }
  }
  // The default rule: what a boot or a logout empties, or a session may see privately.
  for (const char16_t* path :
       {u"/tmp/s.ini", u"/run/user/1000/s.ini", u"/dev/shm/s.ini", u"/proc/self/fd/63"}) {
    QProcessEnvironment env;
    env.insert(QStringLiteral(u"QINGLAN_SETTINGS"), QString::fromUtf16(path));
    EXPECT_FALSE(EnvironmentToCarry(env, SessionOnlyFolders(), QStringLiteral(u"/")).problem.isEmpty())
        << qPrintable(QString::fromUtf16(path));
  }
  QProcessEnvironment env;
  env.insert(QStringLiteral(u"QINGLAN_SETTINGS"), QStringLiteral(u"/home/m/tmp/s.ini"));
  EXPECT_TRUE(EnvironmentToCarry(env, SessionOnlyFolders(), QStringLiteral(u"/")).problem.isEmpty());
}

// cron's rules for the command field ("%" ends the command unless written "\%"), as crontab(5) gives them.
QString AsCronRunsIt(const QString& line) {
  QString command = line.section(u' ', 5);
  QString result;
  bool escaped = false;
  for (QChar c : command) {
    if (escaped) {
      if (c == u'%') {
        result.back() = c;
      } else {
        result += c;
      }
      escaped = false;
      continue;
    }
    if (c == u'\\') escaped = true;
    if (c == u'%') break;
    result += c;
  }
  return result;
}

TEST(ScheduleCrontab, LineRunsTheProgramThroughCronAndTheShell) {
  EXPECT_EQ(CrontabLine(QStringLiteral(u"/usr/bin/qinglan-cli"), QTime(8, 30)),
            QStringLiteral(u"30 8 * * * '/usr/bin/qinglan-cli' run"));
  EXPECT_EQ(CrontabLine(QStringLiteral(u"/opt/it's 100%/qinglan-cli"), QTime(0, 5)),
            QStringLiteral(u"5 0 * * * '/opt/it'\\''s 100'\\%'/qinglan-cli' run"));
  EXPECT_FALSE(CrontabLine(QStringLiteral(u"/opt/new\nline/qinglan-cli"), QTime(8, 30)));
  EXPECT_FALSE(CrontabLine(QStringLiteral(u"/opt/tab\t/qinglan-cli"), QTime(8, 30)));

  QTemporaryDir dir;
  const char16_t* folders[] = {
      u"plain",   u"with space",       u"it's",  u"100%",         u"back\\%slash",
      u"%%\\\\%", u"$HOME `id` $(id)", u"\"q\"", u"\u9752\u5c9a",
  };
  for (const char16_t* folder : folders) {
    const QString cli = dir.filePath(QString::fromUtf16(folder) + QStringLiteral(u"/qinglan-cli"));
    ASSERT_TRUE(MakeRecordingProgram(cli));
    const std::optional<QString> line = CrontabLine(cli, QTime(8, 30));
    ASSERT_TRUE(line) << qPrintable(cli);
    EXPECT_TRUE(line->startsWith(QStringLiteral(u"30 8 * * * "))) << qPrintable(*line);
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral(u"QINGLAN_TEST_ARGS_OUT"), dir.filePath(QStringLiteral(u"args")));
    shell.setProcessEnvironment(env);
    QFile::remove(dir.filePath(QStringLiteral(u"args")));
    shell.start(QStringLiteral(u"/bin/sh"), {QStringLiteral(u"-c"), AsCronRunsIt(*line)});
    ASSERT_TRUE(shell.waitForFinished(30000));
    EXPECT_EQ(shell.exitCode(), 0) << qPrintable(*line) << shell.readAllStandardError().toStdString();
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral(u"args"))), (cli + QStringLiteral(u"\nrun\n")).toUtf8())
        << qPrintable(*line);
  }
}

// One call of the fake systemctl: its arguments and which unit files existed at that moment.
struct Call {
  QStringList args;
  QString units;
  bool operator==(const Call&) const = default;
};

void PrintTo(const Call& call, std::ostream* os) {
  *os << '[' << qPrintable(call.args.join(u' ')) << " | " << qPrintable(call.units) << ']';
}

// A systemctl stand-in that records every call and fails the subcommand named in its "fail" file.
class ScheduleCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    options_.systemctl = Path(u"fake/systemctl");
    options_.unit_folder = Path(u"config home/systemd/user");
    options_.packaged_unit_folder = Path(u"usr/lib/systemd/user");  // no package installed
    options_.environment = QProcessEnvironment();
    const QByteArray units = options_.unit_folder.toUtf8();
    ASSERT_FALSE(units.contains('\''));
    ASSERT_TRUE(WriteFile(
        options_.systemctl,
        "#!/bin/sh\n"
        "here=$(dirname \"$0\")\n"
        "units='" +
            units +
            "'\n"
            "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
            "  s=-; [ -f \"$units/qinglan-daily.service\" ] && s=service\n"
            "  t=-; [ -f \"$units/qinglan-daily.timer\" ] && t=timer\n"
            "  printf 'units %s %s\\n--\\n' \"$s\" \"$t\"; } >> \"$here/calls\"\n"
            "if [ -f \"$here/fail\" ] && [ \"$2\" = \"$(cat \"$here/fail\")\" ]; then\n"
            "  echo \"Failed to $2: refused by the fake\" >&2; exit 1\n"
            "fi\n"
            "if [ \"$2\" = show ] && [ \"$3\" = qinglan-daily.timer ]; then\n"
            "  if [ -f \"$here/enabled\" ]; then\n"
            "    printf 'UnitFileState=enabled\\nActiveState=active\\n"
            "NextElapseUSecRealtime=Wed 2024-01-03 08:41:07 CST\\n'\n"
            "  else printf 'UnitFileState=disabled\\nActiveState=inactive\\nNextElapseUSecRealtime=\\n'; fi\n"
            "fi\n"
            "[ \"$2\" = enable ] && : > \"$here/enabled\"\n"
            "[ \"$2\" = disable ] && rm -f \"$here/enabled\"\n"
            "if [ \"$2\" = list-timers ]; then\n"
            "  printf 'NEXT LEFT LAST PASSED UNIT ACTIVATES\\n"
            "Wed 2024-01-03 08:41:07 CST 9h left - - qinglan-daily.timer qinglan-daily.service\\n"
            "\\n1 timers listed.\\n'\n"
            "fi\n",
        true));
    cli_ = Path(u"my bin/qinglan-cli");
    ASSERT_TRUE(MakeRecordingProgram(cli_));
  }
  QString Path(const char16_t* name) const { return dir_.filePath(QString::fromUtf16(name)); }
  QString ServicePath() const { return options_.unit_folder + u'/' + Service(); }
  QString TimerPath() const { return options_.unit_folder + u'/' + Timer(); }
  void FailOn(const char* subcommand) { ASSERT_TRUE(WriteFile(Path(u"fake/fail"), subcommand)); }
  // The calls since the last look.
  std::vector<Call> TakeCalls() {
    std::vector<Call> calls;
    const QString log = QString::fromUtf8(ReadFile(Path(u"fake/calls")).value_or(QByteArray()));
    QFile::remove(Path(u"fake/calls"));
    Call call;
    for (const QString& line : log.split(u'\n', Qt::SkipEmptyParts)) {
      if (line == QStringLiteral(u"--")) {
        calls.push_back(call);
        call = {};
      } else if (line.startsWith(QStringLiteral(u"units "))) {
        call.units = line.mid(6);
      } else {
        call.args << line;
      }
    }
    return calls;
  }
  static Call Probe(const char16_t* units = u"- -") {
    return {{QStringLiteral(u"--user"), QStringLiteral(u"show"), QStringLiteral(u"--property=Version"),
             QStringLiteral(u"--property=UnitPath")},
            QString::fromUtf16(units)};
  }
  static Call Reload(const char16_t* units) {
    return {{QStringLiteral(u"--user"), QStringLiteral(u"daemon-reload")}, QString::fromUtf16(units)};
  }
  static Call TimerCall(const char16_t* verb, const char16_t* units) {
    return {{QStringLiteral(u"--user"), QString::fromUtf16(verb), QStringLiteral(u"--now"), Timer()},
            QString::fromUtf16(units)};
  }
  bool UnitFolderIsEmpty() const {
    return QDir(options_.unit_folder)
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
        .isEmpty();
  }

  QTemporaryDir dir_;
  ScheduleOptions options_;
  QString cli_;
};

TEST_F(ScheduleCommands, EnableWritesBothUnitsThenReloadsAndStartsTheTimer) {
  const ScheduleResult result = EnableSchedule(cli_, QTime(7, 5), options_);
  EXPECT_EQ(result.exit_code, 0) << qPrintable(result.err.join(u'\n'));
  EXPECT_TRUE(result.err.isEmpty()) << qPrintable(result.err.join(u'\n'));
  EXPECT_TRUE(result.out.join(u'\n').contains(QStringLiteral(u"07:05")))
      << qPrintable(result.out.join(u'\n'));
  EXPECT_EQ(ReadFile(ServicePath()), Written(*ServiceUnit(cli_)));
  EXPECT_EQ(ReadFile(TimerPath()), Written(TimerUnit(QTime(7, 5))));
  EXPECT_EQ(TakeCalls(),
            (std::vector<Call>{Probe(), Reload(u"service timer"), TimerCall(u"enable", u"service timer")}));

  // Enabling again with another time replaces the timer's time.
  ASSERT_EQ(EnableSchedule(cli_, QTime(21, 40), options_).exit_code, 0);
  EXPECT_EQ(ReadFile(TimerPath()), Written(TimerUnit(QTime(21, 40))));
  EXPECT_EQ(TakeCalls(), (std::vector<Call>{Probe(u"service timer"), Reload(u"service timer"),
                                            TimerCall(u"enable", u"service timer")}));
}

TEST_F(ScheduleCommands, EnableThatSystemctlRefusesPutsTheUnitsBack) {
  for (const char* fail : {"daemon-reload", "enable"}) {
    for (const bool had_units : {false, true}) {
      SCOPED_TRACE(std::string(fail) + (had_units ? ", over older units" : ", first time"));
      QFile::remove(ServicePath());
      QFile::remove(TimerPath());
      // Units an earlier version wrote, without the mark.
      const QByteArray old_service = ServiceUnit(QStringLiteral(u"/old/qinglan-cli"))->toUtf8();
      const QByteArray old_timer = TimerUnit(QTime(6, 0)).toUtf8();
      if (had_units) {
        ASSERT_TRUE(WriteFile(ServicePath(), old_service));
        ASSERT_TRUE(WriteFile(TimerPath(), old_timer));
      }
      FailOn(fail);
      TakeCalls();

      const ScheduleResult result = EnableSchedule(cli_, QTime(7, 5), options_);
      EXPECT_EQ(result.exit_code, 1);
      EXPECT_TRUE(result.err.join(u'\n').contains(QStringLiteral(u"refused by the fake")))
          << qPrintable(result.err.join(u'\n'));
      if (had_units) {
        EXPECT_EQ(ReadFile(ServicePath()), old_service);
        EXPECT_EQ(ReadFile(TimerPath()), old_timer);
      } else {
        EXPECT_FALSE(QFile::exists(ServicePath()));
        EXPECT_FALSE(QFile::exists(TimerPath()));
      }
      const char16_t* before = had_units ? u"service timer" : u"- -";
      std::vector<Call> expected{Probe(before), Reload(u"service timer")};
      if (std::string(fail) == "enable") {
        expected.push_back(TimerCall(u"enable", u"service timer"));
        // A timer this command enabled for the first time is switched off again.
        if (!had_units) expected.push_back(TimerCall(u"disable", u"service timer"));
      }
      expected.push_back(Reload(before));  // the manager forgets the units that were taken back
      EXPECT_EQ(TakeCalls(), expected);
    }
  }
}

// Without a user manager nothing is written and the crontab line stands in, with a word that cron must
// be installed where it is not.
TEST_F(ScheduleCommands, EnableWithoutSystemdWritesNothingAndGivesTheCrontabLine) {
  const QString cron = Path(u"fake/crontab");
  ASSERT_TRUE(WriteFile(cron, "#!/bin/sh\n", true));
  for (const bool installed : {false, true}) {
    for (const bool with_cron : {false, true}) {
      SCOPED_TRACE(installed ? "systemctl cannot reach a manager" : "no systemctl");
      SCOPED_TRACE(with_cron ? "cron installed" : "no cron");
      ScheduleOptions options = options_;
      options.crontab = with_cron ? cron : Path(u"nowhere/crontab");
      if (installed) {
        FailOn("show");
      } else {
        options.systemctl = Path(u"nowhere/systemctl");
      }
      const ScheduleResult result = EnableSchedule(cli_, QTime(8, 30), options);
      EXPECT_EQ(result.exit_code, 1);
      EXPECT_EQ(result.out, QStringList{*CrontabLine(cli_, QTime(8, 30))});
      const QString err = result.err.join(u'\n');
      EXPECT_TRUE(err.contains(QStringLiteral(u"Nothing was written")));
      EXPECT_EQ(err.contains(QStringLiteral(u"install cron (`sudo apt-get install cron`")), !with_cron)
          << err.toStdString();
      EXPECT_FALSE(QFileInfo::exists(options_.unit_folder));
      EXPECT_EQ(TakeCalls(), installed ? std::vector<Call>{Probe()} : std::vector<Call>{});
    }
  }
}

TEST_F(ScheduleCommands, EnableRefusesWhatCannotRunAndTouchesNothing) {
  const QString quoted = Path(u"say \"hi\"/qinglan-cli");
  ASSERT_TRUE(MakeRecordingProgram(quoted));
  const struct {
    QString cli;
    QTime at;
  } cases[] = {
      {cli_, QTime()},                                        // no time
      {QStringLiteral(u"my bin/qinglan-cli"), QTime(8, 30)},  // relative
      {Path(u"missing/qinglan-cli"), QTime(8, 30)},
      {Path(u"my bin"), QTime(8, 30)},  // a folder
      {quoted, QTime(8, 30)},           // systemd refuses the quote
  };
  for (const auto& c : cases) {
    const ScheduleResult result = EnableSchedule(c.cli, c.at, options_);
    EXPECT_EQ(result.exit_code, 2) << qPrintable(c.cli);
    EXPECT_FALSE(result.err.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(options_.unit_folder));
  }
  EXPECT_EQ(TakeCalls(), std::vector<Call>{Probe()});  // only the quoted path got as far as asking
}

TEST_F(ScheduleCommands, DisableSwitchesTheTimerOffThenRemovesTheUnits) {
  ASSERT_EQ(EnableSchedule(cli_, QTime(7, 5), options_).exit_code, 0);
  TakeCalls();
  ScheduleResult result = DisableSchedule(options_);
  EXPECT_EQ(result.exit_code, 0) << qPrintable(result.err.join(u'\n'));
  EXPECT_TRUE(result.err.isEmpty());
  EXPECT_TRUE(UnitFolderIsEmpty());
  EXPECT_EQ(TakeCalls(), (std::vector<Call>{Probe(u"service timer"), TimerCall(u"disable", u"service timer"),
                                            Reload(u"- -")}));

  // Nothing scheduled: systemctl says the timer does not exist, and that is no failure.
  FailOn("disable");
  result = DisableSchedule(options_);
  EXPECT_EQ(result.exit_code, 0) << qPrintable(result.err.join(u'\n'));
  EXPECT_EQ(result.out, QStringList{QStringLiteral(u"No daily run was scheduled.")});
  EXPECT_EQ(TakeCalls(), (std::vector<Call>{Probe(), TimerCall(u"disable", u"- -")}));
}

TEST_F(ScheduleCommands, DisableThatSystemctlRefusesKeepsTheUnits) {
  ASSERT_EQ(EnableSchedule(cli_, QTime(7, 5), options_).exit_code, 0);
  TakeCalls();
  FailOn("disable");
  const ScheduleResult result = DisableSchedule(options_);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(result.err.join(u'\n').contains(QStringLiteral(u"refused by the fake")));
  EXPECT_TRUE(QFile::exists(ServicePath()));
  EXPECT_TRUE(QFile::exists(TimerPath()));
  EXPECT_EQ(TakeCalls(),
            (std::vector<Call>{Probe(u"service timer"), TimerCall(u"disable", u"service timer")}));
}

TEST_F(ScheduleCommands, DisableWithoutSystemdRemovesTheFilesAndTheEnablementLink) {
  ASSERT_TRUE(WriteFile(ServicePath(), ServiceUnit(cli_)->toUtf8()));
  ASSERT_TRUE(WriteFile(TimerPath(), TimerUnit(QTime(7, 5)).toUtf8()));
  ASSERT_TRUE(QDir().mkpath(options_.unit_folder + QStringLiteral(u"/timers.target.wants")));
  ASSERT_TRUE(
      QFile::link(TimerPath(), options_.unit_folder + QStringLiteral(u"/timers.target.wants/") + Timer()));
  FailOn("show");
  const ScheduleResult result = DisableSchedule(options_);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(result.err.join(u'\n').contains(QStringLiteral(u"crontab -e")));
  EXPECT_TRUE(QDir(options_.unit_folder + QStringLiteral(u"/timers.target.wants"))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                  .isEmpty());
  EXPECT_FALSE(QFile::exists(ServicePath()));
  EXPECT_FALSE(QFile::exists(TimerPath()));
  EXPECT_EQ(TakeCalls(), (std::vector<Call>{Probe(u"service timer")}));
}

// show says first whether a daily run is on, and how; then what will run, when, with which settings.
TEST_F(ScheduleCommands, ShowTellsWhetherItIsOnTheFilesTheTimeAndTheTimerList) {
  const Call timer_state{
      {QStringLiteral(u"--user"), QStringLiteral(u"show"), Timer(),
       QStringLiteral(u"--property=UnitFileState"), QStringLiteral(u"--property=ActiveState"),
       QStringLiteral(u"--property=NextElapseUSecRealtime")},
      QStringLiteral(u"service timer")};
  const Call list{
      {QStringLiteral(u"--user"), QStringLiteral(u"list-timers"), QStringLiteral(u"--all"), Timer()},
      QStringLiteral(u"service timer")};
  ScheduleResult result = ShowSchedule(options_);
  EXPECT_EQ(result.exit_code, 0);
  ASSERT_GE(result.out.size(), 3);
  EXPECT_EQ(result.out[0],
            QStringLiteral(u"Daily run: off (the timer qinglan-daily.timer is disabled, inactive); "
                           u"`qinglan-cli schedule enable` switches it on"));
  EXPECT_EQ(result.out[1], ServicePath() + QStringLiteral(u": absent"));
  EXPECT_EQ(result.out[2], TimerPath() + QStringLiteral(u": absent"));
  TakeCalls();

  ASSERT_EQ(EnableSchedule(cli_, QTime(7, 5), options_).exit_code, 0);
  TakeCalls();
  result = ShowSchedule(options_);
  EXPECT_EQ(result.exit_code, 0) << qPrintable(result.err.join(u'\n'));
  EXPECT_EQ(
      result.out,
      (QStringList{QStringLiteral(u"Daily run: on, by the systemd user timer qinglan-daily.timer; next run: "
                                  u"Wed 2024-01-03 08:41:07 CST"),
                   ServicePath() + QStringLiteral(u": present"),
                   TimerPath() + QStringLiteral(u": present, daily at 07:05"),
                   QStringLiteral(u"Runs: \"") + cli_ + QStringLiteral(u"\" run"),
                   QStringLiteral(u"When: *-*-* 07:05:00, up to 15min later at random"),
                   QStringLiteral(u"Settings: the default settings file and folders"),
                   QStringLiteral(u"NEXT LEFT LAST PASSED UNIT ACTIVATES"),
                   QStringLiteral(u"Wed 2024-01-03 08:41:07 CST 9h left - - qinglan-daily.timer "
                                  u"qinglan-daily.service"),
                   QString(), QStringLiteral(u"1 timers listed.")}));
  EXPECT_EQ(TakeCalls(), (std::vector<Call>{Probe(u"service timer"), timer_state, list}));

  // Without systemd the files still show, stderr says why the rest does not, and the first line
  // tells whether cron runs it: no cron, a crontab without the line, a crontab with it.
  FailOn("show");
  const QString crontab = Path(u"fake/crontab");
  const struct {
    const char* name;
    QByteArray program;  // empty: none
    QString first;
  } crons[] = {
      {"no cron", {}, QStringLiteral(u"Daily run: off: no systemd user manager, and cron is not installed")},
      {"another line", "#!/bin/sh\necho '0 1 * * * backup'\necho '# 30 8 * * * qinglan-cli run'\n",
       QStringLiteral(
           u"Daily run: off: no systemd user manager, and no line of `crontab -l` runs qinglan-cli")},
      {"the line", "#!/bin/sh\necho \"30 8 * * * '/usr/bin/qinglan-cli' run\"\n",
       QStringLiteral(u"Daily run: on, by cron: 30 8 * * * '/usr/bin/qinglan-cli' run")},
  };
  options_.crontab = crontab;
  for (const auto& c : crons) {
    QFile::remove(crontab);
    if (!c.program.isEmpty()) {
      ASSERT_TRUE(WriteFile(crontab, c.program, true));
    }
    result = ShowSchedule(options_);
    EXPECT_EQ(result.exit_code, 0) << c.name;
    EXPECT_EQ(result.out.size(), 6) << c.name;
    EXPECT_EQ(result.out.value(0), c.first) << c.name;
    EXPECT_FALSE(result.err.isEmpty()) << c.name;
  }
}

// With the package's units installed, enable writes only drop-ins (the time, the settings, the bound,
// and the program when it is not the package's), takes away full units an earlier enable wrote over
// the package's, and leaves a unit of the user's own alone; show tells what will run; disable
// removes the drop-ins and nothing else.
TEST_F(ScheduleCommands, WithThePackageInstalledOnlyDropInsAreWrittenAndRemoved) {
  const QString packaged = options_.packaged_unit_folder;
  const QByteArray packaged_service =
      ServiceUnit(QStringLiteral(u"/usr/bin/qinglan-cli"), {125, {}})->toUtf8();
  const QByteArray packaged_timer = TimerUnit(DefaultScheduleTime()).toUtf8();
  ASSERT_TRUE(WriteFile(packaged + u'/' + Service(), packaged_service));
  ASSERT_TRUE(WriteFile(packaged + u'/' + Timer(), packaged_timer));
  const QString settings_file = Path(u"lasting/my settings.ini");
  const QString data = Path(u"lasting/data");
  QProcessEnvironment env;
  env.insert(QStringLiteral(u"QINGLAN_SETTINGS"), settings_file);
  env.insert(QStringLiteral(u"XDG_DATA_HOME"), data);
  env.insert(QStringLiteral(u"XDG_CONFIG_HOME"), QStringLiteral(u"relative"));  // ignored by the run
  options_.environment = env;
  options_.session_only = QStringList{Path(u"volatile")};
  options_.timeout_minutes = 125;
  // Full units an earlier enable wrote shadow the package's; they go, the timer's link first.
  ASSERT_TRUE(WriteFile(ServicePath(), ServiceUnit(cli_)->toUtf8()));
  ASSERT_TRUE(WriteFile(TimerPath(), Written(TimerUnit(QTime(6, 0)))));
  const QString service_drop_in = ServicePath() + QStringLiteral(u".d/") + QString::fromUtf16(kDropInName);
  const QString timer_drop_in = TimerPath() + QStringLiteral(u".d/") + QString::fromUtf16(kDropInName);

  ScheduleResult result = EnableSchedule(cli_, QTime(7, 5), options_);
  ASSERT_EQ(result.exit_code, 0) << qPrintable(result.err.join(u'\n'));
  const ServiceSettings settings{
      125, {{QStringLiteral(u"QINGLAN_SETTINGS"), settings_file}, {QStringLiteral(u"XDG_DATA_HOME"), data}}};
  EXPECT_EQ(ReadFile(service_drop_in), Written(*ServiceDropIn(cli_, settings)));
  EXPECT_TRUE(ReadFile(service_drop_in)
                  ->contains("\nEnvironment=\"QINGLAN_SETTINGS=" + settings_file.toUtf8() + "\"\n"));
  EXPECT_EQ(ReadFile(timer_drop_in), Written(TimerDropIn(QTime(7, 5))));
  EXPECT_FALSE(QFile::exists(ServicePath()));
  EXPECT_FALSE(QFile::exists(TimerPath()));
  EXPECT_EQ(ReadFile(packaged + u'/' + Service()), packaged_service);
  EXPECT_EQ(ReadFile(packaged + u'/' + Timer()), packaged_timer);
  EXPECT_EQ(TakeCalls(), (std::vector<Call>{Probe(u"service timer"),
                                            {{QStringLiteral(u"--user"), QStringLiteral(u"disable"), Timer()},
                                             QStringLiteral(u"service timer")},
                                            Reload(u"- -"),
                                            TimerCall(u"enable", u"- -")}));
  EXPECT_TRUE(result.out.contains(QStringLiteral(u"Settings: QINGLAN_SETTINGS=") + settings_file +
                                  QStringLiteral(u", XDG_DATA_HOME=") + data))
      << qPrintable(result.out.join(u'\n'));

  result = ShowSchedule(options_);
  EXPECT_EQ(result.exit_code, 0) << qPrintable(result.err.join(u'\n'));
  for (const QString& line : {QStringLiteral(u"Runs: \"") + cli_ + QStringLiteral(u"\" run"),
                              QStringLiteral(u"When: *-*-* 07:05:00, up to 15min later at random"),
                              QStringLiteral(u"Settings: QINGLAN_SETTINGS=") + settings_file +
                                  QStringLiteral(u", XDG_DATA_HOME=") + data,
                              QStringLiteral(u"Stopped after: 125min"),
                              timer_drop_in + QStringLiteral(u": present, daily at 07:05")}) {
    EXPECT_TRUE(result.out.contains(line)) << qPrintable(line) << "\n" << qPrintable(result.out.join(u'\n'));
  }
  TakeCalls();

  // The package's own program: the drop-in leaves ExecStart to the package.
  ASSERT_TRUE(WriteFile(packaged + u'/' + Service(), ServiceUnit(cli_)->toUtf8()));
  ASSERT_EQ(EnableSchedule(cli_, QTime(6, 0), options_).exit_code, 0);
  EXPECT_EQ(ReadFile(service_drop_in), Written(*ServiceDropIn(std::nullopt, settings)));
  EXPECT_FALSE(ReadFile(service_drop_in)->contains("ExecStart"));

  // A drop-in of the user's own beside ours stays, and so does its folder.
  const QString own = ServicePath() + QStringLiteral(u".d/own.conf");
  ASSERT_TRUE(WriteFile(own, "[Service]\nNice=5\n"));
  TakeCalls();
  result = DisableSchedule(options_);
  EXPECT_EQ(result.exit_code, 0) << qPrintable(result.err.join(u'\n'));
  EXPECT_FALSE(QFile::exists(service_drop_in));
  EXPECT_FALSE(QFile::exists(timer_drop_in));
  EXPECT_FALSE(QFileInfo::exists(TimerPath() + QStringLiteral(u".d")));
  EXPECT_EQ(ReadFile(own), QByteArray("[Service]\nNice=5\n"));
  EXPECT_TRUE(QFile::exists(packaged + u'/' + Service()));
  EXPECT_EQ(TakeCalls(), (std::vector<Call>{Probe(), TimerCall(u"disable", u"- -"), Reload(u"- -")}));

  // A unit of the user's own in the way is neither replaced nor removed, and nothing is written.
  const QByteArray users = "[Unit]\nDescription=mine\n[Service]\nExecStart=/bin/true\n";
  ASSERT_TRUE(WriteFile(ServicePath(), users));
  for (const bool package : {true, false}) {
    if (!package) QFile::remove(packaged + u'/' + Timer());
    result = EnableSchedule(cli_, QTime(7, 5), options_);
    EXPECT_EQ(result.exit_code, 1) << package;
    EXPECT_TRUE(result.err.join(u'\n').contains(QStringLiteral(u"was not written by qinglan-cli")));
    EXPECT_EQ(ReadFile(ServicePath()), users);
    EXPECT_FALSE(QFile::exists(service_drop_in));
    EXPECT_FALSE(QFile::exists(TimerPath()));
  }
  // disable leaves it too.
  result = DisableSchedule(options_);
  EXPECT_EQ(ReadFile(ServicePath()), users);
}

// Settings that only this shell can see are refused before anything is written or asked, the crontab
// line included; the ones that are carried reach the crontab line as they reach the unit.
TEST_F(ScheduleCommands, SettingsOnlyThisShellSeesAreRefused) {
  options_.session_only = QStringList{Path(u"volatile")};
  for (const char16_t* name :
       {u"QINGLAN_SETTINGS", u"XDG_CONFIG_HOME", u"XDG_DATA_HOME", u"XDG_STATE_HOME"}) {
    QProcessEnvironment env;
    env.insert(QString::fromUtf16(name), Path(u"volatile/x"));
    options_.environment = env;
    const ScheduleResult result = EnableSchedule(cli_, QTime(7, 5), options_);
    EXPECT_EQ(result.exit_code, 2) << qPrintable(QString::fromUtf16(name));
    EXPECT_TRUE(result.err.join(u'\n').contains(QString::fromUtf16(name) + u'=' + Path(u"volatile/x")))
        << qPrintable(result.err.join(u'\n'));
    EXPECT_FALSE(QFileInfo::exists(options_.unit_folder));
  }
  EXPECT_EQ(TakeCalls(), std::vector<Call>{});

  QProcessEnvironment env;
  env.insert(QStringLiteral(u"QINGLAN_SETTINGS"), Path(u"it's 100%.ini"));
  options_.environment = env;
  FailOn("show");
  const ScheduleResult result = EnableSchedule(cli_, QTime(8, 30), options_);
  EXPECT_EQ(result.exit_code, 1);
  const std::vector<std::pair<QString, QString>> carried{
      {QStringLiteral(u"QINGLAN_SETTINGS"), Path(u"it's 100%.ini")}};
  EXPECT_EQ(result.out, QStringList{*CrontabLine(cli_, QTime(8, 30), carried)});
  EXPECT_TRUE(result.out.value(0).startsWith(QStringLiteral(u"30 8 * * * QINGLAN_SETTINGS='")))
      << qPrintable(result.out.value(0));
}

// The units go where the user manager reads them, which it tells in its unit search path; the
// shell's XDG_CONFIG_HOME may point elsewhere.
TEST_F(ScheduleCommands, UnitsGoWhereTheManagerReadsThem) {
  const QString manager_folder = Path(u"manager-config/systemd/user");
  ASSERT_TRUE(WriteFile(Path(u"fake2/systemctl"),
                        "#!/bin/sh\n"
                        "if [ \"$2\" = show ]; then\n"
                        "  printf 'Version=252\\nUnitPath=" +
                            manager_folder.toUtf8() + ".control /run/user/1000/systemd/user.control " +
                            manager_folder.toUtf8() +
                            " /etc/systemd/user /usr/lib/systemd/user\\n'\n"
                            "fi\n",
                        true));
  options_.systemctl = Path(u"fake2/systemctl");
  options_.unit_folder.clear();
  // The shell's own folder, where the units must not go.
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", Path(u"shell-config").toUtf8());
  const ScheduleResult enabled = EnableSchedule(cli_, QTime(7, 5), options_);
  qputenv("XDG_CONFIG_HOME", saved);
  ASSERT_EQ(enabled.exit_code, 0) << qPrintable(enabled.err.join(u'\n'));
  EXPECT_FALSE(QFileInfo::exists(Path(u"shell-config")));
  EXPECT_EQ(ReadFile(manager_folder + u'/' + Timer()), Written(TimerUnit(QTime(7, 5))));
  EXPECT_TRUE(ShowSchedule(options_).out.contains(manager_folder + u'/' + Timer() +
                                                  QStringLiteral(u": present, daily at 07:05")));
  ASSERT_EQ(DisableSchedule(options_).exit_code, 0);
  EXPECT_FALSE(QFile::exists(manager_folder + u'/' + Timer()));
  EXPECT_FALSE(QFile::exists(manager_folder + u'/' + Service()));
}

}  // namespace
}  // namespace qinglan
