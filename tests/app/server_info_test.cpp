// The start-up check against the practice site's three server-info sources, through the real window.
#include <QProcess>

#include "app/server_info_shown.h"
#include "site_window.h"

namespace qinglan {
namespace {

using testing::SiteWindowTest;

constexpr std::string_view kMismatch = "发现不同版本,请检查更新。更新完成后才可以继续使用哦。";
constexpr std::string_view kNoInfo = "获取服务器信息失败,请检查网络或重新打开";

struct Case {
  const char* name;
  std::string s1, s2, s3;  // what each source serves; "!404": an empty error page, "!close": no reply
  StartupOutcome outcome;
  int page;
  bool login_enabled;
  Text announcement;
  std::vector<Text> messages;
  std::vector<std::string> asked;  // the sources asked, in order
};

const std::string kBlock3 =
    "<p>新闻</p>青岚游戏助手\r\n版本【0.3】\r\n公告【x】\r\n-------------------------\r\n尾";

const Case kCases[] = {
    {"source 1 matches: one request",
     "版本【0.3】公告【欢迎使用】",
     "!404",
     "!404",
     StartupOutcome::kShowWindow,
     0,
     true,
     "欢迎使用",
     {},
     {"/serverinfo/1"}},
    {"source 1 without a version, source 2 with it",
     "<html>维护中</html>",
     "公告【二号】版本【0.3】",
     "!404",
     StartupOutcome::kShowWindow,
     0,
     true,
     "二号",
     {},
     {"/serverinfo/1", "/serverinfo/2"}},
    {"an empty version counts as missing",
     "版本【】公告【一号】",
     "版本【0.3】",
     "!404",
     StartupOutcome::kShowWindow,
     0,
     true,
     "",
     {},
     {"/serverinfo/1", "/serverinfo/2"}},
    {"another version locks at once",
     "版本【0.4】公告【新版】",
     "版本【0.3】",
     "版本【0.3】",
     StartupOutcome::kShowWindow,
     3,
     false,
     "",
     {Text(kMismatch)},
     {"/serverinfo/1"}},
    {"the comparison is exact",
     "版本【0.30】",
     "!404",
     "!404",
     StartupOutcome::kShowWindow,
     3,
     false,
     "",
     {Text(kMismatch)},
     {"/serverinfo/1"}},
    {"a blank before the version",
     "版本【 0.3】",
     "!404",
     "!404",
     StartupOutcome::kShowWindow,
     3,
     false,
     "",
     {Text(kMismatch)},
     {"/serverinfo/1"}},
    {"source 3's block",
     "!close",
     "!404",
     kBlock3,
     StartupOutcome::kShowWindow,
     0,
     true,
     "x",
     {},
     {"/serverinfo/1", "/serverinfo/2", "/serverinfo/3"}},
    {"source 3's block without a version locks",
     "!404",
     "!404",
     "青岚游戏助手 公告【y】-------------------------",
     StartupOutcome::kShowWindow,
     3,
     false,
     "",
     {Text(kMismatch)},
     {"/serverinfo/1", "/serverinfo/2", "/serverinfo/3"}},
    {"source 3 without 25 hyphens ends the program",
     "!404",
     "!404",
     "青岚游戏助手 版本【0.3】------------------------",
     StartupOutcome::kEndProgram,
     0,
     true,
     "",
     {Text(kNoInfo)},
     {"/serverinfo/1", "/serverinfo/2", "/serverinfo/3"}},
    {"all three failing ends the program",
     "!close",
     "!404",
     "!close",
     StartupOutcome::kEndProgram,
     0,
     true,
     "",
     {Text(kNoInfo)},
     {"/serverinfo/1", "/serverinfo/2", "/serverinfo/3"}},
    {"an announcement stops at its bracket and keeps its lines",
     "版本【0.3】公告【第一行\r\n第二行】多余】",
     "!404",
     "!404",
     StartupOutcome::kShowWindow,
     0,
     true,
     "第一行\r\n第二行",
     {},
     {"/serverinfo/1"}},
    {"the first of two version fields counts",
     "版本【0.3】版本【0.4】",
     "!404",
     "!404",
     StartupOutcome::kShowWindow,
     0,
     true,
     "",
     {},
     {"/serverinfo/1"}},
    {"text in UTF-8 does not match the markers",
     "\xE7\x89\x88\xE6\x9C\xAC\xE3\x80\x90"
     "0.3\xE3\x80\x91",
     "!404",
     "!404",
     StartupOutcome::kEndProgram,
     0,
     true,
     "",
     {Text(kNoInfo)},
     {"/serverinfo/1", "/serverinfo/2", "/serverinfo/3"}},
};

class ServerInfoTest : public SiteWindowTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ServerInfoTest, OutcomeAsTheWindowShowsIt) {
  const Case& c = GetParam();
  site_.SetSwitch("serverinfo1", c.s1);
  site_.SetSwitch("serverinfo2", c.s2);
  site_.SetSwitch("serverinfo3", c.s3);
  MainWindow& window = Window();

  EXPECT_EQ(OnMainWindowCreated(window, session_, Svc()), c.outcome);

  std::vector<Text> shown;
  for (const auto& [text, title] : messages_) {
    shown.push_back(text);
    EXPECT_EQ(title, "信息：");
  }
  EXPECT_EQ(shown, c.messages);
  std::vector<std::string> asked;
  for (const auto& line : RequestLines()) asked.push_back(line.substr(4));
  EXPECT_EQ(asked, c.asked);
  EXPECT_FALSE(window.isVisible());  // everything happens before the window is shown
  if (c.outcome == StartupOutcome::kEndProgram) return;
  EXPECT_EQ(window.CurrentPage(), c.page);
  EXPECT_EQ(Enabled(Ctl::登陆), c.login_enabled);
  EXPECT_FALSE(Enabled(Ctl::退出));
  EXPECT_EQ(window.ReadText(Ctl::公告), c.announcement);
}

INSTANTIATE_TEST_SUITE_P(Sources, ServerInfoTest, ::testing::ValuesIn(kCases), [](const auto& p) {
  std::string name;
  for (const char ch : std::string(p.param.name)) {
    name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  }
  return name;
});

// The program itself: no usable source means the message, exit code 0 and no window ever shown.
TEST_F(SiteWindowTest, ProgramEndsWithZeroAndNeverShowsItsWindowWhenNoSourceAnswers) {
  const char* binary = std::getenv("QINGLAN_BINARY");
  ASSERT_NE(binary, nullptr);
  site_.SetSwitch("serverinfo1", "!404");
  const QString ini = home_dir_.filePath(QStringLiteral("site.ini"));
  const QString shot = home_dir_.filePath(QStringLiteral("shot.png"));
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("QINGLAN_SETTINGS"), ini);
  program.setProcessEnvironment(env);
  program.start(QString::fromLocal8Bit(binary),
                {QStringLiteral("--screenshot"), shot});  // message boxes go to stderr
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_FALSE(QFileInfo::exists(shot)) << "the window was shown";
  EXPECT_TRUE(QString::fromUtf8(program.readAllStandardError()).contains(testing::Unicode(kNoInfo)));
}

}  // namespace
}  // namespace qinglan
