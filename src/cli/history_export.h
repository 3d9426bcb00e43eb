// The history's runs as JSON and as CSV, a run at a time, for `qinglan-cli history --json|--csv`.
#pragma once

#include <vector>

#include "history/history.h"
#include "text/documents.h"

namespace qinglan::cli {

// One run as a JSON object, with its steps, as a member of the array the writer is in.
void JsonRun(const RunRecord& run, const std::vector<StepRecord>& steps, JsonWriter& json);

// The CSV header row.
void CsvHeader(CsvWriter& csv);

// A row per step, the run's columns repeated; a run without steps has one row with the step's
// columns empty.
void CsvRun(const RunRecord& run, const std::vector<StepRecord>& steps, CsvWriter& csv);

}  // namespace qinglan::cli
