#include "app/history_dialog.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "app/appearance.h"
#include "history/history.h"

namespace qinglan {

namespace {

const QString kEmptyHint = QStringLiteral(
    u"还没有运行记录。登陆后在“4399积分功能”页点一次“一键完成”，或者在终端运行 qinglan-cli run，"
    u"这里就会有各账号今天的签到、任务和积分，积分的走势，以及上次运行的每一步回复。");

// How many of the latest runs are searched for the last one with task steps.
constexpr std::size_t kRunsLookedAt = 200;

enum TodayColumn { kAccount, kSignedIn, kTasks, kPoints, kGain, kNeedsYou, kTodayColumns };

QString OutcomeText(Outcome outcome) {
  switch (outcome) {
    case Outcome::kRunning:
      return QStringLiteral(u"未结束");
    case Outcome::kDone:
      return QStringLiteral(u"完成");
    case Outcome::kFailed:
      return QStringLiteral(u"失败");
    case Outcome::kNeedsYou:
      return QStringLiteral(u"需要你处理");
    case Outcome::kSkipped:
      return QStringLiteral(u"跳过");
    case Outcome::kInterrupted:
      return QStringLiteral(u"中断");
  }
  return {};
}

QString FrontEndText(FrontEnd front_end) {
  return front_end == FrontEnd::kWindow ? QStringLiteral(u"窗口") : QStringLiteral(u"qinglan-cli");
}

QTableWidget* MakeTable(const QStringList& headers, QWidget* parent) {
  auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
  table->setHorizontalHeaderLabels(headers);
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setWordWrap(false);
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
  // Every column as wide as its texts; the last takes the rest.
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table->horizontalHeader()->setSectionResizeMode(static_cast<int>(headers.size()) - 1, QHeaderView::Stretch);
  return table;
}

// The height that shows the header and rows rows without scrolling.
int RowsHigh(const QTableWidget* table, int rows) {
  return table->horizontalHeader()->sizeHint().height() +
         rows * table->verticalHeader()->defaultSectionSize() + 2 * table->frameWidth();
}

void SetCell(QTableWidget* table, int row, int column, const QString& text, const QString& tip = {}) {
  auto* item = new QTableWidgetItem(text);
  if (!tip.isEmpty()) item->setToolTip(tip);
  table->setItem(row, column, item);
}

QString Signed(qint64 value) {
  return value > 0 ? QStringLiteral(u"+%1").arg(value) : QString::number(value);
}

}  // namespace

HistoryDialog::HistoryDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral(u"今日 / 历史"));
  setWindowIcon(ProgramIcon());
  setModal(false);
  resize(760, 720);

  auto* layout = new QVBoxLayout(this);
  notice_ = new QLabel(this);
  notice_->setTextFormat(Qt::PlainText);
  notice_->setWordWrap(true);
  layout->addWidget(notice_);

  content_ = new QWidget(this);
  auto* content = new QVBoxLayout(content_);
  content->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content_, 1);

  auto* today_box = new QGroupBox(QStringLiteral(u"今日"), content_);
  auto* today_layout = new QVBoxLayout(today_box);
  today_ = MakeTable({QStringLiteral(u"账号"), QStringLiteral(u"签到"), QStringLiteral(u"今日任务"),
                      QStringLiteral(u"积分"), QStringLiteral(u"今日增加"), QStringLiteral(u"需要你")},
                     today_box);
  today_->setMinimumHeight(RowsHigh(today_, 4));
  today_->setMaximumHeight(RowsHigh(today_, 8));
  today_layout->addWidget(today_);
  content->addWidget(today_box);

  auto* chart_box = new QGroupBox(QStringLiteral(u"积分走势"), content_);
  auto* chart_layout = new QVBoxLayout(chart_box);
  auto* range = new QHBoxLayout();
  days30_ = new QRadioButton(QStringLiteral(u"最近30天"), chart_box);
  days90_ = new QRadioButton(QStringLiteral(u"最近90天"), chart_box);
  days30_->setChecked(true);
  range->addWidget(days30_);
  range->addWidget(days90_);
  range->addStretch(1);
  chart_layout->addLayout(range);
  chart_ = new QChartView(chart_box);
  chart_->setRenderHint(QPainter::Antialiasing);
  chart_->setMinimumHeight(240);
  chart_layout->addWidget(chart_, 1);
  content->addWidget(chart_box, 1);  // the chart takes what room there is
  connect(days30_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) SetChartDays(30);
  });
  connect(days90_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) SetChartDays(90);
  });

  auto* run_box = new QGroupBox(QStringLiteral(u"上次运行"), content_);
  auto* run_layout = new QVBoxLayout(run_box);
  last_run_ = new QLabel(run_box);
  last_run_->setTextFormat(Qt::PlainText);
  last_run_->setWordWrap(true);
  run_layout->addWidget(last_run_);
  steps_ = MakeTable({QStringLiteral(u"时间"), QStringLiteral(u"任务"), QStringLiteral(u"回复")}, run_box);
  steps_->setMinimumHeight(RowsHigh(steps_, 4));
  steps_->setMaximumHeight(RowsHigh(steps_, 9));
  run_layout->addWidget(steps_);
  content->addWidget(run_box);
}

void HistoryDialog::hideEvent(QHideEvent* event) {
  said_.clear();
  QDialog::hideEvent(event);
}

QString HistoryDialog::Notice() const {
  return notice_->isHidden() ? QString() : notice_->text();
}

QString HistoryDialog::LastRunTitle() const {
  return last_run_->text();
}

void HistoryDialog::Reload(const QStringList& saved_accounts) {
  saved_ = saved_accounts;
  Fill();
}

void HistoryDialog::SetChartDays(int days) {
  if (days == chart_days_) return;
  chart_days_ = days;
  const QSignalBlocker block30(days30_);
  const QSignalBlocker block90(days90_);
  days30_->setChecked(days == 30);
  days90_->setChecked(days == 90);
  Fill();
}

void HistoryDialog::ShowEmpty(const QString& why) {
  notice_->setText(why.isEmpty() ? kEmptyHint : why + QStringLiteral(u"\n\n") + kEmptyHint);
  notice_->show();
  content_->hide();
}

void HistoryDialog::Fill() {
  // Only looking must not make a file: with none there is no history yet.
  const QString path = HistoryFilePath();
  if (!QFileInfo::exists(path)) return ShowEmpty({});
  QString message;
  const std::optional<HistoryDb> db = HistoryDb::Open(path, &message);
  // Said once (a damaged file set aside): it stays while the dialog is open.
  if (!message.isEmpty()) said_ = message;
  if (!db) return ShowEmpty(said_);
  const std::vector<RunRecord> runs = db->Runs(std::nullopt, QDateTime());
  if (runs.empty()) return ShowEmpty(said_);
  notice_->setText(said_);
  notice_->setVisible(!said_.isEmpty());
  content_->show();
  const QDate day = today();

  // Today: every saved account in the window's order, then any other account that ran today.
  const std::vector<AccountDay> rows = db->Today(day, saved_);
  today_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const AccountDay& d = rows[static_cast<std::size_t>(r)];
    SetCell(today_, r, kAccount, d.account);
    SetCell(today_, r, kSignedIn, d.signed_in ? QStringLiteral(u"已签到") : QStringLiteral(u"未签到"),
            d.sign_in_reply);
    SetCell(today_, r, kTasks, QString::number(d.tasks_claimed));
    SetCell(today_, r, kPoints, d.points ? QString::number(*d.points) : QStringLiteral(u"—"));
    SetCell(today_, r, kGain, d.gain ? Signed(*d.gain) : QStringLiteral(u"—"));
    // The latest run's own words, as stored.
    QString needs;
    if (d.needs_attention) needs = d.last_detail.isEmpty() ? OutcomeText(Outcome::kNeedsYou) : d.last_detail;
    const bool failed = d.last_outcome == Outcome::kFailed;
    if (failed) needs = QStringLiteral(u"失败：") + d.last_detail;
    SetCell(today_, r, kNeedsYou, needs, needs);
    if (d.needs_attention || failed) today_->item(r, kNeedsYou)->setForeground(QColor(200, 0, 0));
  }

  // The points of each account, one line each.
  auto* chart = new QChart();
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setMargins(QMargins(4, 4, 4, 4));
  const QDate first_day = day.addDays(1 - chart_days_);
  auto* days_axis = new QDateTimeAxis(chart);
  days_axis->setFormat(QStringLiteral(u"M/d"));
  days_axis->setTickCount(7);
  // Half a day either side, so the first and the last day's points are drawn whole.
  days_axis->setRange(first_day.startOfDay().addSecs(-12 * 3600), day.startOfDay().addSecs(12 * 3600));
  auto* points_axis = new QValueAxis(chart);
  points_axis->setLabelFormat(QStringLiteral(u"%.0f"));
  chart->addAxis(days_axis, Qt::AlignBottom);
  chart->addAxis(points_axis, Qt::AlignLeft);
  qint64 low = std::numeric_limits<qint64>::max();
  qint64 high = std::numeric_limits<qint64>::min();
  for (const AccountPoints& account : db->PointsSeries(std::nullopt, day, chart_days_)) {
    auto* series = new QLineSeries(chart);
    series->setName(account.account);
    series->setPointsVisible(true);  // a single day is a point, not a line
    for (const DayPoints& p : account.days) {
      series->append(static_cast<qreal>(p.day.startOfDay().toMSecsSinceEpoch()),
                     static_cast<qreal>(p.points));
      low = std::min(low, p.points);
      high = std::max(high, p.points);
    }
    chart->addSeries(series);
    series->attachAxis(days_axis);
    series->attachAxis(points_axis);
  }
  if (low <= high) {
    const qint64 pad = std::max<qint64>((high - low) / 10, 1);
    const qint64 bottom = low >= 0 ? std::max<qint64>(low - pad, 0) : low - pad;  // no points below zero
    points_axis->setRange(static_cast<qreal>(bottom), static_cast<qreal>(high + pad));
    points_axis->applyNiceNumbers();
  }
  QChart* old = chart_->chart();
  chart_->setChart(chart);
  delete old;

  // The last run with task steps (a login or a sign-in alone has none); else the last that did
  // something, a skipped one only when there is no other.
  const RunRecord* shown = nullptr;
  std::vector<StepRecord> steps;
  for (std::size_t i = 0; i < runs.size() && i < kRunsLookedAt && steps.empty(); ++i) {
    steps = db->Steps(runs[i].id);
    if (!steps.empty()) shown = &runs[i];
  }
  if (shown == nullptr) {
    const auto last = std::find_if(runs.begin(), runs.end(),
                                   [](const RunRecord& r) { return r.outcome != Outcome::kSkipped; });
    shown = last != runs.end() ? &*last : &runs.front();
  }
  const RunRecord& run = *shown;
  QString title = run.account + QStringLiteral(u"，") + FrontEndText(run.front_end) + QStringLiteral(u"，") +
                  run.start.toLocalTime().toString(QStringLiteral(u"M月d日 HH:mm"));
  if (run.end.isValid())
    title += QStringLiteral(u"–") + run.end.toLocalTime().toString(QStringLiteral(u"HH:mm"));
  title += QStringLiteral(u"，") + OutcomeText(run.outcome);
  if (!run.detail.isEmpty()) title += QStringLiteral(u"：") + run.detail;
  if (run.points_before && run.points_after) {
    title += QStringLiteral(u"，积分 %1 → %2").arg(*run.points_before).arg(*run.points_after);
  }
  last_run_->setText(title);
  steps_->setRowCount(static_cast<int>(steps.size()));
  for (int r = 0; r < static_cast<int>(steps.size()); ++r) {
    const StepRecord& s = steps[static_cast<std::size_t>(r)];
    SetCell(steps_, r, 0, s.time.toLocalTime().toString(QStringLiteral(u"HH:mm:ss")));
    SetCell(steps_, r, 1, s.task);
    SetCell(steps_, r, 2, s.reply, s.reply);
  }
}

}  // namespace qinglan
