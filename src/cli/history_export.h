// The history's runs as JSON and as CSV, a run at a time, for `qinglan-cli history --json|--csv`.
#pragma once

#include <string>
#include <vector>

#include "history/history.h"

namespace qinglan::cli {

// One run as a JSON object, indented as an element of the top array.
void JsonRun(const RunRecord& run, const std::vector<StepRecord>& steps, std::string* out);

// The CSV header line, CR LF ended.
inline constexpr char kCsvHeader[] =
    "account,front_end,start,end,outcome,detail,points_before,points_after,sign_in_reply,signed_in,"
    "step_time,task,reply,claimed\r\n";

// A row per step, the run's columns repeated; a run without steps has one row with the step's
// columns empty.
void CsvRun(const RunRecord& run, const std::vector<StepRecord>& steps, std::string* out);

}  // namespace qinglan::cli
