// Community pages in code page 936: the score list the program reads the points from, the daily
// sign-in, and the plain pages the tasks visit. The switch "day" names today for the sign-in.
#include <string>

#include "practice-site/members.h"
#include "practice-site/replies.h"
#include "practice-site/routes.h"

namespace qinglan::practice {

namespace {

constexpr std::string_view kRowMarker = " <tr class=\"odd\"> ";
constexpr std::size_t kPointsCellOffset = 62;  // the points cell starts this far past the row marker

std::string Page(std::string_view title, std::string_view content) {
  return "<!DOCTYPE html>\r\n<html><head><meta charset=\"gbk\"><title>" + std::string(title) +
         " - 4399小游戏社区</title></head>\r\n<body>\r\n<div class=\"main\">\r\n" + std::string(content) +
         "\r\n</div>\r\n</body></html>\r\n";
}

// The points stand in the first cell that starts 62 bytes or more past the row start; a label cell
// comes before that point.
std::string PointsRow(int points) {
  std::string row(kRowMarker);
  row += "<td>现有积分</td>";  // with the marker's last blank, an earlier " <td>" cell
  row.resize(kPointsCellOffset, ' ');
  row += " <td>" + std::to_string(points) + "</td></tr>";
  return row;
}

void ScoreList(const httplib::Request& req, httplib::Response& res, PracticeSite& site) {
  std::optional<std::string> account = CurrentMember(req, site);
  if (!account) {
    SendGbkPage(res, Page("我的积分", "<p class=\"tip\">请先登录后再查看积分。</p>"));
    return;
  }
  const int points = site.Points(*account);
  std::string content =
      "<h2>我的积分</h2>\r\n<table class=\"score\">\r\n <tr "
      "class=\"head\"><th>项目</th><th>积分</th></tr>\r\n" +
      PointsRow(points < 0 ? 0 : points) +
      "\r\n <tr class=\"even\"> <td>说明</td> <td>签到和完成任务可以获得积分</td></tr>\r\n</table>";
  SendGbkPage(res, Page("我的积分", content));
}

void SignIn(const httplib::Request& req, httplib::Response& res, PracticeSite& site) {
  std::optional<std::string> account = CurrentMember(req, site);
  // The switch "signin=logged_out": the sign-in does not know the session, whatever it sends.
  if (!account || site.Switch("signin") == "logged_out") {
    SendJson(res, JsonReply(u"请先登录"));
  } else if (Warns(site, account)) {
    SendJson(res, WarningReply());
  } else if (site.members().SignIn(*account, Today(site))) {
    SendJson(res, JsonReply(u"签到成功", u"获得 1 积分"));
  } else {
    SendJson(res, JsonReply(u"今天已经签到过了", u"", u"明天再来"));
  }
}

RouteHandler StaticPage(std::string title, std::string content) {
  return [page = Page(title, content)](const httplib::Request&, httplib::Response& res, PracticeSite&) {
    SendGbkPage(res, page);
  };
}

void Profile(const httplib::Request& req, httplib::Response& res, PracticeSite&) {
  const std::string id = req.matches.size() > 1 ? req.matches[1].str() : std::string();
  SendGbkPage(res,
              Page("个人主页", "<h2>用户 " + id + " 的个人主页</h2>\r\n<p>这个人很懒，什么都没有留下。</p>"));
}

void CaptchaHash(const httplib::Request&, httplib::Response& res, PracticeSite&) {
  SendJson(res, JsonReply(
                    u"", u"1500000001|" + [] {
                      std::string hex = RandomHex(24);
                      return std::u16string(hex.begin(), hex.end());
                    }()));
}

}  // namespace

std::vector<Route> CommunityRoutes() {
  return {
      {"GET", "/jifen/myProduct-scoreList", ScoreList},
      {"GET", "/plugins/sign/set-t-1454395570821", SignIn},
      {"GET", "/jifen/ad-go-id-249.*", StaticPage("积分广告", "<p>感谢访问，祝你游戏愉快！</p>")},
      {"GET", "/forums/",
       StaticPage("群组首页", "<h2>群组</h2>\r\n<ul><li>青岚家族</li><li>小游戏讨论</li></ul>")},
      {"GET", "/forums/mtags",
       StaticPage("兴趣话题", "<h2>兴趣话题</h2>\r\n<ul><li>休闲</li><li>益智</li></ul>")},
      {"GET", "/forums/topicList",
       StaticPage("热门话题", "<h2>热门话题</h2>\r\n<ul><li>今天玩什么</li></ul>")},
      {"GET", "/forums/thread-59334794", StaticPage("话题", "<h2>新人报到帖</h2>\r\n<p>欢迎新朋友！</p>")},
      {"GET", "/forums/mtag-82186", StaticPage("青岚家族", "<h2>青岚家族</h2>\r\n<p>每天来签到吧。</p>")},
      {"GET", "/book/", StaticPage("小说", "<h2>小说频道</h2>\r\n<ul><li>第一章</li></ul>")},
      {"GET", "/u/(\\d+)", Profile},
      {"GET", "/plugins/captcha/index-getHash", CaptchaHash},
      {"GET", "/", StaticPage("首页", "<h2>4399小游戏</h2>\r\n<p>好玩的小游戏都在这里。</p>")},
      {"GET", "/download/(1|2)", StaticPage("下载", "<p>青岚助手练习版，无需更新。</p>")},
  };
}

}  // namespace qinglan::practice
