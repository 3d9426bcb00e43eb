// The real window and handlers against a site that fails in every way we know of. After each
// fault the handler has returned (the window answers again), the status line says what the
// program knows, and the session and saved accounts are as they were.
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include "account/account_store.h"
#include "account/fresh_keys.h"
#include "account/private_home.h"
#include "drill_support.h"
#include "site_window.h"

namespace qinglan {
namespace {

using test_support::FreshKeys;

using drills::Fault;
using drills::FaultHost;

constexpr std::string_view kLoginFailed = "辅助状态：登陆失败，请重新登陆。";

class WindowDrill : public testing::SiteWindowTest {
 protected:
  void SetUp() override {
    SiteWindowTest::SetUp();
    engine_limits_ = drills::kDrillLimits;
    real_host_ = settings_.login_host;
  }

  void TypeCredentials(std::string_view account, std::string_view password) {
    Window().SetText(Ctl::登陆_账号, Text(account));
    Window().SetText(Ctl::登陆_密码, Text(password));
  }
  void LogInForReal() {
    settings_.login_host = real_host_;
    settings_.community_host = real_host_;
    TypeCredentials("qinglan", "practice");
    Click(Ctl::登陆);
    ASSERT_EQ(Part(0), "辅助状态：登陆成功");
  }
  Text Part(int part) { return Window().StatusPart(part); }
  // A click, and how long the window was away.
  std::chrono::steady_clock::duration TimedClick(Ctl control) {
    return drills::TimeOf([&] { Click(control); });
  }
  QLabel* Picture() { return Window().findChild<QLabel*>(testing::Unicode("图片框1")); }

  std::string real_host_;
};

// --- Requests that fail -----------------------------------------------------------------------------

class FailedHostDrill : public WindowDrill, public ::testing::WithParamInterface<Fault> {};

TEST_P(FailedHostDrill, LoginSignInAndRefreshShowTheFailureAndLoseNothing) {
  const std::string host = FaultHost(site_, GetParam());

  // Login: a failure with a note, the inputs enabled again, nothing saved.
  settings_.login_host = host;
  TypeCredentials("qinglan", "practice");
  EXPECT_LT(TimedClick(Ctl::登陆), drills::kFreezeBound);
  EXPECT_EQ(Part(0), kLoginFailed);
  EXPECT_EQ(Part(1), "网站没有回应,请检查网络");
  EXPECT_TRUE(Enabled(Ctl::登陆));
  EXPECT_FALSE(Enabled(Ctl::退出));
  EXPECT_FALSE(QFile::exists(AccountFilePath()));

  // Logged in for real, the community pages fail: the sign-in shows an empty reply, the refresh "0",
  // and the session keeps its cookies for the next request.
  LogInForReal();
  const std::optional<std::string> saved = test_support::ReadFileBytes(AccountFilePath());
  ASSERT_TRUE(saved.has_value());
  const Text cookies = session_.cookies;
  settings_.community_host = host;
  Window().SetStatusPart(1, "before");
  EXPECT_LT(TimedClick(Ctl::签到), drills::kFreezeBound);
  EXPECT_EQ(Part(0), "辅助状态：登陆成功");
  EXPECT_EQ(Part(1), "");
  EXPECT_LT(TimedClick(Ctl::超级链接框3), drills::kFreezeBound);
  EXPECT_EQ(Label(Ctl::信息_积分), "0");
  EXPECT_EQ(session_.cookies, cookies);
  EXPECT_EQ(test_support::ReadFileBytes(AccountFilePath()), saved);

  // The window answers again: the site is back and the next click works as ever.
  settings_.community_host = real_host_;
  Click(Ctl::超级链接框3);
  EXPECT_EQ(Label(Ctl::信息_积分), "100");
  Click(Ctl::退出);
  EXPECT_TRUE(Enabled(Ctl::登陆));
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedHostDrill,
                         ::testing::Values(Fault::kRefused, Fault::kSilent, Fault::kCutOff,
                                           Fault::kRedirectLoop),
                         [](const ::testing::TestParamInfo<Fault>& f) {
                           switch (f.param) {
                             case Fault::kRefused:
                               return "ConnectionRefused";
                             case Fault::kSilent:
                               return "NeverAnswers";
                             case Fault::kCutOff:
                               return "CutOffMidBody";
                             case Fault::kRedirectLoop:
                               return "RedirectLoop";
                             default:
                               return "Other";
                           }
                         });

TEST_F(WindowDrill, StartUpWaitsOutDeadSourcesAndShowsTheWindow) {
  site_.SetSwitch("serverinfo3",
                  "<p>青岚游戏助手\r\n版本【0.3】公告【三号】\r\n-------------------------</p>");
  settings_.server_info_sources = {"http://" + FaultHost(site_, Fault::kSilent) + "/serverinfo/1",
                                   "http://" + FaultHost(site_, Fault::kCutOff) + "/serverinfo/2",
                                   "http://" + site_.Address("/serverinfo/3")};
  StartupOutcome outcome{};
  EXPECT_LT(drills::TimeOf([&] { outcome = OnMainWindowCreated(Window(), session_, Svc()); }),
            drills::kFreezeBound);
  EXPECT_EQ(outcome, StartupOutcome::kShowWindow);
  EXPECT_EQ(Window().ReadText(Ctl::公告), "三号");
  EXPECT_TRUE(Enabled(Ctl::登陆));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(WindowDrill, StartUpWithEverySourceDeadEndsWithItsMessage) {
  settings_.server_info_sources = {"http://" + FaultHost(site_, Fault::kRedirectLoop) + "/serverinfo/1",
                                   "http://" + FaultHost(site_, Fault::kRefused) + "/serverinfo/2",
                                   "http://" + FaultHost(site_, Fault::kSilent) + "/serverinfo/3"};
  StartupOutcome outcome{};
  EXPECT_LT(drills::TimeOf([&] { outcome = OnMainWindowCreated(Window(), session_, Svc()); }),
            drills::kFreezeBound);
  EXPECT_EQ(outcome, StartupOutcome::kEndProgram);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].first, "获取服务器信息失败,请检查网络或重新打开");
}

// --- A login sent elsewhere ---------------------------------------------------------------------------

// The login service answers with a redirect to another origin: the password never reaches it, and
// whatever that origin answers is no login.
TEST_F(WindowDrill, LoginRedirectedToAnotherOriginFailsAndTheBodyStaysHome) {
  // localhost is the same practice site under another name: it would log in anybody.
  site_.SetSwitch("fault_redirect_to", "http://localhost:" + std::to_string(site_.port()));
  settings_.login_host = FaultHost(site_, Fault::kElsewhere);
  for (const char* code : {"307", "308", "302", "303"}) {
    SCOPED_TRACE(code);
    site_.SetSwitch("fault_redirect_code", code);
    site_.ClearRequests();
    session_.cookies = "old=1";
    TypeCredentials("qinglan", "practice");
    Click(Ctl::登陆);
    EXPECT_EQ(Part(0), kLoginFailed);
    EXPECT_EQ(Part(1), "网站没有回应,请检查网络");
    EXPECT_TRUE(Enabled(Ctl::登陆));
    EXPECT_FALSE(Enabled(Ctl::退出));
    EXPECT_EQ(session_.cookies, "");
    EXPECT_FALSE(QFile::exists(AccountFilePath()));
    for (const auto& r : site_.Requests()) {
      if (r.Header("Host").rfind("localhost", 0) == 0) {
        EXPECT_EQ(r.body.find("practice"), std::string::npos);
      }
    }
  }
}

TEST_F(WindowDrill, LoginErrorAfterAZeroByteIsStillAnError) {
  settings_.login_host = FaultHost(site_, Fault::kBody);
  site_.SetSwitch("fault_body",
                  std::string("<p>") + '\0' +
                      "</p><script>window.parent.unionLoginProps.__errorCallback('密码错误');</script>");
  TypeCredentials("qinglan", "wrong");
  Window().SetTicked(Ctl::记住密码, true);
  Click(Ctl::登陆);
  EXPECT_EQ(Part(0), kLoginFailed);
  EXPECT_EQ(Part(1), "密码错误");
  EXPECT_FALSE(QFile::exists(AccountFilePath()));
}

// --- A slow site -----------------------------------------------------------------------------------

// A reply that trickles in ends at the total limit; meanwhile the window repaints, and closing it
// ends the program as it does during a pause.
TEST_F(WindowDrill, TricklingLoginEndsAtTheTotalLimitWithTheWindowAlive) {
  settings_.login_host = FaultHost(site_, Fault::kTrickle);
  WindowHandlers handlers = MakeHandlers(Recorder(), session_, Svc());
  int closes = 0;
  handlers.closed_during_handler = [&] { ++closes; };
  Window().SetHandlers(handlers);
  Window().show();
  bool painted = false;
  QTimer::singleShot(500, [&] {
    painted = !Window().grab().isNull();
    Window().close();
  });
  TypeCredentials("qinglan", "practice");
  const auto took = TimedClick(Ctl::登陆);
  EXPECT_GE(took, drills::kDrillLimits.total_time);
  EXPECT_LT(took, drills::kFreezeBound);
  EXPECT_TRUE(painted);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(Part(0), kLoginFailed);
  EXPECT_EQ(Part(1), "网站没有回应,请检查网络");
}

// --- Replies too big for their purpose -----------------------------------------------------------

TEST_F(WindowDrill, HundredMegabytePageIsAFailedRequestAndShowsNothingFound) {
  LogInForReal();
  settings_.community_host = FaultHost(site_, Fault::kHuge);
  Click(Ctl::超级链接框3);
  EXPECT_EQ(Label(Ctl::信息_积分), "0");
  EXPECT_EQ(Part(0), "辅助状态：登陆成功");
}

TEST_F(WindowDrill, LoginReplyWithSixtyFourKilobytesOfHeadersKeepsItsCookies) {
  settings_.login_host = FaultHost(site_, Fault::kBigHeaders);
  TypeCredentials("drill", "x");
  Click(Ctl::登陆);
  EXPECT_EQ(Part(0), "辅助状态：登陆成功");
  EXPECT_EQ(Label(Ctl::信息_账号), "drill");
  EXPECT_EQ(Label(Ctl::信息_名称), "演习");
  EXPECT_EQ(ReadPassword("drill", FreshKeys()), "");
  EXPECT_TRUE(QFile::exists(AccountFilePath()));
}

// --- Replies that are not what they claim --------------------------------------------------------

TEST_F(WindowDrill, BytesThatAreNotCodePage936AreShownAsWellAsTheyGo) {
  // Lead bytes before bytes that cannot trail, 0x80, 0xFF, a trail of 0x7F.
  const std::string bad =
      "\x81\x20\xFF\x80"
      "ab\xFE\x7F"
      "c";
  // The sign-in reply; here a lead byte also stands right before each closing quote, which then
  // reads as its trail byte, as in any text walk by characters.
  LogInForReal();
  settings_.community_host = FaultHost(site_, Fault::kBody);
  site_.SetSwitch("fault_body", "{\"msg\":\"" + bad + "\x81\",\"result\":\"" + bad + "\x81\"}");
  Click(Ctl::签到);
  EXPECT_EQ(Part(0).rfind("辅助状态：", 0), 0u);
  EXPECT_GT(Part(0).size(), Text("辅助状态：").size());
  EXPECT_NE(Part(1), "");

  // The site's error text, shown as its bytes stand.
  Click(Ctl::退出);
  settings_.login_host = FaultHost(site_, Fault::kBody);
  site_.SetSwitch("fault_body",
                  "<script>window.parent.unionLoginProps.__errorCallback('" + bad + "');</script>");
  Recorder().status_writes.clear();
  Click(Ctl::登陆);
  EXPECT_EQ(Part(0), kLoginFailed);
  ASSERT_EQ(Recorder().status_writes.size(), 2u);
  EXPECT_EQ(Recorder().status_writes[1], (std::pair<int, Text>{1, bad}));
  EXPECT_NE(Part(1), "");

  // An announcement at start-up.
  site_.SetSwitch("serverinfo1", "版本【0.3】公告【" + bad + "】");
  EXPECT_EQ(OnMainWindowCreated(Window(), session_, Svc()), StartupOutcome::kShowWindow);
  EXPECT_NE(Window().ReadText(Ctl::公告), "");
}

TEST_F(WindowDrill, JsonReplyThatDoesNotDecodeEmptiesPartOneOnly) {
  LogInForReal();
  settings_.community_host = FaultHost(site_, Fault::kBody);
  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      {"lone backslash at the end", "{\"msg\":\"\\u7b7e\\u5230\",\"result\":\"x\"}\\"},
      {"cut off right after a backslash", "{\"msg\":\"a\\"},
      {"bare LF between fields", "{\"msg\":\"\\u7b7e\\u5230\",\n\"result\":\"x\"}"},
      {"bare LF at the end", "{\"msg\":\"m\",\"result\":\"x\"}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site_.SetSwitch("fault_body", c.body);
    Window().SetStatusPart(0, "辅助状态：unchanged");
    Window().SetStatusPart(1, "before");
    Click(Ctl::签到);
    EXPECT_EQ(Part(0), "辅助状态：unchanged");
    EXPECT_EQ(Part(1), "");
  }
  // Escapes that read as something, whatever it is.
  for (const char* odd : {"\\x", "\\x4", "\\xZZ", "\\u12", "\\u", "\\8\\9", "%u12", "%", "\\\r\n"}) {
    SCOPED_TRACE(odd);
    site_.SetSwitch("fault_body", std::string("{\"msg\":\"m") + odd + "\",\"result\":\"r" + odd + "\"}");
    Click(Ctl::签到);
    EXPECT_EQ(Part(0).rfind("辅助状态：", 0), 0u);
  }
}

// --- Captcha pictures that are not pictures ------------------------------------------------------

TEST_F(WindowDrill, CaptchaThatIsNoPictureLeavesTheBoxShownEmptyWithoutHugeMemory) {
  site_.SetSwitch("captcha", "always");
  TypeCredentials("qinglan", "practice");
  Click(Ctl::登陆);
  ASSERT_TRUE(Window().IsShown(Ctl::图片框1));
  ASSERT_FALSE(Picture()->pixmap().isNull());

  const std::string png_junk = std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + std::string(300, '\x5A');
  const struct {
    const char* name;
    Fault fault;
    std::string body;  // kBody: what the site serves; kBomb: the picture's shape WxHxBITS
  } cases[] = {
      {"a page instead of a picture", Fault::kBody, "<html><body>\xCE\xDE\xD0\xA7</body></html>"},
      {"a picture's signature then junk", Fault::kBody, png_junk},
      {"1-bit 30000 x 30000", Fault::kBomb, "30000x30000x1"},
      {"8-bit 30000 x 30000", Fault::kBomb, "30000x30000x8"},
      {"RGB 20000 x 20000", Fault::kBomb, "20000x20000x24"},
      {"RGB 5000 x 5000", Fault::kBomb, "5000x5000x24"},
      {"8-bit 8000 x 8000", Fault::kBomb, "8000x8000x8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings_.login_host = FaultHost(site_, c.fault);
    site_.SetSwitch(c.fault == Fault::kBomb ? "fault_bomb" : "fault_body", c.body);
    if (c.fault == Fault::kBomb) {
      // The site packs a bomb once, which may take longer than the drill's limits: have it ready.
      const Bytes bomb = WebClient().Send(settings_.login_host + "/ptlogin/captcha.do").body;
      ASSERT_EQ(bomb.view().substr(0, 8), std::string_view("\x89PNG\r\n\x1A\n", 8));
    }
    Window().SetText(Ctl::验证码, "old");
    const bool can_measure = drills::ResetPeakMemory();
    const long before = drills::PeakMemoryKib();
    Click(Ctl::图片框1);
    const long peak = drills::PeakMemoryKib();
    EXPECT_TRUE(Window().IsShown(Ctl::图片框1));
    EXPECT_TRUE(Picture()->pixmap().isNull());
    EXPECT_EQ(Window().ReadText(Ctl::验证码), "");
    EXPECT_TRUE(Enabled(Ctl::验证码));
    if (can_measure) {
      EXPECT_LT(peak - before, 64 * 1024) << "KiB more at the peak";
    }
  }
  // A real picture shows again.
  settings_.login_host = real_host_;
  Click(Ctl::图片框1);
  EXPECT_FALSE(Picture()->pixmap().isNull());
}

}  // namespace
}  // namespace qinglan
