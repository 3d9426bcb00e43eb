// Zone pages, whose feed items each carry a comment input followed by the item's data-pid, and the
// small actions the daily and special tasks send. Actions check their ids first, then the login.
#include <array>
#include <string>

#include "practice-site/replies.h"
#include "practice-site/routes.h"

namespace qinglan::practice {

namespace {

constexpr std::string_view kCommentInput =
    "<input type=\"text\" maxlength=\"300\" placeholder=\"\" class=\"emoji_input_cmt\">";

// Three feed items; the ids are those a test expects the program to pick.
std::string ZonePage(std::string_view title, const std::array<std::string_view, 3>& ids) {
  std::string page = "<!DOCTYPE html>\r\n<html><head><meta charset=\"gbk\"><title>" + std::string(title) +
                     " - 4399小游戏社区</title></head>\r\n<body>\r\n<ul class=\"feeds\">\r\n";
  int n = 0;
  for (std::string_view id : ids) {
    page += "<li class=\"feed\">\r\n <p class=\"txt\">今天的第 " + std::to_string(++n) +
            " 条动态</p>\r\n <div class=\"cmt\">" + std::string(kCommentInput) +
            "<a class=\"send\" data-pid=\"" + std::string(id) + "\">发表</a></div>\r\n</li>\r\n";
  }
  return page + "</ul>\r\n</body></html>\r\n";
}

RouteHandler Zone(std::string_view title, std::array<std::string_view, 3> ids) {
  return [page = ZonePage(title, ids)](const httplib::Request&, httplib::Response& res, PracticeSite&) {
    SendGbkPage(res, page);
  };
}

bool Filled(const Fields& fields, std::string_view name) {
  const std::string* value = FindField(fields, name);
  return value != nullptr && !value->empty();
}

// Answers "参数错误" when a required field is empty and "请先登录" for a visitor; else leaves the
// reply to the caller and returns true.
bool Admit(const httplib::Request& req, httplib::Response& res, PracticeSite& site, const Fields& fields,
           std::string_view required) {
  if (!required.empty() && !Filled(fields, required)) {
    SendJson(res, JsonReply(u"参数错误"));
    return false;
  }
  if (!CurrentMember(req, site)) {
    SendJson(res, JsonReply(u"请先登录"));
    return false;
  }
  return true;
}

void CommentSend(const httplib::Request& req, httplib::Response& res, PracticeSite& site) {
  const Fields fields = FormFields(req.body);
  if (!Admit(req, res, site, fields, "pid")) return;
  if (!Filled(fields, "content")) {
    SendJson(res, JsonReply(u"评论内容不能为空"));
    return;
  }
  SendJson(res, JsonReply(u"评论成功", u"", u"评论已发表"));
}

void FeedClick(const httplib::Request& req, httplib::Response& res, PracticeSite& site) {
  const Fields fields = FormFields(req.body);
  if (!Admit(req, res, site, fields, "feed_id")) return;
  const std::string* op = FindField(fields, "op");
  SendJson(res, JsonReply(op != nullptr && *op == "add" ? u"点赞成功" : u"已取消点赞"));
}

void AddFollow(const httplib::Request& req, httplib::Response& res, PracticeSite& site) {
  const Fields fields = FormFields(req.body);
  if (Admit(req, res, site, fields, "follow")) SendJson(res, JsonReply(u"关注成功"));
}

void UnFollow(const httplib::Request& req, httplib::Response& res, PracticeSite& site) {
  const Fields fields = FormFields(req.body);
  if (Admit(req, res, site, fields, "follow")) SendJson(res, JsonReply(u"已取消关注"));
}

void Favorite(const httplib::Request& req, httplib::Response& res, PracticeSite& site) {
  const Fields fields = FormFields(req.body);
  if (!Admit(req, res, site, fields, "tid")) return;
  const std::string* type = FindField(fields, "type");
  if (type != nullptr && *type == "1") {
    SendJson(res, JsonReply(u"收藏成功"));
  } else if (type != nullptr && *type == "0") {
    SendJson(res, JsonReply(u"已取消收藏"));
  } else {
    SendJson(res, JsonReply(u"参数错误"));
  }
}

void JoinGroup(const httplib::Request& req, httplib::Response& res, PracticeSite& site) {
  const Fields fields = FormFields(req.body);
  if (Admit(req, res, site, fields, "tagid")) SendJson(res, JsonReply(u"加入群组成功"));
}

void GroupSignIn(const httplib::Request& req, httplib::Response& res, PracticeSite& site) {
  const Fields fields = FormFields(req.body);
  if (Admit(req, res, site, fields, "tagid"))
    SendJson(res, JsonReply(u"群组签到成功", u"", u"明天继续来签到"));
}

void SummonList(const httplib::Request& req, httplib::Response& res, PracticeSite& site) {
  const Fields fields = FormFields(req.body);
  if (Admit(req, res, site, fields, {})) SendJson(res, JsonReply(u"操作成功", u"", u"好友列表已更新"));
}

}  // namespace

std::vector<Route> ZoneRoutes() {
  return {
      {"GET", "/u/", Zone("我的空间", {"1001", "1002", "1003"})},
      {"GET", "/zone/zhuti-sid-364", Zone("主题动态", {"2001", "2002", "2003"})},
      {"POST", "/zone/comment-send", CommentSend},
      {"POST", "/zone/feed-click", FeedClick},
      {"POST", "/zone/rela-addFollow", AddFollow},
      {"POST", "/zone/rela-unFollow", UnFollow},
      {"POST", "/forums/operate-favorite", Favorite},
      {"POST", "/forums/operate-joinMtag", JoinGroup},
      {"POST", "/forums/grade-signIn", GroupSignIn},
      {"POST", "/forums/ywz-getAll", SummonList},
  };
}

}  // namespace qinglan::practice
