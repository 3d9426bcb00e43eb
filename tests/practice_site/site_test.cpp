// The practice site as the program meets it: the replies read through the program's own parsers
// (points, item id, reply decoding, settings file), the login rules, the captcha picture's reply, and
// odd input.
#include "practice-site/site.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "net/request.h"
#include "support/loopback.h"
#include "tasks/points.h"
#include "tasks/reply.h"
#include "tasks/runner.h"
#include "text/text.h"

namespace qinglan {
namespace {

using practice::PracticeSite;

constexpr std::string_view kErrorCallback = "window.parent.unionLoginProps.__errorCallback('";
// UTF-8 bytes, 点图片换一张 included, as the login service writes its captcha input.
constexpr std::string_view kCaptchaInput =
    "<input type=\"text\" name=\"inputCaptcha\" onfocus=\"if(this.value=='"
    "\xE7\x82\xB9\xE5\x9B\xBE\xE7\x89\x87\xE6\x8D\xA2\xE4\xB8\x80\xE5\xBC\xA0')this.value=''\">";
constexpr std::string_view kCommentMarker =
    "input type=\"text\" maxlength=\"300\" placeholder=\"\" class=\"emoji_input_cmt\">";

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string Encode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

// The value a reply's Set-Cookie gives the cookie, or nothing when it sets none of that name.
std::optional<std::string> SetCookie(const httplib::Result& result, std::string_view name) {
  if (!result) return std::nullopt;
  const std::string prefix = std::string(name) + "=";
  for (std::size_t i = 0; i < result->get_header_value_count("Set-Cookie"); ++i) {
    std::string cookie = result->get_header_value("Set-Cookie", i);
    if (cookie.rfind(prefix, 0) == 0) return cookie.substr(prefix.size(), cookie.find(';') - prefix.size());
  }
  return std::nullopt;
}

// The msg field as the program's status line shows it.
Text Msg(const std::string& reply) {
  return TextBetween(UnescapeUnicode(reply), "\"msg\":\"", "\"");
}

class SiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.Start());
    client_ = std::make_unique<httplib::Client>("127.0.0.1", site_.port());
    site_.SetSwitch("day", "2024-05-01");
  }

  httplib::Result Get(const std::string& path, const std::string& cookie = {}) {
    httplib::Headers headers;
    if (!cookie.empty()) headers.emplace("Cookie", cookie);
    return client_->Get(path.c_str(), headers);
  }

  httplib::Result Post(const std::string& path, const std::string& body, const std::string& cookie = {}) {
    httplib::Headers headers;
    if (!cookie.empty()) headers.emplace("Cookie", cookie);
    return client_->Post(path.c_str(), headers, body, "application/x-www-form-urlencoded");
  }

  // The form bodies the program sends, every byte of the inputs percent-encoded.
  httplib::Result Login(std::string_view account, std::string_view password,
                        std::optional<std::string_view> answer = std::nullopt,
                        const std::string& cookie = {}) {
    std::string body =
        "loginFrom=uframe&sessionId=&username=" + Encode(account) + "&password=" + Encode(password);
    body += answer ? "&inputCaptcha=" + Encode(*answer) : std::string("&autoLogin=on");
    return Post("/ptlogin/login.do?v=1%20", body, cookie);
  }

  // A captcha login answering a fresh picture with code (the code switch fixes what it shows).
  httplib::Result AnsweredLogin(std::string_view account, std::string_view password, std::string_view code) {
    std::optional<std::string> key = SetCookie(Get("/ptlogin/captcha.do?captchaId=S2"), "captcha_key");
    EXPECT_TRUE(key);
    return Login(account, password, code, "captcha_key=" + key.value_or(""));
  }

  // "Pauth=…" of a successful login.
  std::string LoginCookie(std::string_view account, std::string_view password) {
    std::optional<std::string> token = SetCookie(Login(account, password), "Pauth");
    EXPECT_TRUE(token.has_value()) << account;
    return token ? "Pauth=" + *token : std::string();
  }

  std::string Body(const httplib::Result& result) {
    return result ? result->body : std::string("<no reply>");
  }

  PracticeSite site_;
  std::unique_ptr<httplib::Client> client_;
};

// --- Server info ----------------------------------------------------------------------------------

TEST_F(SiteTest, ServerInfoSourcesServeTheirSwitchesAsCodePageText) {
  struct Case {
    int source;
    std::string value;  // "" leaves the switch unset
    int status;
    std::string body;
  };
  const Case cases[] = {
      {1, "", 200, "版本【0.3】\r\n公告【欢迎来到青岚练习站：账号 qinglan，密码 practice。】"},
      {2, "", 404, ""},
      {3, "", 404, ""},
      {2, "版本【0.4】\r\n公告【更新】", 200, "版本【0.4】\r\n公告【更新】"},
      {3, "青岚游戏助手\r\n版本【0.3】\r\n-------------------------", 200,
       "青岚游戏助手\r\n版本【0.3】\r\n-------------------------"},
      {1, "!404", 404, ""},
  };
  for (const Case& c : cases) {
    const std::string name = "serverinfo" + std::to_string(c.source);
    site_.SetSwitch(name, c.value);
    httplib::Result result = Get("/serverinfo/" + std::to_string(c.source));
    ASSERT_TRUE(result) << name << " " << c.value;
    EXPECT_EQ(result->status, c.status) << name << " " << c.value;
    EXPECT_EQ(result->body, c.body) << name << " " << c.value;
    site_.SetSwitch(name, "");
  }
}

TEST_F(SiteTest, ServerInfoCloseDropsTheConnectionUnanswered) {
  site_.SetSwitch("serverinfo1", "!close");
  httplib::Result dropped = Get("/serverinfo/1");
  EXPECT_FALSE(dropped);
  // The other connections, and the site, go on.
  httplib::Result next = Get("/serverinfo/2");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 404);
}

// --- Login ----------------------------------------------------------------------------------------

TEST_F(SiteTest, WrongPasswordGetsTheErrorCallbackAndAFreshSessionIdEachTime) {
  std::vector<Text> session_ids;
  for (std::string_view account : {"qinglan", "nobody"}) {
    httplib::Result result = Login(account, "wrong");
    ASSERT_TRUE(result);
    EXPECT_EQ(TextBetween(result->body, kErrorCallback, "')"), "密码错误") << account;
    EXPECT_FALSE(Contains(result->body, kCaptchaInput));
    EXPECT_FALSE(SetCookie(result, "Pauth"));
    session_ids.push_back(TextBetween(result->body, "name=\"sessionId\" value=\"", "\""));
    EXPECT_EQ(session_ids.back().substr(0, 1), "S");
  }
  EXPECT_NE(session_ids[0], session_ids[1]);
}

// Through the program's request engine, which writes the trailing blank of the address itself and
// collects the cookies as the login reads them.
TEST_F(SiteTest, SuccessSetsTheLoginCookiesWithoutEitherMarker) {
  const WebClient client;
  RequestOptions options;
  options.method = Method::kPost;
  options.post_text = "loginFrom=uframe&sessionId=&username=qinglan&password=practice&autoLogin=on";
  Reply reply = client.Send(site_.Address("/ptlogin/login.do?v=1 "), options);
  Text cookies = std::move(reply.cookies);
  const Text page = BytesToText(reply.body);
  EXPECT_FALSE(page.empty());
  EXPECT_FALSE(Contains(page, "__errorCallback"));
  EXPECT_FALSE(Contains(page, "inputCaptcha"));
  cookies += ";";
  EXPECT_EQ(TextBetween(cookies, "Puser=", ";"), "qinglan");
  EXPECT_EQ(TextBetween(cookies, "Pnick=", ";"),
            "%E9%9D%92%E5%B2%9A%E7%BB%83%E4%B9%A0%E7%94%9F");  // 青岚练习生
  const Text token = TextBetween(cookies, "Pauth=", ";");
  EXPECT_FALSE(token.empty());
  EXPECT_NE(LoginCookie("qinglan", "practice"), "Pauth=" + token);  // every login its own session
  // The visit after the login, with its trailing blank, finds its page.
  Text session = "Pauth=" + token;
  EXPECT_FALSE(client.FetchText(site_.Address("/jifen/ad-go-id-249 "), session).empty());
  EXPECT_EQ(site_.Requests().back().target, "/jifen/ad-go-id-249%20");
}

TEST_F(SiteTest, ThreeFailuresDemandACaptchaUntilACaptchaLoginSucceeds) {
  site_.SetSwitch("captcha_code", "1234");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Contains(Body(Login("qinglan", "wrong")), kErrorCallback));

  // Even the right password now meets the captcha page, and only that.
  std::string page = Body(Login("qinglan", "practice"));
  EXPECT_TRUE(Contains(page, kCaptchaInput)) << page;
  EXPECT_FALSE(Contains(page, kErrorCallback));
  EXPECT_FALSE(TextBetween(page, "name=\"sessionId\" value=\"", "\"").empty());

  auto picture_cookie = [this] {
    std::optional<std::string> key = SetCookie(Get("/ptlogin/captcha.do?captchaId=S1"), "captcha_key");
    EXPECT_TRUE(key);
    return "captcha_key=" + key.value_or("");
  };
  const std::string first = picture_cookie();
  EXPECT_TRUE(Contains(Body(Login("qinglan", "practice", "9999", first)), kCaptchaInput));
  // A wrong answer used the picture up: its right code no longer counts either.
  EXPECT_TRUE(Contains(Body(Login("qinglan", "practice", "1234", first)), kCaptchaInput));
  EXPECT_TRUE(Contains(Body(Login("qinglan", "practice", "1234")), kCaptchaInput));  // no picture cookie

  const std::string second = picture_cookie();
  EXPECT_TRUE(Contains(Body(Login("qinglan", "wrong", "1234", second)), kErrorCallback));
  // The picture survives a wrong password, as the program keeps showing it.
  httplib::Result success = Login("qinglan", "practice", "1234", "Qnick=; " + second);
  EXPECT_TRUE(SetCookie(success, "Pauth")) << Body(success);

  EXPECT_TRUE(SetCookie(Login("qinglan", "practice"), "Pauth"));  // no captcha any more
}

TEST_F(SiteTest, CaptchaSwitchAlwaysAsksOnEveryNormalLogin) {
  site_.SetSwitch("captcha", "always");
  site_.SetSwitch("captcha_code", "4321");
  EXPECT_TRUE(Contains(Body(Login("qinglan", "practice")), kCaptchaInput));
  EXPECT_TRUE(SetCookie(AnsweredLogin("qinglan", "practice", "4321"), "Pauth"));
  EXPECT_TRUE(Contains(Body(Login("qinglan", "practice")), kCaptchaInput));
}

// Seeded: the same seed draws the same logins again, and the share is about what was asked.
TEST_F(SiteTest, CaptchaShareAsksThatShareOfNormalLoginsFromItsSeed) {
  auto draws = [this](const std::string& seed) {
    site_.SetSwitch("captcha_share", "30");
    site_.SetSwitch("captcha_seed", seed);
    std::string asked;
    for (int i = 0; i < 200; ++i)
      asked += Contains(Body(Login("qinglan", "practice")), kCaptchaInput) ? 'C' : '-';
    return asked;
  };
  const std::string first = draws("7");
  EXPECT_EQ(draws("7"), first);
  EXPECT_NE(draws("8"), first);
  const auto asked = std::count(first.begin(), first.end(), 'C');
  EXPECT_GT(asked, 40);
  EXPECT_LT(asked, 80);

  // A captcha login is never drawn for: the right answer logs in.
  site_.SetSwitch("captcha_share", "100");
  site_.SetSwitch("captcha_code", "4321");
  EXPECT_TRUE(Contains(Body(Login("qinglan", "practice")), kCaptchaInput));
  EXPECT_TRUE(SetCookie(AnsweredLogin("qinglan", "practice", "4321"), "Pauth"));
  site_.SetSwitch("captcha_share", "0");
  EXPECT_TRUE(SetCookie(Login("qinglan", "practice"), "Pauth"));
}

TEST_F(SiteTest, SessionDaysEndASessionThatManyDaysAfterItsLogin) {
  site_.SetSwitch("session_days", "7");
  site_.SetSwitch("day", "2024-02-26");
  const std::string session = LoginCookie("qinglan", "practice");
  struct Case {
    const char* day;
    bool known;
  };
  // Across the end of a leap February, and back: the clock is the day switch alone.
  for (const Case& c : {Case{"2024-02-26", true}, Case{"2024-03-03", true}, Case{"2024-03-04", false},
                        Case{"2024-04-01", false}, Case{"2024-02-27", true}}) {
    site_.SetSwitch("day", c.day);
    EXPECT_EQ(ParsePoints(Body(Get("/jifen/myProduct-scoreList", session))) == "100", c.known) << c.day;
  }
  site_.SetSwitch("day", "2024-03-04");
  EXPECT_EQ(Msg(Body(Get("/plugins/sign/set-t-1454395570821", session))), "请先登录");
  // Without the switch a session lasts.
  site_.SetSwitch("session_days", "");
  EXPECT_EQ(ParsePoints(Body(Get("/jifen/myProduct-scoreList", session))), "100");
}

TEST_F(SiteTest, WarningSwitchAnswersTheSignInAndTheTaskCentreWithTheWarning) {
  site_.AddMember("other", "pw", "o", 10);
  const std::string warned = LoginCookie("qinglan", "practice");
  const std::string other = LoginCookie("other", "pw");
  const std::vector<std::string> paths = {"/plugins/sign/set-t-1454395570821",
                                          "/plugins/task/get-id-5-category-0",
                                          "/plugins/task/complete-id-5-category-0"};
  site_.SetSwitch("warning", "qinglan");
  for (const std::string& path : paths) {
    EXPECT_EQ(Msg(Body(Get(path, warned))), "操作过于频繁，请稍后再试") << path;
    EXPECT_NE(Msg(Body(Get(path, other))), "操作过于频繁，请稍后再试") << path;
    EXPECT_EQ(Msg(Body(Get(path))), "请先登录") << path;  // a visitor is still told to log in
  }
  EXPECT_EQ(site_.Points("qinglan"), 100);  // nothing was earned meanwhile
  site_.SetSwitch("warning", "always");
  EXPECT_EQ(Msg(Body(Get(paths[0], other))), "操作过于频繁，请稍后再试");
  EXPECT_EQ(ParsePoints(Body(Get("/jifen/myProduct-scoreList", other))), "12");  // the score list answers
}

// What the picture shows is read back with a PNG decoder in captcha_picture_test.cpp.
TEST_F(SiteTest, CaptchaPictureIsServedAsAPngWithItsCookie) {
  site_.SetSwitch("captcha_code", "1234");
  httplib::Result result = Get("/ptlogin/captcha.do?captchaId=S3");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->get_header_value("Content-Type"), "image/png");
  EXPECT_TRUE(Contains(result->get_header_value("Set-Cookie"), "; Path=/"));
  EXPECT_EQ(result->body.substr(0, 16), std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
}

// --- Points ---------------------------------------------------------------------------------------

TEST_F(SiteTest, ScoreListGivesThePointsParserTheMembersPoints) {
  site_.AddMember("富翁", "口令", "\xE5\xAF\x8C", 98765);
  EXPECT_EQ(ParsePoints(Body(Get("/jifen/myProduct-scoreList"))), "");
  EXPECT_EQ(ParsePoints(Body(Get("/jifen/myProduct-scoreList", "Pauth=unknown"))), "");
  EXPECT_EQ(ParsePoints(Body(Get("/jifen/myProduct-scoreList", LoginCookie("qinglan", "practice")))), "100");
  const std::string page = Body(Get("/jifen/myProduct-scoreList", "a=1; " + LoginCookie("富翁", "口令")));
  EXPECT_EQ(ParsePoints(page), "98765");
  // A cell before the 62-byte mark is there to be skipped.
  const Pos row = FindText(page, " <tr class=\"odd\"> ");
  EXPECT_NE(TextBetween(page, " <td>", "</td>", row), "98765");
}

TEST_F(SiteTest, SignInAddsOnePointOnceADay) {
  const std::string visitor = Body(Get("/plugins/sign/set-t-1454395570821"));
  EXPECT_EQ(Msg(visitor), "请先登录");
  const std::string cookie = LoginCookie("qinglan", "practice");
  EXPECT_EQ(Body(Get("/plugins/sign/set-t-1454395570821", cookie)),
            "{\"msg\":\"\\u7b7e\\u5230\\u6210\\u529f\",\"result\":\"\\u83b7\\u5f97 1 "
            "\\u79ef\\u5206\",\"template\":\"\"}");
  EXPECT_EQ(site_.Points("qinglan"), 101);
  const std::string again = Body(Get("/plugins/sign/set-t-1454395570821", cookie));
  EXPECT_EQ(Msg(again), "今天已经签到过了");
  EXPECT_EQ(TextBetween(UnescapeUnicode(again), "\"template\":\"", "\""), "明天再来");
  EXPECT_EQ(site_.Points("qinglan"), 101);
  site_.SetSwitch("day", "2024-05-02");
  EXPECT_EQ(Msg(Body(Get("/plugins/sign/set-t-1454395570821", cookie))), "签到成功");
  EXPECT_EQ(site_.Points("qinglan"), 102);
}

TEST_F(SiteTest, ConcurrentSignInsOfOneMemberCountOnce) {
  const std::string cookie = LoginCookie("qinglan", "practice");
  std::atomic<int> successes{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      httplib::Client client("127.0.0.1", site_.port());
      httplib::Result result = client.Get("/plugins/sign/set-t-1454395570821", {{"Cookie", cookie}});
      if (result && Msg(result->body) == "签到成功") ++successes;
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(site_.Points("qinglan"), 101);
}

TEST_F(SiteTest, TaskRewardsAreClaimedOnceEverOrOnceADay) {
  struct Case {
    int category;
    int id;
    Text first, same_day, next_day;
    int reward;  // points the first claim adds
  };
  const Case cases[] = {
      {1, 10, "领取成功", "已经领取过了", "已经领取过了", 5},
      {0, 5, "领取成功", "已经领取过了", "领取成功", 1},
      {2, 68, "领取成功", "已经领取过了", "领取成功", 2},
      {1, 5, "任务不存在", "任务不存在", "任务不存在", 0},  // 5 is a daily task, not a new-member one
  };
  const std::string cookie = LoginCookie("qinglan", "practice");
  for (const Case& c : cases) {
    const std::string path =
        "/plugins/task/complete-id-" + std::to_string(c.id) + "-category-" + std::to_string(c.category) +
        "?callback=jQuery1_2&callback=UEMY.task.getPrizeCallback&way=json&_=1536490284930";
    site_.SetSwitch("day", "2024-06-01");
    EXPECT_EQ(Msg(Body(Get(path))), "请先登录") << path;
    const int before = site_.Points("qinglan");
    EXPECT_EQ(Msg(Body(Get(path, cookie))), c.first) << path;
    EXPECT_EQ(site_.Points("qinglan"), before + c.reward) << path;
    EXPECT_EQ(Msg(Body(Get(path, cookie))), c.same_day) << path;
    site_.SetSwitch("day", "2024-06-02");
    EXPECT_EQ(Msg(Body(Get(path, cookie))), c.next_day) << path;
  }
  EXPECT_EQ(Msg(Body(Get("/plugins/task/get-id-75-category-1?_AJAX_=1&way=json", cookie))), "接受任务成功");
  EXPECT_EQ(Msg(Body(Get("/plugins/task/goto-id-999"))), "任务不存在");
}

// --- Zone pages and actions -----------------------------------------------------------------------

TEST_F(SiteTest, ZonePagesGiveTheItemIdBetweenTheLastTwoCommentInputs) {
  const std::pair<std::string, Text> pages[] = {{"/u/", "1002"}, {"/zone/zhuti-sid-364", "2002"}};
  for (const auto& [path, id] : pages) {
    const std::string page = Body(Get(path));
    EXPECT_EQ(CountOccurrences(page, kCommentMarker, true), 3) << path;
    EXPECT_EQ(ExtractItemId(page), id) << path;
  }
}

TEST_F(SiteTest, ActionsCheckTheirIdThenTheLogin) {
  struct Case {
    std::string path;
    std::string body;
    bool member;
    Text msg;
  };
  const std::string hash = "&__hash__=1500000001%7C0f1e2d3c4b5a69788796a5b4";
  const Case cases[] = {
      {"/zone/comment-send", "_AJAX_=1&pid=1002&toPid=0&toUid=0&content=%E6%94%AF&type=feed" + hash, true,
       "评论成功"},
      {"/zone/comment-send", "_AJAX_=1&pid=&toPid=0&toUid=0&content=%E6%94%AF&type=feed" + hash, true,
       "参数错误"},
      {"/zone/comment-send", "_AJAX_=1&pid=1002&toPid=0&toUid=0&content=%E6%94%AF&type=feed" + hash, false,
       "请先登录"},
      {"/zone/feed-click", "_AJAX_=1&feed_id=&op=add", true, "参数错误"},
      {"/zone/feed-click", "_AJAX_=1&feed_id=2002&op=add", true, "点赞成功"},
      {"/zone/rela-addFollow", "_AJAX_=1&follow=1002&cType=plugins&ref=%E9%9D%92", true, "关注成功"},
      {"/zone/rela-unFollow", "_AJAX_=1&follow=&ref=%E6%90%9C", true, "参数错误"},
      {"/forums/operate-favorite", "tid=59334794&type=1&_AJAX_=1", true, "收藏成功"},
      {"/forums/operate-favorite", "tid=59334794&type=0&_AJAX_=1", true, "已取消收藏"},
      {"/forums/operate-joinMtag", "tagid=82186&_AJAX_=1", true, "加入群组成功"},
      {"/forums/grade-signIn", "sign=1&_AJAX_=1", true, "参数错误"},
      {"/forums/ywz-getAll", "_AJAX_=1", false, "请先登录"},
  };
  const std::string cookie = LoginCookie("qinglan", "practice");
  for (const Case& c : cases) {
    EXPECT_EQ(Msg(Body(Post(c.path, c.body, c.member ? cookie : std::string()))), c.msg)
        << c.path << " " << c.body;
  }
}

// --- Odd input ------------------------------------------------------------------------------------

TEST_F(SiteTest, OddRequestsGetAnAnswerAndTheSiteStaysUp) {
  struct Case {
    std::string method;
    std::string path;
    std::string body;
    std::string cookie;
  };
  const Case cases[] = {
      {"POST", "/ptlogin/login.do?v=1%20", "", ""},
      {"POST", "/ptlogin/login.do?v=1%20", "%%%&&==&username&password=%zz&inputCaptcha", "captcha_key"},
      {"POST", "/ptlogin/login.do?v=1%20", "username=" + std::string(8000, 'a') + "&password=x", ""},
      {"POST", "/ptlogin/login.do?v=1%20", "username=" + std::string(1 << 20, 'a') + "&password=x", ""},
      {"GET", "/plugins/task/complete-id-99999999999999999999999-category-1", "", "Pauth"},
      {"GET", "/plugins/task/get-id-1-category-99999999999", "", ";;;=;Pauth=;"},
      {"GET", "/jifen/myProduct-scoreList", "", std::string(8000, ';')},
      {"POST", "/zone/comment-send", std::string(1 << 20, '&'), ""},
      {"GET", "/u/" + std::string(2000, '9'), "", ""},
      {"GET", "/ptlogin/captcha.do", "", ""},
  };
  for (const Case& c : cases) {
    httplib::Result result = c.method == "POST" ? Post(c.path, c.body, c.cookie) : Get(c.path, c.cookie);
    ASSERT_TRUE(result) << c.path.substr(0, 80);
    // 413: a form body past the server library's own limit never reaches a page.
    EXPECT_TRUE(result->status == 200 || result->status == 404 || result->status == 413)
        << c.path.substr(0, 80) << " " << result->status;
  }
  EXPECT_EQ(Body(Get("/small")), "{\"result\":1,\"msg\":\"ok\"}");
}

// --- The program ----------------------------------------------------------------------------------

TEST(PracticeSiteProgram, WritesASettingsFileThatPointsTheProgramAtItself) {
  const char* program = std::getenv("QINGLAN_PRACTICE_SITE");
  ASSERT_NE(program, nullptr);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("site_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "settings.ini";

  test_support::SiteProcess site({"--settings-out", file.string()});
  const int port = site.port();
  ASSERT_NE(port, 0);

  // The program's own reader; the file is complete once the port line is out.
  const Settings settings = ReadSettingsFile(file);
  const std::string host = "127.0.0.1:" + std::to_string(port);
  EXPECT_EQ(settings.community_host, host);
  EXPECT_EQ(settings.login_host, host);
  EXPECT_EQ(settings.mall_host, host);
  EXPECT_EQ(settings.portal_host, host);
  EXPECT_EQ(settings.server_info_sources[2], "http://" + host + "/serverinfo/3");
  EXPECT_EQ(settings.maker_site, "http://" + host + "/");
  EXPECT_EQ(settings.update_disk_link2, "http://" + host + "/download/2");
  EXPECT_EQ(settings.visited_member_ids[1], "2000000002");

  httplib::Client client("127.0.0.1", port);
  httplib::Result info = client.Get("/serverinfo/1");
  ASSERT_TRUE(info);
  EXPECT_EQ(TextBetween(info->body, "版本【", "】"), "0.3");
  EXPECT_EQ(site.Finish(), 0);

  // Started again over that file (the try-out does so at every start), the site writes its new
  // address and keeps what the member added, with the file's permissions.
  {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << "NotifyNtfy=https://ntfy.example/qinglan-topic\r\n"
           " LoginHost = 127.0.0.1:2\n"
           "HistoryKeepDays=30\n"
           "[Other]\n"
           "CommunityHost=stays.example\n";
  }
  std::filesystem::permissions(file,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  test_support::SiteProcess again({"--settings-out", file.string()});
  ASSERT_NE(again.port(), 0);
  const Settings kept = ReadSettingsFile(file);
  const std::string new_host = "127.0.0.1:" + std::to_string(again.port());
  EXPECT_EQ(kept.community_host, new_host);
  EXPECT_EQ(kept.login_host, new_host);
  EXPECT_EQ(kept.notify.ntfy, QStringLiteral(u"https://ntfy.example/qinglan-topic"));
  EXPECT_EQ(kept.history_keep_days, 30);
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find(host + "\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("127.0.0.1:2"), std::string::npos) << text;
  EXPECT_NE(text.find("[Other]\nCommunityHost=stays.example\n"), std::string::npos) << text;
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(again.Finish(), 0);

  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

// The program run to its end with its standard input closed: exit code, what it printed and said.
struct Ended {
  int code = -1;
  std::string out;
  std::string err;
};

Ended RunToEnd(const std::vector<std::string>& args) {
  const char* program = std::getenv("QINGLAN_PRACTICE_SITE");
  Ended ended;
  if (program == nullptr) return ended;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("site_cli_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string out = (dir / "out").string();
  const std::string err = (dir / "err").string();
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "r", stdin);
    std::freopen(out.c_str(), "w", stdout);
    std::freopen(err.c_str(), "w", stderr);
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program, argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) ended.code = WEXITSTATUS(status);
  const auto read = [](const std::string& file) {
    std::string text;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
      std::fclose(f);
    }
    return text;
  };
  ended.out = read(out);
  ended.err = read(err);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return ended;
}

// --help prints the usage; an argument it does not know, or a port that is not one, is an error (2)
// that says what was wrong, never a site on some other port.
TEST(PracticeSiteProgram, HelpAndWrongArguments) {
  const Ended help = RunToEnd({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("Usage: qinglan-practice-site [PORT]", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("--settings-out FILE"), std::string::npos) << help.out;
  EXPECT_EQ(RunToEnd({"-h"}).out, help.out);

  const struct {
    std::vector<std::string> args;
    const char* said;
  } wrong[] = {
      {{"--port", "8080"}, "unknown option --port"},
      {{"-x"}, "unknown option -x"},
      {{"abc"}, "not abc"},
      {{"80a"}, "not 80a"},
      {{"65536"}, "not 65536"},
      {{"-1"}, "unknown option -1"},
      {{""}, "to 65535, not \n"},
      {{"8080", "8081"}, "one port only"},
      {{"--settings-out"}, "a value must follow --settings-out"},
      {{"--switch", "novalue"}, "--switch wants NAME=VALUE"},
      {{"--member", "=x"}, "--member wants ACCOUNT=PASSWORD"},
  };
  for (const auto& c : wrong) {
    const Ended ended = RunToEnd(c.args);
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(ended.code, 2);
    EXPECT_EQ(ended.out, "");  // no "port N": nothing was served
    EXPECT_NE(ended.err.find(c.said), std::string::npos) << ended.err;
    EXPECT_NE(ended.err.find("qinglan-practice-site --help"), std::string::npos) << ended.err;
  }
}

// A port given as a number, 0 for a free one, with the other options as before.
TEST(PracticeSiteProgram, TakesAPortAndItsOptions) {
  const int free_port = test_support::RefusingPort();
  test_support::SiteProcess given(
      {std::to_string(free_port), "--switch", "day=2026-12-16", "--member", "alice=wonder"});
  EXPECT_EQ(given.port(), free_port);
  httplib::Client client("127.0.0.1", free_port);
  EXPECT_TRUE(client.Get("/serverinfo/1"));
  EXPECT_EQ(given.Finish(), 0);

  test_support::SiteProcess any({"0"});
  EXPECT_NE(any.port(), 0);
  EXPECT_EQ(any.Finish(), 0);
}

}  // namespace
}  // namespace qinglan
