#include "tasks/runner.h"

#include "tasks/reply.h"

namespace qinglan {
namespace {

const Text& HostOf(const Settings& settings, StepHost host) {
  switch (host) {
    case StepHost::Mall:
      return settings.mall_host;
    case StepHost::Portal:
      return settings.portal_host;
    case StepHost::Community:
      break;
  }
  return settings.community_host;
}

Text AddressOf(const Settings& settings, const TaskStep& step) {
  Text address = HostOf(settings, step.host) + step.path;
  if (step.member == StepMember::First) address += settings.visited_member_ids[0];
  if (step.member == StepMember::Second) address += settings.visited_member_ids[1];
  return address;
}

// Each box is read when its entry is reached, so a box changed during an earlier pause counts.
void RunCatalogue(const TaskCatalogue& catalogue, Controls& controls, Session& session,
                  const Services& services) {
  Text item_id;  // lives for this one walk of the catalogue
  for (const TaskEntry& entry : catalogue.entries) {
    if (!controls.IsTicked(entry.box)) continue;
    for (const TaskStep& step : entry.steps) RunTaskStep(controls, session, services, step, item_id);
    SetStatus(controls, entry.final_message);
  }
  SetStatus(controls, catalogue.closing_message);
}

}  // namespace

Text RunTaskStep(Controls& controls, Session& session, const Services& services, const TaskStep& step,
                 Text& item_id) {
  Text body = step.body;
  if (step.with_item_id) body += item_id + step.body_after_id;
  const Method method = step.method == StepMethod::Post ? Method::kPost : Method::kGet;
  Text reply = services.web.FetchText(AddressOf(services.settings, step), session.cookies, method, body);
  Text parsed;
  switch (step.reply) {
    case StepReply::Shown:
      ShowReply(controls, reply);
      break;
    case StepReply::Dropped:
      break;
    case StepReply::Parsed:
      item_id = ExtractItemId(reply);
      parsed = std::move(reply);
      break;
  }
  if (step.pause_seconds > 0) services.pauses.Delay(step.pause_seconds, DelayUnit::kSeconds);
  return parsed;
}

void RunNewMemberTasks(Controls& controls, Session& session, const Services& services) {
  RunCatalogue(NewMemberCatalogue(), controls, session, services);
}

void RunDailyTasks(Controls& controls, Session& session, const Services& services) {
  RunCatalogue(DailyCatalogue(), controls, session, services);
}

void RunSpecialTasks(Controls& controls, Session& session, const Services& services) {
  RunCatalogue(SpecialCatalogue(), controls, session, services);
}

void RunAllTasks(Controls& controls, Session& session, const Services& services) {
  controls.SetEnabled(Ctl::任务完成, false);
  RunNewMemberTasks(controls, session, services);
  RunDailyTasks(controls, session, services);
  RunSpecialTasks(controls, session, services);
  controls.SetEnabled(Ctl::任务完成, true);
  SetStatus(controls, "积分任务已经完成！");
}

void ShowTaskNotes(Controls& controls) {
  controls.ShowMessage(
      "1.新人任务,每个账号仅能完成一次,且部分任务需要手动完成\r\n"
      "2.日常任务,回复动态,动态点赞,关注用户如果需要验证码,请手动输入,然后再用助手操作\r\n"
      "3.特殊任务,每天可以完成一次,默认可以领取全部奖励！",
      "任务说明");
}

Text ExtractItemId(std::string_view page) {
  static constexpr std::string_view kCommentInput =
      "input type=\"text\" maxlength=\"300\" placeholder=\"\" class=\"emoji_input_cmt\">";
  const Pos last = FindTextReverse(page, kCommentInput);
  const Pos second_last = FindTextReverse(page, kCommentInput, last - 2);
  const Text block = TextBetween(page, kCommentInput, kCommentInput, second_last - 2);
  return TextBetween(block, "data-pid=\"", "\"");
}

}  // namespace qinglan
