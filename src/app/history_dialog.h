// "今日 / 历史": today's state of each account, the points of each over the last 30 or 90 days, and
// the last run's steps with the replies the status line showed, all read from the history file.
// Not modal: the main window stays usable while it is open. The file is read on a worker thread
// with a connection of its own, only the rows shown; until they are there the dialog shows what it
// had.
#pragma once

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "history/history.h"
#include "history/history_view.h"

class QChartView;
class QDateTimeAxis;
class QGroupBox;
class QValueAxis;
class QLabel;
class QListWidget;
class QRadioButton;
class QTableWidget;
class QWidget;

namespace qinglan {

class HistoryDialog : public QDialog {
 public:
  explicit HistoryDialog(QWidget* parent);

  // Reads the history file afresh on a worker thread and shows what it holds when it is read.
  // saved_accounts are the accounts the window lists: each has a row today, run or not, in their
  // order; the other accounts that ran today follow.
  void Reload(const QStringList& saved_accounts);
  // A read is under way; what is shown is an earlier one's.
  [[nodiscard]] bool Reading() const { return reads_under_way_ > 0; }

  // Beyond this many accounts the chart draws the ones picked in a list beside it.
  static constexpr int kMostLines = HistoryViewReader::kMostLines;

  // The days the chart spans: 30 or 90.
  void SetChartDays(int days);
  [[nodiscard]] int ChartDays() const { return chart_days_; }

  // What a test reads.
  [[nodiscard]] QString Notice() const;  // the empty-history hint or what opening the file said
  [[nodiscard]] QTableWidget* TodayTable() const { return today_; }
  [[nodiscard]] QChartView* Chart() const { return chart_; }
  [[nodiscard]] QTableWidget* StepsTable() const { return steps_; }
  [[nodiscard]] QString LastRunTitle() const;
  // The accounts to pick from, in the list's order; hidden with kMostLines accounts or fewer.
  [[nodiscard]] QListWidget* Picks() const { return picks_; }
  // What hovering the point of account at (day, points) shows.
  [[nodiscard]] static QString PointTip(const QString& account, const QDate& day, qint64 points);

  // The day counted as today; a test may fix it.
  std::function<QDate()> today = [] { return QDate::currentDate(); };

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  QGroupBox* MakeTodayBox();
  QGroupBox* MakeChartBox();
  QGroupBox* MakeRunBox();
  void StartRead();
  void Show(int number, const HistoryView& read);
  void ShowEmpty(const QString& why);
  void FillPicks();
  void DrawChart(const std::vector<AccountPoints>& drawn);

  QStringList saved_;
  int started_reads_ = 0;
  int shown_read_ = 0;
  int reads_under_way_ = 0;            // an older one may still have something to say
  std::vector<QString> accounts_;      // the chart's accounts as last read, in the pick list's order
  std::optional<QStringList> picked_;  // the accounts the user picked to draw, once he picked
  QString said_;                       // what opening the file said since the dialog was shown
  int chart_days_ = 30;
  QLabel* notice_;
  QWidget* content_;
  QTableWidget* today_;
  QChartView* chart_;
  QDateTimeAxis* days_axis_;
  QValueAxis* points_axis_;
  QListWidget* picks_;
  QRadioButton* days30_;
  QRadioButton* days90_;
  QLabel* last_run_;
  QTableWidget* steps_;
};

}  // namespace qinglan
