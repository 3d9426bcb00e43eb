// The unattended run's record in the history: a row per account run, a row per task step, and the
// boxes of the account's latest one-click run in the window for --tasks saved.
#pragma once

#include "cli/daily_run.h"
#include "history/history.h"

namespace qinglan::cli {

// Points the environment's saved boxes at the history and has every account's run and step written
// there. The history must outlive the run.
void RecordInto(HistoryDb& history, DailyRunEnvironment& env);

}  // namespace qinglan::cli
