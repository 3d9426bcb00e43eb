// Login, captcha, logout, sign-in and points through the real window against the practice site.
#include "account/login.h"

#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <algorithm>

#include "account/account_store.h"
#include "account/fresh_keys.h"
#include "account/profile_file.h"
#include "account/session_store.h"
#include "app/account_box.h"
#include "site_window.h"

namespace qinglan {
namespace {

using test_support::FreshKeys;
using testing::SiteWindowTest;

class LoginTest : public SiteWindowTest {
 protected:
  void TypeCredentials(std::string_view account, std::string_view password) {
    Window().SetText(Ctl::登陆_账号, Text(account));
    Window().SetText(Ctl::登陆_密码, Text(password));
  }
  // The requests the site received, without the listener's record of raw bytes.
  std::vector<practice::RecordedRequest> Requests() const { return site_.Requests(); }
  Text Part(int part) { return Window().StatusPart(part); }
  QLabel* Picture() { return Window().findChild<QLabel*>(testing::Unicode("图片框1")); }
};

TEST_F(LoginTest, NormalLoginShowsAccountNicknameAndPointsAndSavesTheAccount) {
  TypeCredentials("qinglan", "practice");
  Click(Ctl::登陆);

  EXPECT_EQ(Part(0), "辅助状态：登陆成功");
  EXPECT_EQ(Label(Ctl::信息_账号), "qinglan");
  EXPECT_EQ(Label(Ctl::信息_名称), "青岚练习生");
  EXPECT_EQ(Label(Ctl::信息_积分), "100");
  EXPECT_FALSE(Enabled(Ctl::登陆));
  EXPECT_TRUE(Enabled(Ctl::退出));
  EXPECT_FALSE(Enabled(Ctl::验证码));
  EXPECT_EQ(Window().ReadText(Ctl::验证码), "免验证码");

  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/ptlogin/login.do?v=1%20");  // the address's trailing blank
  EXPECT_EQ(
      requests[0].body,
      "loginFrom=uframe&postLoginHandler=refreshParent&layoutSelfAdapting=true&externalLogin=qq"
      "&displayMode=popup&layout=vertical&appId=huodong&gameId=&css=&redirectUrl=&sessionId="
      "&mainDivId=popup_login_div&includeFcmInfo=false&username=qinglan&password=practice&autoLogin=on");
  EXPECT_EQ(requests[0].HeaderCount("Cookie"), 0u);
  EXPECT_EQ(requests[1].method + " " + requests[1].target, "GET /jifen/myProduct-scoreList");
  EXPECT_EQ(requests[2].method + " " + requests[2].target, "GET /jifen/ad-go-id-249%20");
  // Both later requests carry the login's cookies and the preference cookies.
  for (int i : {1, 2}) {
    const std::string cookie = requests[i].Header("Cookie");
    EXPECT_NE(cookie.find("Puser=qinglan"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("Pauth="), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("ptusertype=my.4399_login"), std::string::npos) << cookie;
  }

  // Saved without its password; listed at the next start.
  EXPECT_EQ(ReadProfileString(AccountFilePath(), "qinglan", "密码", "missing"), "");
}

TEST_F(LoginTest, NicknameLabelFallsBackWhenTheSiteGivesNoneOrZero) {
  const struct {
    const char* account;
    const char* nickname_utf8;
    Text shown;
  } cases[] = {
      {"n1", "\xE5\xB0\x8F\xE6\x98\x8E", "小明"},
      {"n2", "0", "未知名称"},
      {"n3", "", "未知名称"},
  };
  for (const auto& c : cases) {
    site_.AddMember(c.account, "pw", c.nickname_utf8, 1);
    if (Enabled(Ctl::退出)) Click(Ctl::退出);
    TypeCredentials(c.account, "pw");
    Click(Ctl::登陆);
    EXPECT_EQ(Label(Ctl::信息_名称), c.shown) << c.account;
  }
}

TEST_F(LoginTest, RememberedPasswordIsStoredProtectedAndShownAtTheNextStart) {
  TypeCredentials("qinglan", "practice");
  Window().SetTicked(Ctl::记住密码, true);
  Click(Ctl::登陆);
  ASSERT_EQ(Part(0), "辅助状态：登陆成功");

  QFile file(AccountFilePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray stored = file.readAll();
  EXPECT_FALSE(stored.contains("practice")) << "password on disk in the clear";
  EXPECT_EQ(
      file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);

  MainWindow next(settings_);
  KeyStore keys(DefaultKeyStoreOptions());
  LoadAccounts(next, keys);
  EXPECT_EQ(next.ReadText(Ctl::登陆_账号), "qinglan");
  EXPECT_EQ(next.ReadText(Ctl::登陆_密码), "practice");
  EXPECT_TRUE(next.IsTicked(Ctl::记住密码));
}

// The window's login is unchanged on the wire; with the password remembered, the session it leaves
// is kept, sealed, for the next unattended run. Without it, or after a refused password, none is.
TEST_F(LoginTest, ARememberedLoginKeepsItsSessionSealed) {
  const struct {
    const char* password;
    bool remember;
    bool kept;
  } cases[] = {
      {"practice", true, true}, {"practice", false, false}, {"practice", true, true}, {"wrong", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.password) + (c.remember ? " remembered" : ""));
    if (Enabled(Ctl::退出)) Click(Ctl::退出);
    site_.ClearRequests();
    TypeCredentials("qinglan", c.password);
    Window().SetTicked(Ctl::记住密码, c.remember);
    Click(Ctl::登陆);
    EXPECT_EQ(Requests().size(), c.password == std::string("wrong") ? 1u : 3u);
    const Text kept = KeptSession("qinglan", FreshKeys());
    EXPECT_EQ(kept, c.kept ? session_.cookies : Text());
    if (c.kept) {
      const std::optional<std::string> file = [] {
        QFile f(SessionFilePath());
        return f.open(QIODevice::ReadOnly) ? std::optional<std::string>(f.readAll().toStdString())
                                           : std::nullopt;
      }();
      ASSERT_TRUE(file.has_value());
      EXPECT_EQ(file->find(TextBetween(kept + ";", "Pauth=", ";")), std::string::npos) << "in the clear";
    }
  }
}

TEST_F(LoginTest, WrongPasswordShowsTheSitesErrorAndSavesNothing) {
  TypeCredentials("qinglan", "wrong");
  Click(Ctl::登陆);

  EXPECT_EQ(Part(0), "辅助状态：登陆失败，请重新登陆。");
  EXPECT_EQ(Part(1), "密码错误");
  EXPECT_TRUE(Enabled(Ctl::登陆));
  EXPECT_FALSE(Enabled(Ctl::退出));
  EXPECT_EQ(Label(Ctl::信息_账号), "未知");
  EXPECT_EQ(Requests().size(), 1u);
  EXPECT_FALSE(QFile::exists(AccountFilePath()));
  EXPECT_FALSE(session_.captcha_session_id.empty());  // taken from every reply
}

TEST_F(LoginTest, CaptchaRoundShowsThePictureAndSendsTheAnswerWithThePicturesCookie) {
  site_.SetSwitch("captcha", "always");
  site_.SetSwitch("captcha_code", "1234");
  TypeCredentials("qinglan", "practice");
  Click(Ctl::登陆);

  EXPECT_EQ(Part(0), "辅助状态：登陆失败,请输入验证码");
  EXPECT_EQ(Part(1), "出现验证码");
  ASSERT_TRUE(Window().IsShown(Ctl::图片框1));
  EXPECT_FALSE(Picture()->pixmap().isNull()) << "the captcha picture was not shown";
  EXPECT_TRUE(Enabled(Ctl::验证码));
  EXPECT_EQ(Window().ReadText(Ctl::验证码), "");
  EXPECT_TRUE(Enabled(Ctl::登陆));
  auto requests = Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/ptlogin/captcha.do?captchaId=" + session_.captcha_session_id);
  EXPECT_EQ(requests[1].HeaderCount("Cookie"), 0u);

  site_.ClearRequests();
  Window().SetText(Ctl::验证码, "1234");
  Click(Ctl::登陆);

  EXPECT_EQ(Part(0), "辅助状态：登陆成功");
  EXPECT_EQ(Label(Ctl::信息_账号), "qinglan");
  EXPECT_FALSE(Window().IsShown(Ctl::图片框1));
  EXPECT_FALSE(Enabled(Ctl::验证码));
  EXPECT_EQ(Window().ReadText(Ctl::验证码), "免验证码");
  requests = Requests();
  ASSERT_GE(requests.size(), 1u);
  EXPECT_EQ(
      requests[0].body,
      "loginFrom=uframe&postLoginHandler=&layoutSelfAdapting=true&externalLogin=&displayMode="
      "&layout=vertical&appId=&gameId=&css=&redirectUrl=&sessionId=captchaReqa1b2c3d4e5f6a7b8c9d"
      "&mainDivId=embed_login_div&includeFcmInfo=false&username=qinglan&password=practice&inputCaptcha=1234");
  // The client's own cookie store carried the picture's cookie into the captcha login.
  EXPECT_NE(requests[0].Header("Cookie").find("captcha_key="), std::string::npos);
}

// The Cookie line of the points refresh after a login, byte for byte: the normal login's reply cookies
// lose their blanks (the merge of its throw-away cookie text strips them), the captcha login's keep
// the "; " they were listed with; the preference cookies follow as written.
TEST_F(LoginTest, CookieLineAfterANormalAndACaptchaLogin) {
  const std::string preferences =
      "; ptusertype=my.4399_login; Qnick=; Pnickset=1; zone_guide_limit=-1; zone_guide=-1; Pnick=0;";
  const auto token = [](const std::string& cookie) {
    const std::size_t at = cookie.find("Pauth=") + 6;
    return cookie.substr(at, cookie.find(';', at) - at);
  };
  struct Case {
    const char* name;
    bool captcha;
    const char* separator;
  };
  for (const Case& c : {Case{"normal login", false, ";"}, Case{"captcha login", true, "; "}}) {
    SCOPED_TRACE(c.name);
    if (c.captcha) {
      Click(Ctl::退出);
      site_.SetSwitch("captcha", "always");
      site_.SetSwitch("captcha_code", "1234");
      TypeCredentials("qinglan", "practice");
      Click(Ctl::登陆);
      ASSERT_TRUE(Window().IsShown(Ctl::图片框1));
      Window().SetText(Ctl::验证码, "1234");
    } else {
      TypeCredentials("qinglan", "practice");
    }
    site_.ClearRequests();
    Click(Ctl::登陆);
    ASSERT_EQ(Part(0), "辅助状态：登陆成功");
    const auto requests = Requests();
    ASSERT_GE(requests.size(), 2u);
    ASSERT_EQ(requests[1].target, "/jifen/myProduct-scoreList");
    const std::string cookie = requests[1].Header("Cookie");
    // The site's record shows the nickname percent-decoded: 青岚练习生 in UTF-8.
    const std::string nickname = "\xE9\x9D\x92\xE5\xB2\x9A\xE7\xBB\x83\xE4\xB9\xA0\xE7\x94\x9F";
    EXPECT_EQ(cookie, std::string("Puser=qinglan") + c.separator + "Pnick=" + nickname + c.separator +
                          "Pauth=" + token(cookie) + preferences);
  }
}

// Typed as a person types: the account, the password, Enter; then the captcha's answer and Enter.
TEST_F(LoginTest, EnterInThePasswordAndTheCaptchaBoxLogsInOnce) {
  site_.SetSwitch("captcha", "always");
  site_.SetSwitch("captcha_code", "1234");
  Window().show();
  Window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
  const auto type_into = [this](Ctl box, const char* typed) {
    QWidget* widget = Window().findChild<QWidget*>(testing::Unicode(box));
    widget->setFocus();
    QTest::keyClicks(widget, QString::fromLatin1(typed));
    QTest::keyClick(widget, Qt::Key_Return);
  };
  QWidget* accounts = Window().findChild<QWidget*>(testing::Unicode(Ctl::登陆_账号));
  accounts->setFocus();
  QTest::keyClicks(accounts, QStringLiteral("qinglan"));
  type_into(Ctl::登陆_密码, "practice");
  EXPECT_EQ(Part(0), "辅助状态：登陆失败,请输入验证码");
  EXPECT_EQ(Requests().size(), 2u);  // one login, one picture

  site_.ClearRequests();
  type_into(Ctl::验证码, "1234");
  EXPECT_EQ(Part(0), "辅助状态：登陆成功");
  EXPECT_EQ(Label(Ctl::信息_账号), "qinglan");
  const auto requests = Requests();
  ASSERT_GE(requests.size(), 1u);
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                          [](const auto& r) { return r.target.starts_with("/ptlogin/login.do"); }),
            1);
  // 登陆 is disabled now: Enter again sends nothing.
  site_.ClearRequests();
  type_into(Ctl::登陆_密码, "x");
  EXPECT_TRUE(Requests().empty());
}

TEST_F(LoginTest, PressingThePictureFetchesANewOneAndClearsTheAnswer) {
  site_.SetSwitch("captcha", "always");
  TypeCredentials("qinglan", "practice");
  Click(Ctl::登陆);
  ASSERT_TRUE(Window().IsShown(Ctl::图片框1));
  Window().SetText(Ctl::验证码, "99");
  site_.ClearRequests();

  Click(Ctl::图片框1);
  EXPECT_EQ(Window().ReadText(Ctl::验证码), "");
  EXPECT_EQ(RequestLines(),
            std::vector<std::string>{"GET /ptlogin/captcha.do?captchaId=" + session_.captcha_session_id});
}

TEST_F(LoginTest, RequestThatGetsNoReplyIsAFailureNotALogin) {
  practice::PracticeSite gone;
  ASSERT_TRUE(gone.Start());
  const std::string dead = "127.0.0.1:" + std::to_string(gone.port());
  gone.Stop();  // nothing listens there any more
  settings_.login_host = dead;
  TypeCredentials("qinglan", "practice");
  Click(Ctl::登陆);

  EXPECT_EQ(Part(0), "辅助状态：登陆失败，请重新登陆。");
  EXPECT_NE(Part(1), "");
  EXPECT_TRUE(Enabled(Ctl::登陆));
  EXPECT_FALSE(Enabled(Ctl::退出));
  EXPECT_EQ(Label(Ctl::信息_名称), "未知");
  EXPECT_FALSE(QFile::exists(AccountFilePath()));
}

TEST_F(LoginTest, CredentialsAreFormEncodedSoTheyCannotAddFields) {
  site_.AddMember("张三&x", "p&autoLogin=off=1 +", "x", 7);
  TypeCredentials("张三&x", "p&autoLogin=off=1 +");
  Click(Ctl::登陆);
  EXPECT_EQ(Part(0), "辅助状态：登陆成功");
  EXPECT_EQ(Label(Ctl::信息_积分), "7");
  const std::string body = Requests().at(0).body;
  EXPECT_NE(body.find("&username=%D5%C5%C8%FD%26x&password=p%26autoLogin%3Doff%3D1%20%2B&autoLogin=on"),
            std::string::npos)
      << body;
}

TEST_F(LoginTest, LogoutForgetsTheSessionAndKeepsTheLabels) {
  TypeCredentials("qinglan", "practice");
  Click(Ctl::登陆);
  ASSERT_TRUE(Enabled(Ctl::退出));
  Click(Ctl::退出);

  EXPECT_EQ(Part(0), "辅助状态：已经退出当前账号,请重新登陆。");
  EXPECT_TRUE(Enabled(Ctl::登陆));
  EXPECT_FALSE(Enabled(Ctl::退出));
  EXPECT_TRUE(session_.cookies.empty());
  EXPECT_EQ(Label(Ctl::信息_账号), "qinglan");
  EXPECT_EQ(Label(Ctl::信息_积分), "100");

  // Without a session the sign-in goes out without cookies; the site's answer is shown all the same.
  site_.ClearRequests();
  Window().SelectPage(Ctl::高级选择夹1, 2);
  Click(Ctl::签到);
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].HeaderCount("Cookie"), 0u);
  EXPECT_NE(Part(0), "辅助状态：已经退出当前账号,请重新登陆。");
}

TEST_F(LoginTest, AutoSignInRunsLastAndTheNextRefreshShowsThePoint) {
  site_.SetSwitch("day", "2026-12-16");
  Window().SetTicked(Ctl::自动_签到, true);
  TypeCredentials("qinglan", "practice");
  Click(Ctl::登陆);

  EXPECT_EQ(RequestLines().back(), "GET /plugins/sign/set-t-1454395570821");
  EXPECT_EQ(Part(0), "辅助状态：签到成功");
  EXPECT_EQ(Label(Ctl::信息_积分), "100");  // read before the sign-in
  Click(Ctl::超级链接框3);
  EXPECT_EQ(Label(Ctl::信息_积分), "101");

  // A second sign-in the same day shows the site's refusal; the points stay.
  Window().SelectPage(Ctl::高级选择夹1, 2);
  Click(Ctl::签到);
  EXPECT_NE(Part(0), "辅助状态：签到成功");
  EXPECT_EQ(site_.Points("qinglan"), 101);
}

}  // namespace
}  // namespace qinglan
