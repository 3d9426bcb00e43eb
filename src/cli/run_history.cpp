#include "cli/run_history.h"

namespace qinglan::cli {

void RecordInto(RunService& service, DailyRunEnvironment& env) {
  env.service = &service;
  env.saved_boxes = [&service](const Text& account) -> std::optional<std::vector<TaskBox>> {
    HistoryDb* history = service.History();
    if (history == nullptr) return std::nullopt;
    const std::optional<QStringList> boxes = history->TaskBoxes(QString::fromStdString(Utf8(account)));
    if (!boxes) return std::nullopt;
    if (boxes->isEmpty()) return std::vector<TaskBox>{};
    const std::optional<TaskChoice> choice = ParseTaskChoice(boxes->join(u',').toStdString(), nullptr);
    if (!choice) return std::nullopt;
    return choice->boxes;
  };
}

}  // namespace qinglan::cli
