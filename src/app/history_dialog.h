// "今日 / 历史": today's state of each account, the points of each over the last 30 or 90 days, and
// the last run's steps with the replies the status line showed, all read from the history file.
// Not modal: the main window stays usable while it is open.
#pragma once

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <functional>

class QChartView;
class QLabel;
class QRadioButton;
class QTableWidget;
class QWidget;

namespace qinglan {

class HistoryDialog : public QDialog {
 public:
  explicit HistoryDialog(QWidget* parent);

  // Opens the history file afresh (on this thread, only to read it) and shows what it holds.
  // saved_accounts are the accounts the window lists: each has a row today, run or not, in their
  // order; the other accounts that ran today follow.
  void Reload(const QStringList& saved_accounts);

  // The days the chart spans: 30 or 90.
  void SetChartDays(int days);
  [[nodiscard]] int ChartDays() const { return chart_days_; }

  // What a test reads.
  [[nodiscard]] QString Notice() const;  // the empty-history hint or what opening the file said
  [[nodiscard]] QTableWidget* TodayTable() const { return today_; }
  [[nodiscard]] QChartView* Chart() const { return chart_; }
  [[nodiscard]] QTableWidget* StepsTable() const { return steps_; }
  [[nodiscard]] QString LastRunTitle() const;

  // The day counted as today; a test may fix it.
  std::function<QDate()> today = [] { return QDate::currentDate(); };

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void ShowEmpty(const QString& why);
  void Fill();

  QStringList saved_;
  QString said_;  // what opening the file said since the dialog was shown
  int chart_days_ = 30;
  QLabel* notice_;
  QWidget* content_;
  QTableWidget* today_;
  QChartView* chart_;
  QRadioButton* days30_;
  QRadioButton* days90_;
  QLabel* last_run_;
  QTableWidget* steps_;
};

}  // namespace qinglan
