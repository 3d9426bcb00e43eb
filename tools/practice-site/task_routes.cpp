// The task centre. A task is named by category and id: 1 new-member (reward once ever), 0 daily
// and 2 special (reward once a day). Replies are the site's JSON-like texts.
#include <array>
#include <charconv>
#include <optional>
#include <string>

#include "practice-site/members.h"
#include "practice-site/replies.h"
#include "practice-site/routes.h"

namespace qinglan::practice {

namespace {

constexpr int kNewMember = 1;
constexpr int kDaily = 0;
constexpr int kSpecial = 2;

struct Task {
  int category;
  long long id;
  int points;
  std::u16string_view name;
};

// clang-format off
constexpr std::array<Task, 25> kTasks = {{
    {kNewMember, 10, 5, u"绑定手机号"},
    {kNewMember, 7, 3, u"完善资料"},
    {kNewMember, 28, 3, u"设置密保"},
    {kNewMember, 1, 2, u"新手见面礼"},
    {kNewMember, 9, 2, u"绑定邮箱"},
    {kNewMember, 27, 2, u"绑定QQ"},
    {kNewMember, 82, 2, u"上传头像"},
    {kNewMember, 6, 3, u"群组发帖"},
    {kNewMember, 75, 1, u"浏览兴趣话题"},
    {kNewMember, 8, 5, u"新手大礼包"},
    {kDaily, 5, 1, u"查看话题"},
    {kDaily, 12, 1, u"浏览小说"},
    {kDaily, 9, 2, u"群组签到"},
    {kDaily, 1, 2, u"回复动态"},
    {kDaily, 3, 2, u"回复主题动态"},
    {kDaily, 2, 1, u"动态点赞"},
    {kDaily, 4, 2, u"回复好友动态"},
    {kDaily, 7, 1, u"关注用户"},
    {kDaily, 10, 1, u"浏览他人主页"},
    {kSpecial, 68, 2, u"逛盒币商城"},
    {kSpecial, 70, 2, u"浏览热门话题"},
    {kSpecial, 73, 2, u"使用聊天表情"},
    {kSpecial, 80, 2, u"收藏话题"},
    {kSpecial, 77, 2, u"玩4399游戏"},
    {kSpecial, 74, 2, u"@召唤术"},
}};
// clang-format on

template <typename Number>
std::optional<Number> Parse(const std::string& digits) {
  Number value{};
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The task a request's path names: id from the first group, category from the second when the
// path has one (goto names the id alone).
const Task* FindTask(const httplib::Request& req) {
  if (req.matches.size() < 2) return nullptr;
  std::optional<long long> id = Parse<long long>(req.matches[1].str());
  std::optional<int> category;
  if (req.matches.size() > 2) {
    category = Parse<int>(req.matches[2].str());
    if (!category) return nullptr;
  }
  if (!id) return nullptr;
  for (const Task& task : kTasks) {
    if (task.id == *id && (!category || task.category == *category)) return &task;
  }
  return nullptr;
}

void Goto(const httplib::Request& req, httplib::Response& res, PracticeSite&) {
  const Task* task = FindTask(req);
  if (task == nullptr) {
    SendJson(res, JsonReply(u"任务不存在"));
    return;
  }
  SendJson(res, JsonReply(u"前往任务：" + std::u16string(task->name), u"", u"完成后记得回来领取奖励"));
}

void Get(const httplib::Request& req, httplib::Response& res, PracticeSite& site) {
  std::optional<std::string> account = CurrentMember(req, site);
  if (!account) {
    SendJson(res, JsonReply(u"请先登录"));
  } else if (Warns(site, account)) {
    SendJson(res, WarningReply());
  } else if (const Task* task = FindTask(req); task == nullptr) {
    SendJson(res, JsonReply(u"任务不存在"));
  } else {
    SendJson(res, JsonReply(u"接受任务成功", u"", u"任务：" + std::u16string(task->name)));
  }
}

void Complete(const httplib::Request& req, httplib::Response& res, PracticeSite& site) {
  std::optional<std::string> account = CurrentMember(req, site);
  const Task* task = FindTask(req);
  if (!account) {
    SendJson(res, JsonReply(u"请先登录"));
  } else if (Warns(site, account)) {
    SendJson(res, WarningReply());
  } else if (task == nullptr) {
    SendJson(res, JsonReply(u"任务不存在"));
  } else if (bool daily = task->category != kNewMember;
             site.members().Claim(*account, task->category, task->id, daily, Today(site), task->points)) {
    SendJson(res, JsonReply(u"领取成功", u"获得 " + Digits(task->points) + u" 积分"));
  } else {
    SendJson(res, JsonReply(u"已经领取过了", u"", daily ? u"明天再来" : u"新人任务只能领取一次"));
  }
}

}  // namespace

std::vector<Route> TaskRoutes() {
  return {
      {"GET", "/plugins/task/goto-id-(\\d+)", Goto},
      {"GET", "/plugins/task/get-id-(\\d+)-category-(\\d+)", Get},
      {"GET", "/plugins/task/complete-id-(\\d+)-category-(\\d+)", Complete},
  };
}

}  // namespace qinglan::practice
