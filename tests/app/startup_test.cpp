// The program's life: settings read at start, the window shown centred, closing ends with 0 and
// writes nothing; the program binary's screenshot mode.
#include "app/startup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <map>

#include "app_test_support.h"
#include "practice-site/site.h"

namespace qinglan {
namespace {

using testing::ScopedHome;
using testing::TestApplication;
using testing::Unicode;

// Every file under a folder with its size and modification time.
std::map<QString, std::pair<qint64, qint64>> Listing(const QString& root) {
  std::map<QString, std::pair<qint64, qint64>> files;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    files[info.filePath()] = {info.size(), info.lastModified().toMSecsSinceEpoch()};
  }
  return files;
}

TEST(Startup, ShowsTheWindowCentredAndClosingEndsWithZeroWritingNothing) {
  TestApplication();
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const ScopedHome scoped(home.path());
  practice::PracticeSite site;
  ASSERT_TRUE(site.Start());
  QDir(home.path()).mkpath(QStringLiteral("config/qinglan"));
  std::ofstream(home.path().toStdString() + "/config/qinglan/settings.ini")
      << site.SettingsIni() << "MakerSite=maker.test\n";
  const auto before = Listing(home.path());

  bool seen = false;
  // Timers also fire while the start-up check's request runs, before the window shows: look until
  // it does.
  QTimer look;
  int looks = 0;
  QObject::connect(&look, &QTimer::timeout, [&] {
    MainWindow* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* main = dynamic_cast<MainWindow*>(w); main != nullptr && main->isVisible()) window = main;
    }
    if (window == nullptr) {
      if (++looks < 3000) return;
      ADD_FAILURE() << "the window never showed";
      look.stop();
      QApplication::exit(1);
      return;
    }
    look.stop();
    seen = true;
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("官网【maker.test】")));
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));  // the themed look
    const QPoint off = window->frameGeometry().center() - window->screen()->availableGeometry().center();
    EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
    EXPECT_EQ(window->CurrentPage(), 0);
    window->close();
  });
  look.start(10);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_TRUE(seen);
  EXPECT_EQ(Listing(home.path()), before);
  EXPECT_EQ(QApplication::applicationVersion(), QStringLiteral("1.3.0.0"));
}

TEST(Startup, CleanUpReleasesTheSession) {
  Session session{"a=1; b=2", "captcha-id"};
  CleanUpAtExit(session);
  EXPECT_TRUE(session.cookies.empty());
  EXPECT_TRUE(session.captcha_session_id.empty());
}

// The program binary itself, in screenshot mode against the practice site, its files in a
// temporary folder.
class StartupBinary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(binary_, nullptr);
    ASSERT_TRUE(site_.Start());
    std::ofstream(Path("site.ini").toStdString()) << site_.SettingsIni();
  }

  [[nodiscard]] QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

  // Runs the program to its end, saving its picture to `picture` (then `more` arguments), with
  // `environment` added to its environment; it must end normally with 0.
  void Run(QProcess& program, const QString& picture, const QStringList& more = {},
           const std::map<QString, QString>& environment = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QINGLAN_SETTINGS"), Path("site.ini"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Path("data"));
    for (const auto& [name, value] : environment) env.insert(name, value);
    program.setProcessEnvironment(env);
    program.start(QString::fromLocal8Bit(binary_),
                  QStringList{QStringLiteral("--screenshot"), picture} + more);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
  }

  const char* binary_ = std::getenv("QINGLAN_BINARY");
  QTemporaryDir dir_;
  practice::PracticeSite site_;
};

// The program saves a picture of its window, on the page asked for, and ends with 0.
TEST_F(StartupBinary, SavesAScreenshotOfTheAskedPage) {
  std::map<int, QImage> shots;
  for (int page : {0, 3}) {
    const QString file = dir_.filePath(QStringLiteral("page%1.png").arg(page));
    QProcess program;
    Run(program, file, {QStringLiteral("--screenshot-page"), QString::number(page)});
    EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardOutput()).trimmed(), file);
    shots[page] = QImage(file);
    EXPECT_EQ(shots[page].size(), QSize(817, 188));
  }
  EXPECT_NE(shots[0], shots[3]);
  // The account box is on every page; the tab pages differ.
  EXPECT_EQ(shots[0].copy(0, 0, 200, 168), shots[3].copy(0, 0, 200, 168));
}

// Where libcurl cannot be used the program still starts: the server-info check gets no reply, so
// start-up ends there with its message, as with no network, and stderr says why.
TEST_F(StartupBinary, WithoutUsableLibcurlEndsAtTheServerInfoCheckAndSaysWhy) {
  const char* no_curl = std::getenv("QINGLAN_NO_CURL_DIR");
  ASSERT_NE(no_curl, nullptr);
  QProcess program;
  Run(program, Path("never.png"), {}, {{QStringLiteral("LD_LIBRARY_PATH"), QString::fromLocal8Bit(no_curl)}});
  EXPECT_EQ(program.readAllStandardOutput(), QByteArray());  // never shown, so no picture
  const QString said = QString::fromUtf8(program.readAllStandardError());
  EXPECT_TRUE(said.contains(QStringLiteral("qinglan: libcurl.so.4 has no curl_global_init")))
      << said.toStdString();
  EXPECT_TRUE(said.contains(Unicode("获取服务器信息失败,请检查网络或重新打开"))) << said.toStdString();
  EXPECT_TRUE(site_.Requests().empty());
  EXPECT_FALSE(QFile::exists(Path("never.png")));
}

// Without a server-info source nothing is sent before the member acts, so libcurl is not even
// loaded on the way to the window: with an unusable one the window shows as ever and nothing is
// said of libcurl.
TEST_F(StartupBinary, WithoutAServerInfoSourceShowsTheWindowWithoutLoadingLibcurl) {
  const char* no_curl = std::getenv("QINGLAN_NO_CURL_DIR");
  ASSERT_NE(no_curl, nullptr);
  std::ofstream(Path("site.ini").toStdString())
      << site_.SettingsIni(practice::PracticeSite::ServerInfo::kNone);
  QProcess program;
  Run(program, Path("shown.png"), {}, {{QStringLiteral("LD_LIBRARY_PATH"), QString::fromLocal8Bit(no_curl)}});
  EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardOutput()).trimmed(), Path("shown.png"));
  const QString said = QString::fromUtf8(program.readAllStandardError());
  EXPECT_FALSE(said.contains(QStringLiteral("libcurl"))) << said.toStdString();
  EXPECT_EQ(QImage(Path("shown.png")).size(), QSize(817, 188));
  EXPECT_TRUE(site_.Requests().empty());
}

}  // namespace
}  // namespace qinglan
