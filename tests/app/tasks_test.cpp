// The one-click task runner end to end: the real window offscreen, real clicks, the practice site
// recording every request. Pauses are scaled to nothing but each one asked for is recorded.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "core/delay.h"
#include "site_window.h"
#include "task_requests.h"
#include "tasks/runner.h"

namespace qinglan {
namespace {

using testing::AllTaskRequests;
using testing::ExpectedRequest;
using testing::kTaskMessages;

using testing::Boxes;
using testing::EveryBox;
using testing::kAllBoxes;
using testing::kTickedAtStart;
using testing::PausesMsOf;
using testing::RequestsOf;

constexpr const char* kTabs = "高级选择夹1";
constexpr const char* kPrefix = "辅助状态：";
constexpr const char* kRunDone = "积分任务已经完成！";

// Status part 0 as the run must write it: each ticked task's final message, the catalogues'
// closing messages, then the runner's own.
std::vector<Text> MessagesOf(const Boxes& ticked) {
  std::vector<Text> texts;
  for (const auto& m : kTaskMessages) {
    if (m.box == nullptr || ticked.count(m.box) != 0) texts.push_back(kPrefix + Text(m.message));
  }
  texts.push_back(kPrefix + Text(kRunDone));
  return texts;
}

std::string Line(const std::string& method, const std::string& target, const std::string& body) {
  return method + " " + target + (body.empty() ? "" : "  [" + body + "]");
}

class TaskRunTest : public testing::SiteWindowTest {
 protected:
  void SetUp() override {
    SiteWindowTest::SetUp();
    pauses_.set_scale(0);
    Window().SelectPage(Ctl::高级选择夹1, 1);
    Window().show();
  }

  // The practice member logged in through the window; the record starts empty afterwards.
  void LogIn() {
    Window().SetText(Ctl::登陆_账号, "qinglan");
    Window().SetText(Ctl::登陆_密码, "practice");
    Click(Ctl::登陆);
    ASSERT_TRUE(Enabled(Ctl::退出)) << "login failed";
    ASSERT_FALSE(session_.cookies.empty());
    // The Cookie line as the site recorded it on the last request of the login (the site's server
    // decodes its escapes, so it is compared with itself, not with the session's text).
    const auto login = HttpRequests();
    ASSERT_FALSE(login.empty());
    cookies_ = login.back().Header("Cookie");
    ASSERT_NE(cookies_.find("Pauth="), std::string::npos) << cookies_;
    site_.ClearRequests();
    pauses_.TakeRequestedMs();
    Recorder().status_writes.clear();
  }

  // Ticks exactly these boxes, clicking the ones that differ.
  void TickOnly(const Boxes& ticked) {
    for (const char* box : kAllBoxes) {
      const Ctl control = testing::ControlNamed(box);
      if (Window().IsTicked(control) != (ticked.count(box) != 0)) Click(control);
      ASSERT_EQ(Window().IsTicked(control), ticked.count(box) != 0) << box;
    }
  }

  // Calls act once, at the first status write from now on (the first reply of a run), as a 0-timer
  // so that it runs inside the pause that follows that reply.
  void AtFirstReply(std::function<void()> act) {
    Recorder().on_status_write = [this, act = std::move(act), posted = false](int, const Text&) mutable {
      if (posted) return;
      posted = true;
      QTimer::singleShot(0, &Window(), act);
    };
  }

  std::vector<practice::RecordedRequest> HttpRequests() const {
    std::vector<practice::RecordedRequest> http;
    for (auto& r : site_.Requests()) {
      if (r.listener == "http") http.push_back(std::move(r));
    }
    return http;
  }

  // The site's record against the table, request by request, naming the box of any mismatch.
  void ExpectRequests(const std::vector<ExpectedRequest>& expected) {
    const auto actual = HttpRequests();
    EXPECT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
      const std::string want =
          i < expected.size() ? Line(expected[i].method, expected[i].target, expected[i].body) : "(none)";
      const std::string got =
          i < actual.size() ? Line(actual[i].method, actual[i].target, actual[i].body) : "(none)";
      EXPECT_EQ(got, want) << "request " << i << (i < expected.size() ? " of " : "")
                           << (i < expected.size() ? expected[i].box : "");
    }
  }

  // Status part 0 writes that are task or catalogue messages, in order.
  std::vector<Text> WrittenMessages() {
    std::set<Text> known = {kPrefix + Text(kRunDone)};
    for (const auto& m : kTaskMessages) known.insert(kPrefix + Text(m.message));
    std::vector<Text> written;
    for (const auto& [part, text] : Recorder().status_writes) {
      if (part == 0 && known.count(text) != 0) written.push_back(text);
    }
    return written;
  }

  Text cookies_;
};

TEST_F(TaskRunTest, EveryBoxTickedSendsTheWholeTableInOrderWithItsPauses) {
  LogIn();
  TickOnly(EveryBox());
  const int points_before = site_.Points("qinglan");

  std::vector<bool> button_enabled_at_write;
  Recorder().on_status_write = [&, clicked_again = false](int, const Text&) mutable {
    button_enabled_at_write.push_back(Enabled(Ctl::任务完成));
    if (clicked_again) return;
    clicked_again = true;
    // A second click during the run: the button is disabled, so nothing starts.
    QTimer::singleShot(0, &Window(), [this] {
      QTest::mouseClick(Window().findChild<QAbstractButton*>(testing::Unicode("任务完成")), Qt::LeftButton);
    });
  };
  Click(Ctl::任务完成);

  const auto expected = RequestsOf(EveryBox());
  ExpectRequests(expected);
  const auto pauses = pauses_.TakeRequestedMs();
  EXPECT_EQ(pauses, PausesMsOf(expected));
  EXPECT_EQ(std::accumulate(pauses.begin(), pauses.end(), std::int64_t{0}), 218000);

  for (const auto& r : HttpRequests()) {
    EXPECT_EQ(r.HeaderCount("Cookie"), 1u) << r.target;
    EXPECT_EQ(r.Header("Cookie"), cookies_) << r.target;
  }

  EXPECT_EQ(WrittenMessages(), MessagesOf(EveryBox()));
  EXPECT_EQ(Window().StatusPart(0), kPrefix + Text(kRunDone));
  EXPECT_TRUE(Enabled(Ctl::任务完成));
  ASSERT_FALSE(button_enabled_at_write.empty());
  EXPECT_TRUE(button_enabled_at_write.back()) << "enabled before the last message";
  EXPECT_EQ(std::count(button_enabled_at_write.begin(), button_enabled_at_write.end() - 1, true), 0)
      << "enabled during the run";
  EXPECT_GT(site_.Points("qinglan"), points_before);
}

TEST_F(TaskRunTest, BoxesAsTickedAtStartSendTheirSubsetIn107Seconds) {
  for (const char* box : kAllBoxes) {
    EXPECT_EQ(Window().IsTicked(testing::ControlNamed(box)), kTickedAtStart.count(box) != 0) << box;
  }
  LogIn();
  Click(Ctl::任务完成);

  const auto expected = RequestsOf(kTickedAtStart);
  ExpectRequests(expected);
  const auto pauses = pauses_.TakeRequestedMs();
  EXPECT_EQ(pauses, PausesMsOf(expected));
  EXPECT_EQ(std::accumulate(pauses.begin(), pauses.end(), std::int64_t{0}), 107000);
  EXPECT_EQ(WrittenMessages(), MessagesOf(kTickedAtStart));
  EXPECT_TRUE(Enabled(Ctl::任务完成));
}

TEST_F(TaskRunTest, NoBoxTickedSendsNothingAndWritesOnlyTheClosingMessages) {
  LogIn();
  TickOnly({});
  Click(Ctl::任务完成);

  EXPECT_TRUE(HttpRequests().empty());
  EXPECT_TRUE(pauses_.TakeRequestedMs().empty());
  const std::vector<std::pair<int, Text>> expected = {
      {0, "辅助状态：领取新人任务奖励完成！"},
      {0, "辅助状态：日常任务完成！"},
      {0, "辅助状态：特殊任务完成"},
      {0, "辅助状态：积分任务已经完成！"},
  };
  EXPECT_EQ(Recorder().status_writes, expected);
  EXPECT_TRUE(Enabled(Ctl::任务完成));
}

// Boxes are read when reached: one cleared and one ticked during a9's first pause count.
TEST_F(TaskRunTest, BoxesChangedDuringAPauseCountWhenReached) {
  LogIn();
  AtFirstReply([this] {
    Click(Ctl::任务b1);
    Click(Ctl::任务b4);
  });
  Click(Ctl::任务完成);

  Boxes ran = kTickedAtStart;
  ran.erase("任务b1");
  ran.insert("任务b4");
  ExpectRequests(RequestsOf(ran));
  EXPECT_EQ(WrittenMessages(), MessagesOf(ran));
}

// What a run tells its observer: every step with its count and the pauses still ahead, the total
// following a box changed during a pause.
TEST_F(TaskRunTest, ProgressTellsEveryStepAndThePausesLeft) {
  struct Recorded : RunObserver {
    std::vector<std::pair<int, int>> started;
    std::vector<StepReport> reports;
    int ended = 0;
    void RunStarted(int steps, int pause_seconds) override { started.emplace_back(steps, pause_seconds); }
    void StepDone(const StepReport& report) override { reports.push_back(report); }
    void RunEnded() override { ++ended; }
  } seen;
  SetRunObserver(&seen);
  LogIn();
  const auto planned = RequestsOf(kTickedAtStart);
  AtFirstReply([this] { Click(Ctl::任务b1); });  // b1 cleared during the first pause
  Click(Ctl::任务完成);

  Boxes ran = kTickedAtStart;
  ran.erase("任务b1");
  const auto expected = RequestsOf(ran);
  ExpectRequests(expected);
  ASSERT_EQ(seen.started.size(), 1u);
  EXPECT_EQ(seen.started[0].first, static_cast<int>(planned.size()));
  EXPECT_EQ(seen.started[0].second, 107);
  ASSERT_EQ(seen.reports.size(), expected.size());
  EXPECT_EQ(seen.reports.front().steps, static_cast<int>(planned.size()));
  int pause_left = 0;
  for (const auto& row : expected) pause_left += row.pause_s;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const StepReport& r = seen.reports[i];
    EXPECT_EQ(r.step, static_cast<int>(i) + 1);
    if (i > 0) {
      EXPECT_EQ(r.steps, static_cast<int>(expected.size()));
      EXPECT_EQ(r.pause_left_seconds, pause_left);
    }
    pause_left -= expected[i].pause_s;
    EXPECT_FALSE(r.task.empty());
    EXPECT_GE(r.task_step, 1);
    EXPECT_LE(r.task_step, r.task_steps);
  }
  EXPECT_EQ(seen.reports.back().pause_left_seconds, expected.back().pause_s);
  EXPECT_EQ(seen.reports.back().task_step, seen.reports.back().task_steps);
  // The replies as the status line showed them.
  const auto shown = std::count_if(seen.reports.begin(), seen.reports.end(),
                                   [](const StepReport& r) { return !r.message.empty(); });
  EXPECT_GT(shown, 0);
  EXPECT_EQ(seen.ended, 1);
}

TEST_F(TaskRunTest, LogoutDuringAPauseSendsTheRestWithoutCookies) {
  LogIn();
  AtFirstReply([this] { Click(Ctl::退出); });
  Click(Ctl::任务完成);

  // Nothing is cut short: the whole list still goes out.
  ExpectRequests(RequestsOf(kTickedAtStart));
  const auto requests = HttpRequests();
  ASSERT_GT(requests.size(), 1u);
  EXPECT_EQ(requests[0].Header("Cookie"), cookies_);
  for (std::size_t i = 1; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].HeaderCount("Cookie"), 0u) << "request " << i << " " << requests[i].target;
  }
  EXPECT_TRUE(session_.cookies.empty());
  EXPECT_EQ(Window().StatusPart(0), kPrefix + Text(kRunDone));
}

// The like of b5 sends the id that holds when b5 begins: b4's from the topic page, else none.
struct LikeCase {
  const char* name;
  Boxes ticked;
  std::string like_body;
};

class LikeTest : public TaskRunTest, public ::testing::WithParamInterface<LikeCase> {};

TEST_P(LikeTest, LikeSendsTheIdLeftByTheTaskBefore) {
  LogIn();
  TickOnly(GetParam().ticked);
  Click(Ctl::任务完成);

  std::vector<std::string> likes;
  for (const auto& r : HttpRequests()) {
    if (r.method == "POST" && r.target == "/zone/feed-click") likes.push_back(r.body);
  }
  EXPECT_EQ(likes, std::vector<std::string>{GetParam().like_body});
  ExpectRequests([&] {
    auto rows = RequestsOf(GetParam().ticked);
    for (auto& row : rows) {
      if (row.target == "/zone/feed-click") row.body = GetParam().like_body;
    }
    return rows;
  }());
}

INSTANTIATE_TEST_SUITE_P(
    Tasks, LikeTest,
    ::testing::Values(LikeCase{"AfterB4", {"任务b4", "任务b5"}, "_AJAX_=1&feed_id=2002&op=add"},
                      LikeCase{"WithoutB4", {"任务b5"}, "_AJAX_=1&feed_id=&op=add"}),
    [](const ::testing::TestParamInfo<LikeCase>& c) { return std::string(c.param.name); });

TEST_F(TaskRunTest, NotesLinkShowsTheThreeLinesTitledTaskNotes) {
  Click(Ctl::超级链接框4);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].first,
            "1.新人任务,每个账号仅能完成一次,且部分任务需要手动完成\r\n"
            "2.日常任务,回复动态,动态点赞,关注用户如果需要验证码,请手动输入,然后再用助手操作\r\n"
            "3.特殊任务,每天可以完成一次,默认可以领取全部奖励！");
  EXPECT_EQ(messages_[0].second, "任务说明");
  EXPECT_TRUE(HttpRequests().empty());
}

// "@" in a page stands for a comment input (the marker with its opening "<"), "#" for the same in
// upper case.
std::string ZonePage(std::string_view pattern) {
  static constexpr std::string_view kInput =
      "<input type=\"text\" maxlength=\"300\" placeholder=\"\" class=\"emoji_input_cmt\">";
  static constexpr std::string_view kUpperInput =
      "<INPUT TYPE=\"TEXT\" MAXLENGTH=\"300\" PLACEHOLDER=\"\" CLASS=\"EMOJI_INPUT_CMT\">";
  std::string page;
  for (char c : pattern) {
    if (c == '@') {
      page += kInput;
    } else if (c == '#') {
      page += kUpperInput;
    } else {
      page += c;
    }
  }
  return page;
}

TEST(ExtractItemId, TakesTheIdBetweenTheLastTwoCommentInputs) {
  const struct {
    const char* what;
    const char* page;
    const char* id;
  } cases[] = {
      {"no comment input", "<li><a data-pid=\"1\">x</a></li>", ""},
      {"one comment input", "<li>@<a data-pid=\"1\">x</a></li>", ""},
      {"two: the block between them", "<li>@<a data-pid=\"1\">x</a></li><li>@<a data-pid=\"2\">x</a></li>",
       "1"},
      {"three: the id after the second", "@<a data-pid=\"1\">@<a data-pid=\"2\">@<a data-pid=\"3\">", "2"},
      {"four: the id after the third",
       "@<a data-pid=\"1\">@<a data-pid=\"2\">@<a data-pid=\"3\">@<a data-pid=\"4\">", "3"},
      {"three, no id between the last two", "@<a data-pid=\"1\">@<p>x</p>@<a data-pid=\"3\">", ""},
      {"three, the id unclosed before the third", "@<a data-pid=\"1\">@<a data-pid=\"2@<a data-pid=\"3\">",
       ""},
      {"two id markers in the block", "@<a data-pid=\"1\">@<a data-pid=\"5\" data-pid=\"6\">@", "5"},
      {"inputs in upper case are no markers", "#<a data-pid=\"1\">#<a data-pid=\"2\">#<a data-pid=\"3\">",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ExtractItemId(ZonePage(c.page)), c.id);
  }
}

}  // namespace
}  // namespace qinglan
