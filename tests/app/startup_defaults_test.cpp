// Start-up with the default settings, which name no server-info source, against start-up with sources
// that all fail; settings that cannot be used named at start.
#include <gtest/gtest.h>

#include <QProcess>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/server_info_shown.h"
#include "site_window.h"

namespace qinglan {
namespace {

using testing::SiteWindowTest;
using testing::Unicode;

struct Finished {
  int code = -1;
  QString err;
};

// The program with the settings file `ini`, in screenshot mode (message boxes go to stderr).
Finished RunProgram(const QString& ini, const QString& shot) {
  const char* binary = std::getenv("QINGLAN_BINARY");
  EXPECT_NE(binary, nullptr);
  if (binary == nullptr) return {};
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("QINGLAN_SETTINGS"), ini);
  program.setProcessEnvironment(env);
  program.start(QString::fromLocal8Bit(binary), {QStringLiteral("--screenshot"), shot});
  EXPECT_TRUE(program.waitForFinished(60000));
  return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
          QString::fromUtf8(program.readAllStandardError())};
}

// With no source set, the check is skipped: the window opens as when the check finds this version,
// and 公告 says where the news is published. Nothing is sent.
TEST_F(SiteWindowTest, WithNoServerInfoSourceTheCheckIsSkippedAndTheAnnouncementNamesTheProjectHome) {
  const struct {
    Text project_home;
    Text announcement;
  } cases[] = {
      {DefaultSettings().project_home,
       "青岚助手 1.3.0.0：公告与更新发布在 https://github.com/qinglan/qinglan"},
      {"https://qinglan.example/news", "青岚助手 1.3.0.0：公告与更新发布在 https://qinglan.example/news"},
  };
  for (const auto& c : cases) {
    settings_.server_info_sources = {};
    settings_.project_home = c.project_home;
    site_.ClearRequests();
    MainWindow window(settings_);
    window.SetMessageBox(
        [this](const Text& text, const Text& title) { messages_.emplace_back(text, title); });
    EXPECT_EQ(OnMainWindowCreated(window, session_, Svc()), StartupOutcome::kShowWindow);
    EXPECT_EQ(window.ReadText(Ctl::公告), c.announcement);
    EXPECT_EQ(window.CurrentPage(), 0);
    EXPECT_TRUE(window.findChild<QWidget*>(Unicode(Ctl::登陆))->isEnabled());
    EXPECT_FALSE(window.findChild<QWidget*>(Unicode(Ctl::退出))->isEnabled());
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(RequestLines().empty());
  }
  // One source is enough for the check to run as always.
  settings_.server_info_sources[1] = "http://" + site_.Address("/serverinfo/2");
  site_.SetSwitch("serverinfo2", "版本【0.3】公告【今日维护】");
  MainWindow window(settings_);
  EXPECT_EQ(OnMainWindowCreated(window, session_, Svc()), StartupOutcome::kShowWindow);
  EXPECT_EQ(window.ReadText(Ctl::公告), "今日维护");
  EXPECT_EQ(RequestLines(), std::vector<std::string>{"GET /serverinfo/2"});
}

// Every source set failing: the message as always, and stderr names each source and what it gave.
TEST_F(SiteWindowTest, WhenEverySourceFailsStderrNamesThem) {
  site_.SetSwitch("serverinfo1", "!close");
  site_.SetSwitch("serverinfo2", "<html>维护中</html>");
  // Two sources set, the third not.
  const QString ini = home_dir_.filePath(QStringLiteral("two.ini"));
  std::ofstream(ini.toStdString()) << "ServerInfoSource1=http://" << site_.Address("/serverinfo/1") << "\n"
                                   << "ServerInfoSource2=http://" << site_.Address("/serverinfo/2") << "\n";
  const QString shot = home_dir_.filePath(QStringLiteral("never.png"));
  const Finished f = RunProgram(ini, shot);
  EXPECT_EQ(f.code, 0);
  EXPECT_TRUE(f.err.contains(Unicode("获取服务器信息失败,请检查网络或重新打开"))) << f.err.toStdString();
  const QString expected =
      QStringLiteral("qinglan: no server-info text from ServerInfoSource1 http://") +
      QString::fromStdString(site_.Address("/serverinfo/1")) +
      QStringLiteral(": no reply; ServerInfoSource2 http://") +
      QString::fromStdString(site_.Address("/serverinfo/2")) +
      QStringLiteral(": a text without \u7248\u672c\u3010\u2026\u3011; ServerInfoSource3: not set\n");
  EXPECT_TRUE(f.err.contains(expected)) << f.err.toStdString() << "\n" << expected.toStdString();
  EXPECT_FALSE(QFile::exists(shot));
}

// Values of the settings file that cannot be used are named at start, and the window still opens.
TEST_F(SiteWindowTest, SettingsThatCannotBeUsedAreNamedOnStderr) {
  const QString ini = home_dir_.filePath(QStringLiteral("odd.ini"));
  std::ofstream(ini.toStdString()) << site_.SettingsIni()
                                   << "CommunityHost=my host.example\nVisitedMemberIds=1,x\n";
  const QString shot = home_dir_.filePath(QStringLiteral("shot.png"));
  const Finished f = RunProgram(ini, shot);
  EXPECT_EQ(f.code, 0);
  EXPECT_TRUE(QFile::exists(shot));
  EXPECT_TRUE(f.err.contains(ini + QStringLiteral(": CommunityHost=my host.example cannot be used")))
      << f.err.toStdString();
  EXPECT_TRUE(f.err.contains(QStringLiteral("the default stays: my.4399.com"))) << f.err.toStdString();
  EXPECT_TRUE(f.err.contains(QStringLiteral("VisitedMemberIds=1,x cannot be used"))) << f.err.toStdString();
}

}  // namespace
}  // namespace qinglan
