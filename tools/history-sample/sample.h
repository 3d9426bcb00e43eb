// Made-up history for the history dialog's pictures and for the history benchmark: for each
// account one run a day over the days before today (now and then a day without one), claiming
// up to its number of tasks, its points climbing to the points given by yesterday's end. The same
// rows every time for the same arguments. The rows are marked as runs of qinglan-cli, with replies
// in the practice site's words.
#pragma once

#include <QDate>
#include <QString>
#include <vector>

#include "history/history.h"

namespace qinglan::sample {

inline constexpr int kMostTasks = 8;

struct SampleAccount {
  QString name;
  qint64 points = 0;       // by the end of the day before today
  int tasks = kMostTasks;  // 1 to kMostTasks
};

// Writes days days of runs before today for each account, an account's runs in one transaction.
// False, with *error set, when a write failed.
bool WriteSample(HistoryDb& history, const std::vector<SampleAccount>& accounts, int days, const QDate& today,
                 QString* error);

}  // namespace qinglan::sample
