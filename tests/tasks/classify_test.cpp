// What the site's replies say, read once, as tables: the sign-in's and a task step's.
#include <gtest/gtest.h>

#include "tasks/points.h"
#include "tasks/runner.h"

namespace qinglan {
namespace {

// A reply as the site writes it: msg, and result or template.
std::string Reply(std::string_view msg, std::string_view result = {}) {
  return "{\"msg\":\"" + std::string(msg) + "\",\"result\":\"" + std::string(result) + "\"}";
}

TEST(Classify, SignInReplies) {
  const struct {
    std::string body;
    SignInKind kind;
  } cases[] = {
      {Reply("签到成功", "获得 1 积分"), SignInKind::kSignedIn},
      {Reply("今天已经签到过了"), SignInKind::kAlreadySignedIn},
      {Reply("请先登录"), SignInKind::kNotLoggedIn},
      // Escaped as the site may write it: 请先登录.
      {Reply("\\u8bf7\\u5148\\u767b\\u5f55"), SignInKind::kNotLoggedIn},
      {Reply("活动已结束"), SignInKind::kOtherReply},
      {"<html>not a reply</html>", SignInKind::kOtherReply},
      // The words in the result field are not the message.
      {Reply("", "签到成功"), SignInKind::kOtherReply},
      {"", SignInKind::kNoReply},
      // Read as whole messages: blanks and one closing mark aside, nothing more.
      {Reply(" 签到成功！"), SignInKind::kSignedIn},
      {Reply("已经签到"), SignInKind::kAlreadySignedIn},
      {Reply("签到成功率太低，本次签到无效"), SignInKind::kOtherReply},
      {Reply("签到失败：您已经签到成功过的账号被封禁"), SignInKind::kOtherReply},
      // "Come back later" is a refusal, whatever else it says.
      {Reply("系统繁忙"), SignInKind::kBusy},
      {Reply("系统繁忙，请稍后再试"), SignInKind::kBusy},
      {Reply("操作太频繁，签到成功后请勿重复"), SignInKind::kBusy},
      {Reply("请求过于频繁"), SignInKind::kBusy},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassifySignIn(c.body, ReadShownReply(c.body)), c.kind) << c.body;
  }
}

TEST(Classify, TaskStepReplies) {
  const struct {
    std::string body;
    StepKind kind;
  } cases[] = {
      {Reply("领取成功", "获得 5 积分"), StepKind::kClaimed},
      {Reply("已经领取过了"), StepKind::kAlreadyClaimed},
      {Reply("接受任务成功"), StepKind::kAccepted},
      {Reply("请先登录"), StepKind::kNotLoggedIn},
      {Reply("任务不存在"), StepKind::kOtherReply},
      {"<html>a page</html>", StepKind::kOtherReply},
      {"", StepKind::kNoReply},
      {Reply("系统繁忙，领取成功的奖励稍后发放"), StepKind::kBusy},
      {Reply("操作太频繁"), StepKind::kBusy},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassifyStep(c.body, ReadShownReply(c.body)), c.kind) << c.body;
  }
}

TEST(Classify, PointsCellsAreNumbersOrUnknown) {
  const struct {
    std::string cell;
    std::optional<long long> points;
  } cases[] = {
      {"107", 107},
      {" 42 ", 42},
      {"0", 0},
      {"", std::nullopt},
      {"请先登录", std::nullopt},
      {"12a", std::nullopt},
      {"-5", std::nullopt},
      {"1234567890123456789", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(PointsNumber(c.cell), c.points) << c.cell;
}

}  // namespace
}  // namespace qinglan
