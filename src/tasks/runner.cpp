#include "tasks/runner.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "tasks/points.h"

namespace qinglan {
namespace {

// The task centre's messages, first match wins: "not logged in" and "already" before the plain
// success words they contain.
constexpr std::array<std::pair<std::string_view, StepKind>, 4> kStepWords = {{
    {"请先登录", StepKind::kNotLoggedIn},
    {"已经领取", StepKind::kAlreadyClaimed},
    {"领取成功", StepKind::kClaimed},
    {"接受任务成功", StepKind::kAccepted},
}};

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

using Catalogues = std::span<const TaskCatalogue* const>;

// The steps and pauses of the ticked boxes from the entry `from` of catalogues[0] on.
TaskPlan StepsAhead(const TaskRunHooks& hooks, Catalogues catalogues, std::size_t from) {
  TaskPlan ahead;
  for (const TaskCatalogue* catalogue : catalogues) {
    for (std::size_t i = from; i < catalogue->entries.size(); ++i) {
      const TaskEntry& entry = catalogue->entries[i];
      if (!hooks.IsTicked(entry.box)) continue;
      ahead.steps += static_cast<int>(entry.steps.size());
      for (const TaskStep& step : entry.steps) ahead.pause_seconds += std::max(step.pause_seconds, 0);
    }
    from = 0;
  }
  return ahead;
}

// Sends one step; a shown reply is read for the status line, a parsed one gives the item id.
StepKind SendTaskStep(Session& session, const Services& services, const TaskStep& step, Text& item_id,
                      ShownReply& shown) {
  Text body = step.body;
  if (step.with_item_id) body += item_id + step.body_after_id;
  const Method method = step.method == StepMethod::Post ? Method::kPost : Method::kGet;
  const Text reply =
      services.web.FetchText(AddressOf(services.settings, step), session.cookies, method, body);
  switch (step.reply) {
    case StepReply::Shown:
      shown = ReadShownReply(reply);
      return ClassifyStep(reply, shown);
    case StepReply::Dropped:
      break;
    case StepReply::Parsed:
      item_id = ExtractItemId(reply);
      break;
  }
  return reply.empty() ? StepKind::kNoReply : StepKind::kOtherReply;
}

const std::array<const TaskCatalogue*, 3>& AllCatalogues() {
  static const std::array<const TaskCatalogue*, 3> catalogues = {&NewMemberCatalogue(), &DailyCatalogue(),
                                                                 &SpecialCatalogue()};
  return catalogues;
}

// One catalogue; each box is read when its entry is reached. False when the hooks stopped it.
bool RunCatalogue(Catalogues catalogues, TaskRunHooks& hooks, Session& session, const Services& services,
                  int& done) {
  const TaskCatalogue& catalogue = *catalogues.front();
  Text item_id;  // lives for this one walk of the catalogue
  for (std::size_t i = 0; i < catalogue.entries.size(); ++i) {
    const TaskEntry& entry = catalogue.entries[i];
    if (!hooks.IsTicked(entry.box)) continue;
    const int task_steps = static_cast<int>(entry.steps.size());
    for (int k = 0; k < task_steps; ++k) {
      if (hooks.Stop()) return false;
      const TaskStep& step = entry.steps[static_cast<std::size_t>(k)];
      ShownReply shown;
      const StepKind kind = SendTaskStep(session, services, step, item_id, shown);
      ++done;
      // This box's steps still ahead, then every later ticked box as it stands now.
      TaskPlan ahead = StepsAhead(hooks, catalogues, i + 1);
      for (int j = k; j < task_steps; ++j) {
        ahead.steps += j > k ? 1 : 0;
        ahead.pause_seconds += std::max(entry.steps[static_cast<std::size_t>(j)].pause_seconds, 0);
      }
      hooks.StepDone({entry.caption, k + 1, task_steps, done, done + ahead.steps, std::move(shown.message),
                      std::move(shown.result), ahead.pause_seconds, kind},
                     step.reply == StepReply::Shown);
      if (hooks.Stop()) return false;
      if (step.pause_seconds > 0) services.pauses.Delay(step.pause_seconds, DelayUnit::kSeconds);
    }
    if (hooks.Stop()) return false;
    hooks.TaskEnded(entry);
  }
  hooks.CatalogueEnded(catalogue);
  return true;
}

}  // namespace

StepKind ClassifyStep(std::string_view body, const ShownReply& shown) {
  if (body.empty()) return StepKind::kNoReply;
  if (FindText(shown.message, "请先登录") == -1 && SaysBusy(shown.message)) return StepKind::kBusy;
  for (const auto& [words, kind] : kStepWords) {
    if (FindText(shown.message, words) != -1) return kind;
  }
  return StepKind::kOtherReply;
}

TaskPlan PlanTasks(const TaskRunHooks& hooks) {
  return StepsAhead(hooks, AllCatalogues(), 0);
}

bool RunTasks(TaskRunHooks& hooks, Session& session, const Services& services) {
  const Catalogues catalogues = AllCatalogues();
  const TaskPlan plan = PlanTasks(hooks);
  hooks.RunStarted(plan.steps, plan.pause_seconds);
  int done = 0;
  for (std::size_t i = 0; i < catalogues.size(); ++i) {
    if (!RunCatalogue(catalogues.subspan(i), hooks, session, services, done)) return false;
  }
  return true;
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
