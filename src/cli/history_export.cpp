#include "cli/history_export.h"

#include <optional>
#include <string>

namespace qinglan::cli {

namespace {

std::string IsoTime(const QDateTime& time) {
  return time.toString(Qt::ISODateWithMs).toStdString();
}

}  // namespace

void JsonRun(const RunRecord& run, const std::vector<StepRecord>& steps, JsonWriter& json) {
  json.BeginObject();
  json.Key("account");
  json.String(run.account.toStdString());
  json.Key("front_end");
  json.String(FrontEndName(run.front_end).toStdString());
  json.Key("start");
  json.String(IsoTime(run.start));
  json.Key("end");
  if (run.end.isValid()) {
    json.String(IsoTime(run.end));
  } else {
    json.Null();
  }
  json.Key("outcome");
  json.String(OutcomeName(run.outcome).toStdString());
  json.Key("reason");
  json.String(ReasonName(run.reason).toStdString());
  json.Key("detail");
  json.String(run.detail.toStdString());
  json.Key("points_before");
  json.Number(run.points_before);
  json.Key("points_after");
  json.Number(run.points_after);
  json.Key("sign_in_reply");
  json.String(run.sign_in_reply.toStdString());
  json.Key("signed_in");
  json.Bool(run.signed_in);
  json.Key("steps");
  json.BeginArray();
  for (const StepRecord& step : steps) {
    json.BeginObject(JsonWriter::Layout::kInline);
    json.Key("task");
    json.String(step.task.toStdString());
    json.Key("reply");
    json.String(step.reply.toStdString());
    json.Key("time");
    json.String(IsoTime(step.time));
    json.Key("claimed");
    json.Bool(step.claimed);
    json.End();
  }
  json.End();
  json.End();
}

void CsvHeader(CsvWriter& csv) {
  for (const char* name :
       {"account", "front_end", "start", "end", "outcome", "detail", "points_before", "points_after",
        "sign_in_reply", "signed_in", "step_time", "task", "reply", "claimed"})
    csv.Field(name);
  csv.EndRow();
}

void CsvRun(const RunRecord& run, const std::vector<StepRecord>& steps, CsvWriter& csv) {
  const auto number = [](const std::optional<qint64>& value) {
    return value ? std::to_string(*value) : std::string();
  };
  const std::string run_fields[] = {run.account.toStdString(),
                                    FrontEndName(run.front_end).toStdString(),
                                    IsoTime(run.start),
                                    run.end.isValid() ? IsoTime(run.end) : std::string(),
                                    OutcomeName(run.outcome).toStdString(),
                                    run.detail.toStdString(),
                                    number(run.points_before),
                                    number(run.points_after),
                                    run.sign_in_reply.toStdString(),
                                    run.signed_in ? "1" : "0"};
  const auto row = [&](const StepRecord* step) {
    for (const std::string& field : run_fields) csv.Field(field);
    if (step != nullptr) {
      csv.Field(IsoTime(step->time));
      csv.Field(step->task.toStdString());
      csv.Field(step->reply.toStdString());
      csv.Field(step->claimed ? "1" : "0");
    } else {
      for (int i = 0; i < 4; ++i) csv.Field({});
    }
    csv.EndRow();
  };
  if (steps.empty()) row(nullptr);
  for (const StepRecord& step : steps) row(&step);
}

}  // namespace qinglan::cli
