#include "cli/run_history.h"

#include <memory>

namespace qinglan::cli {

namespace {

QString ToQString(const Text& text) {
  return QString::fromStdString(Utf8(text));
}

Outcome HistoryOutcome(AccountRun::Outcome outcome) {
  switch (outcome) {
    case AccountRun::Outcome::kDone:
      return Outcome::kDone;
    case AccountRun::Outcome::kFailed:
      return Outcome::kFailed;
    case AccountRun::Outcome::kNeedsYou:
      return Outcome::kNeedsYou;
    case AccountRun::Outcome::kSkipped:
      return Outcome::kSkipped;
  }
  return Outcome::kFailed;
}

}  // namespace

void RecordInto(HistoryDb& history, DailyRunEnvironment& env) {
  auto run = std::make_shared<qint64>(0);
  env.saved_boxes = [&history](const Text& account) -> std::optional<std::vector<Ctl>> {
    const std::optional<QStringList> boxes = history.TaskBoxes(ToQString(account));
    if (!boxes) return std::nullopt;
    if (boxes->isEmpty()) return std::vector<Ctl>{};
    const std::optional<TaskChoice> choice = ParseTaskChoice(boxes->join(u',').toStdString(), nullptr);
    if (!choice) return std::nullopt;
    return choice->boxes;
  };
  env.on_account = [&history, run](const AccountRun& account_run, bool ended) {
    if (!ended || *run == 0) *run = history.BeginRun(ToQString(account_run.account), FrontEnd::kCli);
    if (!ended) return;
    RunEnd end;
    end.outcome = HistoryOutcome(account_run.outcome);
    end.detail = QString::fromStdString(account_run.detail);
    end.points_before = account_run.points_before;
    end.points_after = account_run.points_after;
    end.sign_in_reply = ToQString(account_run.sign_in_reply);
    history.EndRun(*run, end);
    *run = 0;
  };
  env.on_step = [&history, run](const StepReport& step) {
    const Text& shown = step.message.empty() ? step.result : step.message;
    history.AddStep(*run, ToQString(Text(step.task)), ToQString(shown));
  };
}

}  // namespace qinglan::cli
