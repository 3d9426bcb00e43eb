// The program's command line, through the real binary: --help and --version without a display, Qt's
// own options, anything else an error.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>
#include <cstdlib>
#include <map>
#include <string>

namespace qinglan {
namespace {

struct Finished {
  int code = -1;
  QString out;
  QString err;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(binary_, nullptr); }

  [[nodiscard]] QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

  // The program with a home of its own and no settings file; `more` added to (or, empty, taken
  // from) its environment.
  Finished Run(const QStringList& arguments, const std::map<QString, QString>& more = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), dir_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path("config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Path("data"));
    env.remove(QStringLiteral("QINGLAN_SETTINGS"));
    for (const auto& [name, value] : more) {
      if (value.isEmpty()) {
        env.remove(name);
      } else {
        env.insert(name, value);
      }
    }
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QString::fromLocal8Bit(binary_), arguments);
    EXPECT_TRUE(program.waitForFinished(60000));
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromUtf8(program.readAllStandardOutput()),
            QString::fromUtf8(program.readAllStandardError())};
  }

  const char* binary_ = std::getenv("QINGLAN_BINARY");
  QTemporaryDir dir_;
};

// Answered before any window or display: with no platform that could start, they still work.
TEST_F(ProgramTest, HelpAndVersionNeedNoDisplay) {
  const std::map<QString, QString> no_display = {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
                                                 {QStringLiteral("DISPLAY"), QString()},
                                                 {QStringLiteral("WAYLAND_DISPLAY"), QString()}};
  for (const char* option : {"--version", "-v"}) {
    const Finished f = Run({QString::fromLatin1(option)}, no_display);
    EXPECT_EQ(f.code, 0) << option << f.err.toStdString();
    EXPECT_EQ(f.out, QStringLiteral("qinglan 1.3.0.0\n")) << option;
  }
  for (const char* option : {"--help", "-h"}) {
    const Finished f = Run({QString::fromLatin1(option)}, no_display);
    EXPECT_EQ(f.code, 0) << option << f.err.toStdString();
    EXPECT_TRUE(f.out.startsWith(QStringLiteral("Usage: qinglan [options]\n"))) << f.out.toStdString();
    for (const char* part : {"--version", "--help-all", "-platform", "QINGLAN_SETTINGS",
                             "--screenshot <FILE>", "--screenshot-page <N>"}) {
      EXPECT_TRUE(f.out.contains(QString::fromLatin1(part))) << part;
    }
  }
  // Qt's own options before it change nothing: -reverse is not -r -e -v ...
  EXPECT_EQ(Run({QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--version")}).out,
            QStringLiteral("qinglan 1.3.0.0\n"));
}

// Anything the program and Qt do not know ends it at once with 2, a word and the usage on stderr,
// before the window or any request, whether a display is there or not.
TEST_F(ProgramTest, UnknownArgumentsAreAnErrorWithExitCodeTwo) {
  const QStringList wrong[] = {
      {QStringLiteral("--bogus")},
      {QStringLiteral("-x")},
      {QStringLiteral("extra")},
      {QStringLiteral("--screenshot-page"), QStringLiteral("7")},
      {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--settings=x.ini")},
      {QStringLiteral("-style"), QStringLiteral("Fusion"), QStringLiteral("-reverse"),
       QStringLiteral("more")},
  };
  const std::map<QString, QString> displays[] = {
      {},
      {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
       {QStringLiteral("DISPLAY"), QString()},
       {QStringLiteral("WAYLAND_DISPLAY"), QString()}},
  };
  for (const std::map<QString, QString>& display : displays) {
    for (const QStringList& arguments : wrong) {
      const QString shot = Path("never.png");
      // Were the window to open after all, it would end at once, leaving its picture.
      const Finished f = Run(arguments + QStringList{QStringLiteral("--screenshot"), shot}, display);
      const std::string what = arguments.join(u' ').toStdString() + (display.empty() ? "" : " (no display)");
      EXPECT_EQ(f.code, 2) << what << f.err.toStdString();
      EXPECT_EQ(f.out, QString()) << what;
      EXPECT_TRUE(f.err.startsWith(QStringLiteral("qinglan: "))) << what << f.err.toStdString();
      EXPECT_TRUE(f.err.contains(QStringLiteral("\nUsage: qinglan [options]\nTry qinglan --help.\n")))
          << what << f.err.toStdString();
      EXPECT_FALSE(QFile::exists(shot)) << what;
    }
  }
}

// Qt takes its own options: the window starts with them as without them. With the default settings no
// server-info source is asked, so the window opens without any network.
TEST_F(ProgramTest, QtOptionsStillWorkAndNoArgumentOpensTheWindow) {
  const QStringList ways[] = {
      {},
      {QStringLiteral("-platform"), QStringLiteral("offscreen")},
      {QStringLiteral("-style"), QStringLiteral("Fusion"), QStringLiteral("-reverse")},
  };
  int n = 0;
  for (const QStringList& arguments : ways) {
    const QString shot = dir_.filePath(QStringLiteral("shot%1.png").arg(n++));
    std::map<QString, QString> env;
    if (arguments.contains(QStringLiteral("-platform"))) env[QStringLiteral("QT_QPA_PLATFORM")] = QString();
    const Finished f = Run(arguments + QStringList{QStringLiteral("--screenshot"), shot}, env);
    EXPECT_EQ(f.code, 0) << arguments.join(u' ').toStdString() << f.err.toStdString();
    EXPECT_EQ(f.out.trimmed(), shot);
    EXPECT_EQ(QImage(shot).size(), QSize(817, 188));
    EXPECT_EQ(f.err.contains(QStringLiteral("cannot be used")), false) << f.err.toStdString();
  }
}

}  // namespace
}  // namespace qinglan
