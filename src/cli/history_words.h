// What the history layer reports, in the front ends' words: the member's language through the
// translations, the same for the command line and the window.
#pragma once

#include <QString>

#include "history/history.h"

namespace qinglan {

// What opening the history file had to say ("The history file ... was damaged: it was kept as ...");
// empty when it was quiet.
[[nodiscard]] QString HistoryOpeningWords(const HistoryOpening& opening);

// Why pruning stopped: "keep at least one day", or Qt's and SQLite's words.
[[nodiscard]] QString PruneFailureWords(const Pruned& pruned);

}  // namespace qinglan
