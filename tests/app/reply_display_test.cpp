// The site's replies on the real window's status line.
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/window_runs.h"
#include "app_test_support.h"
#include "tasks/reply.h"

namespace qinglan {
namespace {

struct Case {
  const char* name;
  std::string_view reply;
  Text part0;  // what part 0 reads afterwards; it starts as "before"
  Text part1;  // it starts as "stale"
};

const Case kCases[] = {
    {"message from escapes, no result or template", R"({"msg":"\u7b7e\u5230\u6210\u529f","result":""})",
     "辅助状态：签到成功", ""},
    {"empty message keeps part 0; result shown", R"({"msg":"","result":"ok","template":"t"})", "before",
     "ok"},
    {"template when result is empty", R"({"msg":"x","result":"","template":"\u5df2\u9886\u53d6"})",
     "辅助状态：x", "已领取"},
    {"escaped slash", R"({"msg":"a\/b"})", "辅助状态：a/b", ""},
    {"an escaped quote ends the message", R"({"msg":"say \"hi\" now"})", "辅助状态：say ", ""},
    {"a blank after the colon does not match", R"({"msg": "x", "result": "y"})", "before", ""},
    {"fields on CR LF lines", "{\"msg\":\"a\",\r\n\"result\":\"b\"}", "辅助状态：a", "b"},
    {"bare LF lines show like an empty reply", "{\"msg\":\"a\",\n\"result\":\"b\"}", "before", ""},
    {"empty reply: a failed request", "", "before", ""},
    {"percent escapes in the message", R"({"msg":"50%25 off%20now"})", "辅助状态：50% off now", ""},
};

TEST(ReplyDisplay, ShowsTheRepliesFieldsOnTheStatusLine) {
  testing::TestApplication();
  MainWindow window(DefaultSettings());
  for (const Case& c : kCases) {
    window.SetStatusPart(0, "before");
    window.SetStatusPart(1, "stale");
    ShowReply(window, ReadShownReply(c.reply));
    EXPECT_EQ(window.StatusPart(0), c.part0) << c.name;
    EXPECT_EQ(window.StatusPart(1), c.part1) << c.name;
  }
}

}  // namespace
}  // namespace qinglan
