// What the history dialog shows, read from the history file without a window: today's row of each
// account, the chart's accounts in the pick list's order and the points of the ones drawn, and the
// last run with its steps. Only the rows shown are read. A reader opens a connection of its own for
// each read, so it may be used on any thread, one read at a time.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "history/history.h"

namespace qinglan {

// What one read of the file gave.
struct HistoryView {
  bool has_file = false;                  // with no file there is no history yet; none is made by looking
  std::optional<HistoryOpening> opening;  // what opening said; nothing when it said nothing
  bool opened = false;
  std::optional<RunRecord> last_run;  // without one, nothing below is read
  std::vector<StepRecord> steps;      // the last run's
  std::vector<AccountDay> today;      // the saved accounts in their order, then the others that ran
  std::vector<QString> accounts;      // the chart's, in the pick list's order
  std::vector<AccountPoints> lines;   // of the accounts drawn, in the same order
};

// What a read is asked for.
struct HistoryViewAsk {
  QStringList saved;                  // the accounts the window lists, in its order
  std::optional<QStringList> picked;  // the accounts picked to draw, once the user picked
  QDate day;                          // the day counted as today
  int days = 30;                      // the days the chart spans
};

class HistoryViewReader {
 public:
  explicit HistoryViewReader(QString path) : path_(std::move(path)) {}

  // Beyond this many accounts the chart draws the ones picked.
  static constexpr int kMostLines = 8;

  // Reads the file as it stands. A file of this version is only looked at; one that is not (an older
  // layout, a damaged or foreign file) is opened to be put right, and the view says what was done.
  [[nodiscard]] HistoryView Read(const HistoryViewAsk& ask) const;

 private:
  QString path_;
};

// The chart's accounts in the pick list's order: the saved accounts first, in the window's order,
// then the others by name with numbers as numbers ("acct2" before "acct10").
std::vector<QString> ChartOrder(std::vector<QString> accounts, const QStringList& saved);

// Whether the chart draws accounts[at]: every account up to kMostLines; beyond, the ones picked,
// and until the user picks, the first kMostLines.
bool Drawn(const std::vector<QString>& accounts, std::size_t at, const std::optional<QStringList>& picked);

}  // namespace qinglan
