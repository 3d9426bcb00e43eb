#include "tasks/catalogue.h"

#include <string>

namespace qinglan {
namespace {

constexpr int kNewMember = 1;
constexpr int kDaily = 0;
constexpr int kSpecial = 2;

constexpr StepReply kShown = StepReply::Shown;
constexpr StepReply kDropped = StepReply::Dropped;
constexpr StepReply kParsed = StepReply::Parsed;

TaskStep Page(Text path, StepReply reply, int pause) {
  TaskStep s;
  s.path = std::move(path);
  s.reply = reply;
  s.pause_seconds = pause;
  return s;
}

TaskStep Goto(int id, int pause) {
  return Page("/plugins/task/goto-id-" + std::to_string(id), kShown, pause);
}

TaskStep Get(int id, int category, int pause) {
  return Page("/plugins/task/get-id-" + std::to_string(id) + "-category-" + std::to_string(category) +
                  "?_AJAX_=1&way=json",
              kShown, pause);
}

// Claims the reward. J is the page's callback name and T its time stamp, fixed per task.
TaskStep Complete(int id, int category, std::string_view j, std::string_view t, int pause) {
  return Page("/plugins/task/complete-id-" + std::to_string(id) + "-category-" + std::to_string(category) +
                  "?callback=" + Text(j) + "&callback=UEMY.task.getPrizeCallback&way=json&_=" + Text(t),
              kShown, pause);
}

TaskStep OnHost(StepHost host, Text path, StepReply reply, int pause) {
  TaskStep s = Page(std::move(path), reply, pause);
  s.host = host;
  return s;
}

TaskStep MemberPage(StepMember member, int pause) {
  TaskStep s = Page("/u/", kDropped, pause);
  s.member = member;
  return s;
}

TaskStep Post(Text path, Text body, int pause) {
  TaskStep s = Page(std::move(path), kShown, pause);
  s.method = StepMethod::Post;
  s.body = std::move(body);
  return s;
}

// A POST whose body carries the item id between two fixed pieces.
TaskStep PostWithId(Text path, Text before_id, Text after_id, int pause) {
  TaskStep s = Post(std::move(path), std::move(before_id), pause);
  s.with_item_id = true;
  s.body_after_id = std::move(after_id);
  return s;
}

// Form tokens of the comment bodies.
constexpr std::string_view kTokenA = "1500000001%7C0f1e2d3c4b5a69788796a5b4";
constexpr std::string_view kTokenB = "1500000002%7C9a8b7c6d5e4f30211203f4e5";

Text CommentTail(std::string_view content, std::string_view token) {
  return "&toPid=0&toUid=0&content=" + Text(content) + "&type=feed&__hash__=" + Text(token);
}

constexpr std::string_view kEmDaze = "%5Bem0%E5%8F%91%E5%91%86%5D";               // [em0发呆]
constexpr std::string_view kSupportOne = "%E6%94%AF%E6%8C%81%E4%B8%80%E4%B8%AA";  // 支持一个

}  // namespace

std::string_view TaskBoxName(TaskBox box) {
  static constexpr std::string_view kNames[kTaskBoxCount] = {"a1", "a2",  "a3", "a4", "a5", "a6", "a7", "a8",
                                                             "a9", "a10", "b1", "b2", "b3", "b4", "b5", "b6",
                                                             "b7", "c1",  "c2", "c3", "c4", "c5", "c6"};
  return kNames[static_cast<std::size_t>(box)];
}

const TaskCatalogue& NewMemberCatalogue() {
  constexpr std::string_view kJ1 = "jQuery17203920289082828936_1536490074876";
  constexpr std::string_view kT1 = "1536490284930";
  static const TaskCatalogue catalogue{
      kNewMember,
      {
          {TaskBox::a1,
           "绑定手机号",
           false,
           {Complete(10, kNewMember, kJ1, kT1, 7)},
           "领取绑定手机号奖励完成！"},
          {TaskBox::a2, "完善资料", false, {Complete(7, kNewMember, kJ1, kT1, 5)}, "领取完善资料奖励完成！"},
          {TaskBox::a3, "设置密保", false, {Complete(28, kNewMember, kJ1, kT1, 7)}, "领取密保奖励完成！"},
          {TaskBox::a4, "新手见面礼", false, {Complete(1, kNewMember, kJ1, kT1, 5)}, "领取新手见面礼完成！"},
          {TaskBox::a5, "绑定邮箱", false, {Complete(9, kNewMember, kJ1, kT1, 3)}, "领取绑定邮箱奖励完成！"},
          {TaskBox::a6,
           "绑定QQ",
           false,
           {Complete(27, kNewMember, "jQuery17203920289082828936_1536490074882", "1536490423669", 3)},
           "领取绑定QQ奖励完成！"},
          {TaskBox::a7,
           "上传头像",
           false,
           {Complete(82, kNewMember, "jQuery17203920289082828936_1536490074887", "1536490551705", 3)},
           "领取上传个人头像奖励完成！"},
          {TaskBox::a8,
           "群组发帖",
           false,
           {Complete(6, kNewMember, "jQuery172010144664859573793_1536493602211", "1536495094657", 3)},
           "领取群组发帖奖励完成！"},
          {TaskBox::a9,
           "浏览兴趣话题",
           true,
           {Goto(75, 3), Get(75, kNewMember, 3), Page("/forums/mtags", kDropped, 3),
            Complete(75, kNewMember, "jQuery17208220324144852926_1536498115303", "1536498467560", 3)},
           "领取浏览兴趣话题奖励完成！"},
          {TaskBox::a10,
           "新手大礼包",
           false,
           {Get(8, kNewMember, 3),
            Complete(8, kNewMember, "jQuery172037888270260898893_1536498800238", "1536498841790", 3)},
           "领取新手大礼包完成！"},
      },
      "领取新人任务奖励完成！"};
  return catalogue;
}

const TaskCatalogue& DailyCatalogue() {
  constexpr std::string_view kJb4 = "jQuery17207635044623893157_1536495820476";
  constexpr std::string_view kTb4 = "1536496534611";
  constexpr std::string_view kJb5 = "jQuery17208220324144852926_1536498115294";
  constexpr std::string_view kTb5 = "1536498138886";
  constexpr std::string_view kJb6 = "jQuery17207635044623893157_1536495820489";
  constexpr std::string_view kTb6 = "1536497036853";
  static const TaskCatalogue catalogue{
      kDaily,
      {
          {TaskBox::b1,
           "查看话题",
           true,
           {Get(5, kDaily, 2), Page("/forums/", kDropped, 1),
            Complete(5, kDaily, "jQuery17203920289082828936_1536490074892", "1536490725654", 3)},
           "查看话题任务完成！"},
          {TaskBox::b2,
           "浏览小说",
           true,
           {Get(12, kDaily, 2), Page("/book/", kDropped, 1),
            Complete(12, kDaily, "jQuery17203920289082828936_1536490074896", "1536490854354", 3)},
           "浏览小说任务完成！"},
          {TaskBox::b3,
           "群组签到",
           true,
           {Get(9, kDaily, 3), Page("/forums/mtag-82186", kDropped, 3),
            Post("/forums/operate-joinMtag", "tagid=82186&_AJAX_=1", 3),
            Post("/forums/grade-signIn", "sign=1&tagid=82186&_AJAX_=1", 3),
            Complete(9, kDaily, "jQuery17203920289082828936_1536490074905", "1536491222307", 3)},
           "群组签到任务完成！"},
          {TaskBox::b4,
           "回复动态",
           false,
           {Get(1, kDaily, 3), Page("/u/", kParsed, 0),
            Page("/plugins/captcha/index-getHash?f=zone&_=1536498287937", kDropped, 3),
            PostWithId("/zone/comment-send", "_AJAX_=1&pid=", CommentTail(kEmDaze, kTokenA), 3),
            Complete(1, kDaily, kJb4, kTb4, 5), Page("/zone/zhuti-sid-364", kShown, 3), Get(3, kDaily, 3),
            Page("/zone/zhuti-sid-364", kParsed, 0),
            PostWithId("/zone/comment-send", "_AJAX_=1&pid=", CommentTail(kSupportOne, kTokenB), 3),
            Complete(3, kDaily, kJb4, kTb4, 3)},
           "回复动态任务完成！"},
          // The like goes first, with the id an earlier task of the same run left behind.
          {TaskBox::b5,
           "动态点赞",
           false,
           {Get(2, kDaily, 3), PostWithId("/zone/feed-click", "_AJAX_=1&feed_id=", "&op=add", 3),
            Complete(2, kDaily, kJb5, kTb5, 3), Page("/zone/zhuti-sid-364", kShown, 3), Get(4, kDaily, 3),
            Page("/u/", kParsed, 0),
            PostWithId("/zone/comment-send", "_AJAX_=1&pid=", CommentTail(kSupportOne, kTokenB), 3),
            Complete(4, kDaily, kJb5, kTb5, 3)},
           "动态点赞任务完成！"},
          {TaskBox::b6,
           "关注用户",
           false,
           {Get(7, kDaily, 3), Page("/u/", kParsed, 3),
            PostWithId("/zone/rela-addFollow",
                       "_AJAX_=1&follow=", "&cType=plugins&ref=%E9%9D%92%E5%B2%9A%E5%AE%B6%E6%97%8F", 3),
            Complete(7, kDaily, kJb6, kTb6, 3),
            PostWithId("/zone/rela-unFollow",
                       "_AJAX_=1&follow=", "&ref=%E6%90%9C%E7%B4%A2%E5%B7%B2%E5%85%B3%E6%B3%A8", 0)},
           "关注用户任务完成！"},
          {TaskBox::b7,
           "浏览主页",
           false,
           {Get(10, kDaily, 3), MemberPage(StepMember::First, 2), MemberPage(StepMember::Second, 2),
            Complete(10, kDaily, kJb6, kTb6, 3)},
           "浏览他人主页任务完成！"},
      },
      "日常任务完成！"};
  return catalogue;
}

const TaskCatalogue& SpecialCatalogue() {
  constexpr std::string_view kJ919 = "jQuery17203920289082828936_1536490074919";
  constexpr std::string_view kT919 = "1536491741469";
  static const TaskCatalogue catalogue{
      kSpecial,
      {
          {TaskBox::c1,
           "逛盒币商城",
           true,
           {Goto(68, 3), Get(68, kSpecial, 3), OnHost(StepHost::Mall, "/", kDropped, 2),
            Complete(68, kSpecial, "jQuery17203920289082828936_1536490074910", "1536491448504", 3)},
           "逛盒币商城任务完成！"},
          {TaskBox::c2,
           "浏览热门话题",
           true,
           {Goto(70, 2), Get(70, kSpecial, 2), Page("/forums/topicList", kDropped, 3),
            Complete(70, kSpecial, "jQuery172010144664859573793_1536493602182", "1536493653680", 3)},
           "浏览热门话题任务完成！"},
          {TaskBox::c3,
           "使用聊天表情",
           true,
           {Goto(73, 5), Get(73, kSpecial, 3), Complete(73, kSpecial, kJ919, kT919, 3)},
           "使用聊天表情任务完成！"},
          {TaskBox::c4,
           "收藏话题",
           true,
           {Page("/forums/", kDropped, 1), Get(80, kSpecial, 1), Page("/forums/thread-59334794", kDropped, 1),
            Post("/forums/operate-favorite", "tid=59334794&type=1&_AJAX_=1", 3),
            Post("/forums/operate-favorite", "tid=59334794&type=0&_AJAX_=1", 3),
            Complete(80, kSpecial, "jQuery17203920289082828936_1536490074928", "1536492012263", 3)},
           "收藏话题任务完成！"},
          // The portal visit is the host alone: its object name is "/".
          {TaskBox::c5,
           "玩4399游戏",
           true,
           {Goto(77, 3), Get(77, kSpecial, 3), OnHost(StepHost::Portal, "", kDropped, 3),
            Complete(77, kSpecial, kJ919, kT919, 3)},
           "玩4399游戏任务完成！"},
          {TaskBox::c6,
           "@召唤术",
           true,
           {Goto(74, 3), Get(74, kSpecial, 3), Post("/forums/ywz-getAll", "_AJAX_=1", 3),
            Complete(74, kSpecial, kJ919, kT919, 3)},
           "@召唤术任务完成！"},
      },
      "特殊任务完成"};
  return catalogue;
}

}  // namespace qinglan
