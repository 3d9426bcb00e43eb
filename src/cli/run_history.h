// The unattended run's record in the history: the run service writes a row per account run and a row
// per task step; --tasks saved takes the boxes of the account's latest one-click run in the window.
#pragma once

#include "cli/daily_run.h"
#include "runs/run_service.h"

namespace qinglan::cli {

// Has every account's run taken by service (its history, its locks) and points the environment's
// saved boxes at its history. The service must outlive the run.
void RecordInto(RunService& service, DailyRunEnvironment& env);

}  // namespace qinglan::cli
