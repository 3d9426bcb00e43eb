// How a run ended, in the command line's words (English, or Chinese through its translations): the
// same words in every line, table, notice and export that shows a run.
#pragma once

#include <QString>

#include "runs/outcome.h"

namespace qinglan::cli {

// The outcome as plain output shows it: "done", "needs you", "interrupted".
QString OutcomeWords(Outcome outcome);

// Why a run ended so: "the site refused the password (密码错误)"; detail is what goes with the reason
// (the site's text, a signal's name), shown as it is. An older row without a reason has only its
// detail; empty when there is nothing to say.
QString ReasonWords(RunReason reason, const QString& detail);

// "needs you: the site asks for a captcha", "done": the outcome and, when there is one, why.
QString EndWords(Outcome outcome, RunReason reason, const QString& detail);

}  // namespace qinglan::cli
