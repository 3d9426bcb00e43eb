// What one click on 一键完成 must send to the practice site with every task box ticked: each request
// in order with its box, method, target as on the wire, body and the pause that follows it. Written
// out by hand from the task centre's forms, so a reader can check it line by line.
#pragma once

#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qinglan::testing {

struct ExpectedRequest {
  const char* box;     // the check box whose task sends it
  const char* method;  // "GET" or "POST"
  std::string target;  // path and query as on the request line
  std::string body;    // empty for a GET
  int pause_s;         // whole seconds asked for after it; 0: none
};

// The task centre's three request forms; category 1 new-member, 0 daily, 2 special.
inline std::string GotoTask(int id) {
  return "/plugins/task/goto-id-" + std::to_string(id);
}
inline std::string GetTask(int id, int category) {
  return "/plugins/task/get-id-" + std::to_string(id) + "-category-" + std::to_string(category) +
         "?_AJAX_=1&way=json";
}
inline std::string CompleteTask(int id, int category, std::string_view j, std::string_view t) {
  return "/plugins/task/complete-id-" + std::to_string(id) + "-category-" + std::to_string(category) +
         "?callback=" + std::string(j) + "&callback=UEMY.task.getPrizeCallback&way=json&_=" + std::string(t);
}

// Item ids of the practice site's zone pages: the feed item between the last two comment inputs.
inline constexpr std::string_view kProfileItemId = "1002";  // "/u/"
inline constexpr std::string_view kTopicItemId = "2002";    // "/zone/zhuti-sid-364"

inline constexpr std::string_view kTokenA = "1500000001%7C0f1e2d3c4b5a69788796a5b4";
inline constexpr std::string_view kTokenB = "1500000002%7C9a8b7c6d5e4f30211203f4e5";

inline std::string CommentBody(std::string_view pid, std::string_view content, std::string_view token) {
  return "_AJAX_=1&pid=" + std::string(pid) + "&toPid=0&toUid=0&content=" + std::string(content) +
         "&type=feed&__hash__=" + std::string(token);
}
inline constexpr std::string_view kEmoticonDaze = "%5Bem0%E5%8F%91%E5%91%86%5D";         // [em0发呆]
inline constexpr std::string_view kSupportOne = "%E6%94%AF%E6%8C%81%E4%B8%80%E4%B8%AA";  // 支持一个

inline std::string LikeBody(std::string_view feed_id) {
  return "_AJAX_=1&feed_id=" + std::string(feed_id) + "&op=add";
}

// clang-format off
inline std::vector<ExpectedRequest> AllTaskRequests() {
  const std::string p(kProfileItemId);
  const std::string z(kTopicItemId);
  return {
      // New-member tasks, category 1.
      {"任务a1", "GET", CompleteTask(10, 1, "jQuery17203920289082828936_1536490074876", "1536490284930"), "", 7},
      {"任务a2", "GET", CompleteTask(7, 1, "jQuery17203920289082828936_1536490074876", "1536490284930"), "", 5},
      {"任务a3", "GET", CompleteTask(28, 1, "jQuery17203920289082828936_1536490074876", "1536490284930"), "", 7},
      {"任务a4", "GET", CompleteTask(1, 1, "jQuery17203920289082828936_1536490074876", "1536490284930"), "", 5},
      {"任务a5", "GET", CompleteTask(9, 1, "jQuery17203920289082828936_1536490074876", "1536490284930"), "", 3},
      {"任务a6", "GET", CompleteTask(27, 1, "jQuery17203920289082828936_1536490074882", "1536490423669"), "", 3},
      {"任务a7", "GET", CompleteTask(82, 1, "jQuery17203920289082828936_1536490074887", "1536490551705"), "", 3},
      {"任务a8", "GET", CompleteTask(6, 1, "jQuery172010144664859573793_1536493602211", "1536495094657"), "", 3},
      {"任务a9", "GET", GotoTask(75), "", 3},
      {"任务a9", "GET", GetTask(75, 1), "", 3},
      {"任务a9", "GET", "/forums/mtags", "", 3},
      {"任务a9", "GET", CompleteTask(75, 1, "jQuery17208220324144852926_1536498115303", "1536498467560"), "", 3},
      {"任务a10", "GET", GetTask(8, 1), "", 3},
      {"任务a10", "GET", CompleteTask(8, 1, "jQuery172037888270260898893_1536498800238", "1536498841790"), "", 3},

      // Daily tasks, category 0.
      {"任务b1", "GET", GetTask(5, 0), "", 2},
      {"任务b1", "GET", "/forums/", "", 1},
      {"任务b1", "GET", CompleteTask(5, 0, "jQuery17203920289082828936_1536490074892", "1536490725654"), "", 3},

      {"任务b2", "GET", GetTask(12, 0), "", 2},
      {"任务b2", "GET", "/book/", "", 1},
      {"任务b2", "GET", CompleteTask(12, 0, "jQuery17203920289082828936_1536490074896", "1536490854354"), "", 3},

      {"任务b3", "GET", GetTask(9, 0), "", 3},
      {"任务b3", "GET", "/forums/mtag-82186", "", 3},
      {"任务b3", "POST", "/forums/operate-joinMtag", "tagid=82186&_AJAX_=1", 3},
      {"任务b3", "POST", "/forums/grade-signIn", "sign=1&tagid=82186&_AJAX_=1", 3},
      {"任务b3", "GET", CompleteTask(9, 0, "jQuery17203920289082828936_1536490074905", "1536491222307"), "", 3},

      {"任务b4", "GET", GetTask(1, 0), "", 3},
      {"任务b4", "GET", "/u/", "", 0},
      {"任务b4", "GET", "/plugins/captcha/index-getHash?f=zone&_=1536498287937", "", 3},
      {"任务b4", "POST", "/zone/comment-send", CommentBody(p, kEmoticonDaze, kTokenA), 3},
      {"任务b4", "GET", CompleteTask(1, 0, "jQuery17207635044623893157_1536495820476", "1536496534611"), "", 5},
      {"任务b4", "GET", "/zone/zhuti-sid-364", "", 3},
      {"任务b4", "GET", GetTask(3, 0), "", 3},
      {"任务b4", "GET", "/zone/zhuti-sid-364", "", 0},
      {"任务b4", "POST", "/zone/comment-send", CommentBody(z, kSupportOne, kTokenB), 3},
      {"任务b4", "GET", CompleteTask(3, 0, "jQuery17207635044623893157_1536495820476", "1536496534611"), "", 3},

      {"任务b5", "GET", GetTask(2, 0), "", 3},
      {"任务b5", "POST", "/zone/feed-click", LikeBody(z), 3},  // the id b4 left
      {"任务b5", "GET", CompleteTask(2, 0, "jQuery17208220324144852926_1536498115294", "1536498138886"), "", 3},
      {"任务b5", "GET", "/zone/zhuti-sid-364", "", 3},
      {"任务b5", "GET", GetTask(4, 0), "", 3},
      {"任务b5", "GET", "/u/", "", 0},
      {"任务b5", "POST", "/zone/comment-send", CommentBody(p, kSupportOne, kTokenB), 3},
      {"任务b5", "GET", CompleteTask(4, 0, "jQuery17208220324144852926_1536498115294", "1536498138886"), "", 3},

      {"任务b6", "GET", GetTask(7, 0), "", 3},
      {"任务b6", "GET", "/u/", "", 3},
      {"任务b6", "POST", "/zone/rela-addFollow",
       "_AJAX_=1&follow=" + p + "&cType=plugins&ref=%E9%9D%92%E5%B2%9A%E5%AE%B6%E6%97%8F", 3},
      {"任务b6", "GET", CompleteTask(7, 0, "jQuery17207635044623893157_1536495820489", "1536497036853"), "", 3},
      {"任务b6", "POST", "/zone/rela-unFollow",
       "_AJAX_=1&follow=" + p + "&ref=%E6%90%9C%E7%B4%A2%E5%B7%B2%E5%85%B3%E6%B3%A8", 0},

      {"任务b7", "GET", GetTask(10, 0), "", 3},
      {"任务b7", "GET", "/u/2000000001", "", 2},
      {"任务b7", "GET", "/u/2000000002", "", 2},
      {"任务b7", "GET", CompleteTask(10, 0, "jQuery17207635044623893157_1536495820489", "1536497036853"), "", 3},

      // Special tasks, category 2. Mall and portal hosts are the practice site itself: "/".
      {"任务c1", "GET", GotoTask(68), "", 3},
      {"任务c1", "GET", GetTask(68, 2), "", 3},
      {"任务c1", "GET", "/", "", 2},
      {"任务c1", "GET", CompleteTask(68, 2, "jQuery17203920289082828936_1536490074910", "1536491448504"), "", 3},

      {"任务c2", "GET", GotoTask(70), "", 2},
      {"任务c2", "GET", GetTask(70, 2), "", 2},
      {"任务c2", "GET", "/forums/topicList", "", 3},
      {"任务c2", "GET", CompleteTask(70, 2, "jQuery172010144664859573793_1536493602182", "1536493653680"), "", 3},

      {"任务c3", "GET", GotoTask(73), "", 5},
      {"任务c3", "GET", GetTask(73, 2), "", 3},
      {"任务c3", "GET", CompleteTask(73, 2, "jQuery17203920289082828936_1536490074919", "1536491741469"), "", 3},

      {"任务c4", "GET", "/forums/", "", 1},
      {"任务c4", "GET", GetTask(80, 2), "", 1},
      {"任务c4", "GET", "/forums/thread-59334794", "", 1},
      {"任务c4", "POST", "/forums/operate-favorite", "tid=59334794&type=1&_AJAX_=1", 3},
      {"任务c4", "POST", "/forums/operate-favorite", "tid=59334794&type=0&_AJAX_=1", 3},
      {"任务c4", "GET", CompleteTask(80, 2, "jQuery17203920289082828936_1536490074928", "1536492012263"), "", 3},

      {"任务c5", "GET", GotoTask(77), "", 3},
      {"任务c5", "GET", GetTask(77, 2), "", 3},
      {"任务c5", "GET", "/", "", 3},
      {"任务c5", "GET", CompleteTask(77, 2, "jQuery17203920289082828936_1536490074919", "1536491741469"), "", 3},

      {"任务c6", "GET", GotoTask(74), "", 3},
      {"任务c6", "GET", GetTask(74, 2), "", 3},
      {"任务c6", "POST", "/forums/ywz-getAll", "_AJAX_=1", 3},
      {"任务c6", "GET", CompleteTask(74, 2, "jQuery17203920289082828936_1536490074919", "1536491741469"), "", 3},
  };
}

// Each box with the message its task writes when done, in run order; nullptr box: a catalogue's
// closing message.
struct ExpectedMessage {
  const char* box;
  const char* message;
};
inline constexpr ExpectedMessage kTaskMessages[] = {
    {"任务a1", "领取绑定手机号奖励完成！"},
    {"任务a2", "领取完善资料奖励完成！"},
    {"任务a3", "领取密保奖励完成！"},
    {"任务a4", "领取新手见面礼完成！"},
    {"任务a5", "领取绑定邮箱奖励完成！"},
    {"任务a6", "领取绑定QQ奖励完成！"},
    {"任务a7", "领取上传个人头像奖励完成！"},
    {"任务a8", "领取群组发帖奖励完成！"},
    {"任务a9", "领取浏览兴趣话题奖励完成！"},
    {"任务a10", "领取新手大礼包完成！"},
    {nullptr, "领取新人任务奖励完成！"},
    {"任务b1", "查看话题任务完成！"},
    {"任务b2", "浏览小说任务完成！"},
    {"任务b3", "群组签到任务完成！"},
    {"任务b4", "回复动态任务完成！"},
    {"任务b5", "动态点赞任务完成！"},
    {"任务b6", "关注用户任务完成！"},
    {"任务b7", "浏览他人主页任务完成！"},
    {nullptr, "日常任务完成！"},
    {"任务c1", "逛盒币商城任务完成！"},
    {"任务c2", "浏览热门话题任务完成！"},
    {"任务c3", "使用聊天表情任务完成！"},
    {"任务c4", "收藏话题任务完成！"},
    {"任务c5", "玩4399游戏任务完成！"},
    {"任务c6", "@召唤术任务完成！"},
    {nullptr, "特殊任务完成"},
};
// clang-format on

// --- The boxes, and the rows a set of them sends ------------------------------------------------------

using Boxes = std::set<std::string>;

inline const char* const kAllBoxes[] = {"任务a1", "任务a2", "任务a3", "任务a4",  "任务a5", "任务a6",
                                        "任务a7", "任务a8", "任务a9", "任务a10", "任务b1", "任务b2",
                                        "任务b3", "任务b4", "任务b5", "任务b6",  "任务b7", "任务c1",
                                        "任务c2", "任务c3", "任务c4", "任务c5",  "任务c6"};
inline const Boxes kTickedAtStart = {"任务a9", "任务b1", "任务b2", "任务b3", "任务c1",
                                     "任务c2", "任务c3", "任务c4", "任务c5", "任务c6"};

inline Boxes EveryBox() {
  return Boxes(std::begin(kAllBoxes), std::end(kAllBoxes));
}

// The rows of the full table whose box is ticked, in table order.
inline std::vector<ExpectedRequest> RequestsOf(const Boxes& ticked) {
  std::vector<ExpectedRequest> rows;
  for (ExpectedRequest& row : AllTaskRequests()) {
    if (ticked.count(row.box) != 0) rows.push_back(std::move(row));
  }
  return rows;
}

inline std::vector<std::int64_t> PausesMsOf(const std::vector<ExpectedRequest>& rows) {
  std::vector<std::int64_t> ms;
  for (const ExpectedRequest& row : rows) {
    if (row.pause_s > 0) ms.push_back(row.pause_s * std::int64_t{1000});
  }
  return ms;
}

}  // namespace qinglan::testing
