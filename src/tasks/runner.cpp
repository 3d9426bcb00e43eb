#include "tasks/runner.h"

#include <algorithm>
#include <span>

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

struct Ahead {
  int steps = 0;
  int pause_seconds = 0;
};

// The steps and pauses of the ticked boxes from the entry `from` of catalogues[first] on.
Ahead StepsAhead(const Controls& controls, std::span<const TaskCatalogue* const> catalogues,
                 std::size_t from) {
  Ahead ahead;
  for (const TaskCatalogue* catalogue : catalogues) {
    for (std::size_t i = from; i < catalogue->entries.size(); ++i) {
      const TaskEntry& entry = catalogue->entries[i];
      if (!controls.IsTicked(entry.box)) continue;
      ahead.steps += static_cast<int>(entry.steps.size());
      for (const TaskStep& step : entry.steps) ahead.pause_seconds += std::max(step.pause_seconds, 0);
    }
    from = 0;
  }
  return ahead;
}

// A run's count of steps, told to the observer.
struct Progress {
  RunObserver* observer = nullptr;
  std::span<const TaskCatalogue* const> catalogues;  // this catalogue and those after it
  int done = 0;
};

// Sends one step and shows its reply; the pause is the caller's.
ShownReply SendTaskStep(Controls& controls, Session& session, const Services& services, const TaskStep& step,
                        Text& item_id, Text& parsed) {
  Text body = step.body;
  if (step.with_item_id) body += item_id + step.body_after_id;
  const Method method = step.method == StepMethod::Post ? Method::kPost : Method::kGet;
  Text reply = services.web.FetchText(AddressOf(services.settings, step), session.cookies, method, body);
  switch (step.reply) {
    case StepReply::Shown:
      return ShowReply(controls, reply);
    case StepReply::Dropped:
      break;
    case StepReply::Parsed:
      item_id = ExtractItemId(reply);
      parsed = std::move(reply);
      break;
  }
  return {};
}

void Pause(const Services& services, const TaskStep& step) {
  if (step.pause_seconds > 0) services.pauses.Delay(step.pause_seconds, DelayUnit::kSeconds);
}

// Each box is read when its entry is reached, so a box changed during an earlier pause counts.
void RunCatalogue(const TaskCatalogue& catalogue, Controls& controls, Session& session,
                  const Services& services, Progress* progress) {
  Text item_id;  // lives for this one walk of the catalogue
  for (std::size_t i = 0; i < catalogue.entries.size(); ++i) {
    const TaskEntry& entry = catalogue.entries[i];
    if (!controls.IsTicked(entry.box)) continue;
    const int task_steps = static_cast<int>(entry.steps.size());
    for (int k = 0; k < task_steps; ++k) {
      const TaskStep& step = entry.steps[static_cast<std::size_t>(k)];
      Text parsed;
      ShownReply shown = SendTaskStep(controls, session, services, step, item_id, parsed);
      if (progress != nullptr && progress->observer != nullptr) {
        ++progress->done;
        // This box's steps still ahead, then every later ticked box as it stands now.
        Ahead ahead = StepsAhead(controls, progress->catalogues, i + 1);
        for (int j = k; j < task_steps; ++j) {
          const TaskStep& later = entry.steps[static_cast<std::size_t>(j)];
          ahead.steps += j > k ? 1 : 0;
          ahead.pause_seconds += std::max(later.pause_seconds, 0);
        }
        progress->observer->StepDone({entry.caption, k + 1, task_steps, progress->done,
                                      progress->done + ahead.steps, std::move(shown.message),
                                      std::move(shown.result), ahead.pause_seconds});
      }
      Pause(services, step);
    }
    SetStatus(controls, entry.final_message);
  }
  SetStatus(controls, catalogue.closing_message);
}

void RunCatalogues(std::span<const TaskCatalogue* const> catalogues, Controls& controls, Session& session,
                   const Services& services) {
  Progress progress{services.observer, catalogues};
  for (std::size_t i = 0; i < catalogues.size(); ++i) {
    progress.catalogues = catalogues.subspan(i);
    RunCatalogue(*catalogues[i], controls, session, services, &progress);
  }
}

}  // namespace

Text RunTaskStep(Controls& controls, Session& session, const Services& services, const TaskStep& step,
                 Text& item_id) {
  Text parsed;
  SendTaskStep(controls, session, services, step, item_id, parsed);
  Pause(services, step);
  return parsed;
}

void RunNewMemberTasks(Controls& controls, Session& session, const Services& services) {
  RunCatalogue(NewMemberCatalogue(), controls, session, services, nullptr);
}

void RunDailyTasks(Controls& controls, Session& session, const Services& services) {
  RunCatalogue(DailyCatalogue(), controls, session, services, nullptr);
}

void RunSpecialTasks(Controls& controls, Session& session, const Services& services) {
  RunCatalogue(SpecialCatalogue(), controls, session, services, nullptr);
}

void RunAllTasks(Controls& controls, Session& session, const Services& services) {
  const TaskCatalogue* const catalogues[] = {&NewMemberCatalogue(), &DailyCatalogue(), &SpecialCatalogue()};
  controls.SetEnabled(Ctl::任务完成, false);
  if (services.observer != nullptr) {
    const Ahead plan = StepsAhead(controls, catalogues, 0);
    services.observer->RunStarted(plan.steps, plan.pause_seconds);
  }
  RunCatalogues(catalogues, controls, session, services);
  controls.SetEnabled(Ctl::任务完成, true);
  SetStatus(controls, "积分任务已经完成！");
  if (services.observer != nullptr) services.observer->RunEnded();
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
