#include "app/history_dialog.h"

#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTimeAxis>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRadioButton>
#include <QTableWidget>
#include <QThreadPool>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "app/appearance.h"
#include "cli/history_words.h"

namespace qinglan {

namespace {

// What an empty history shows. The window's captions are named as the window writes them.
QString EmptyHint() {
  return QCoreApplication::translate(
             "HistoryDialog",
             "No run has been recorded yet. Log in, then click \"%1\" once on the page "
             "\"%2\", or run qinglan-cli run in a terminal: here you will then see each "
             "account's sign-in, tasks and points today, the points over time, and the "
             "reply to each step of the last run.")
      .arg(QStringLiteral(u"一键完成"), QStringLiteral(u"4399积分功能"));
}

// Twenty colours told apart on white, one per account in the pick list's order, so that an
// account keeps its colour whichever others are drawn.
constexpr QRgb kLineColours[] = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd, 0x8c564b, 0xe377c2,
                                 0x7f7f7f, 0xbcbd22, 0x17becf, 0x393b79, 0xad494a, 0x637939, 0x8c6d31,
                                 0x7b4173, 0x3182bd, 0xe6550d, 0x31a354, 0x756bb1, 0x636363};

// The points axis's ticks: kPointsTicks of them, a round step apart.
constexpr int kPointsTicks = 5;

// The smallest step of 1, 2 or 5 times a power of ten that is at least at_least (and at least one
// point: the labels show whole points).
qreal RoundStep(qreal at_least) {
  at_least = std::max<qreal>(at_least, 1);
  qreal power = std::pow(10.0, std::floor(std::log10(at_least)));
  for (;;) {
    for (const qreal times : {1.0, 2.0, 5.0}) {
      if (times * power >= at_least) return times * power;
    }
    power *= 10;
  }
}

// The points axis's range for points from low to high: its ticks on multiples of a round step, the
// step as small as holds them all. Set at once: each change of an axis's range lays it out again.
std::pair<qreal, qreal> PointsRange(qint64 low, qint64 high) {
  const qint64 pad = std::max<qint64>((high - low) / 10, 1);
  const auto bottom =
      static_cast<qreal>(low >= 0 ? std::max<qint64>(low - pad, 0) : low - pad);  // no points below zero
  const auto top = static_cast<qreal>(high + pad);
  constexpr int kGaps = kPointsTicks - 1;
  for (qreal step = RoundStep((top - bottom) / kGaps);; step = RoundStep(step * 1.5)) {
    const qreal first = std::floor(bottom / step) * step;
    if (first + kGaps * step >= top) return {first, first + kGaps * step};
  }
}

QIcon Swatch(const QColor& colour) {
  QPixmap square(12, 12);
  square.fill(colour);
  return QIcon(square);
}

enum TodayColumn { kAccount, kSignedIn, kTasks, kPoints, kGain, kNeedsYou, kTodayColumns };

QString OutcomeText(Outcome outcome) {
  switch (outcome) {
    case Outcome::kRunning:
      return QCoreApplication::translate("HistoryDialog", "not ended");
    case Outcome::kDone:
      return QCoreApplication::translate("HistoryDialog", "done");
    case Outcome::kFailed:
      return QCoreApplication::translate("HistoryDialog", "failed");
    case Outcome::kNeedsYou:
      return QCoreApplication::translate("HistoryDialog", "needs you");
    case Outcome::kSkipped:
      return QCoreApplication::translate("HistoryDialog", "skipped");
    case Outcome::kInterrupted:
      return QCoreApplication::translate("HistoryDialog", "interrupted");
  }
  return {};
}

// Why a run ended so, in the dialog's words; an older row without a reason has only its detail.
QString ReasonText(RunReason reason, const QString& detail) {
  const bool bare = detail.isEmpty();
  switch (reason) {
    case RunReason::kNone:
      return detail;
    case RunReason::kPasswordRefused:
      return bare ? QCoreApplication::translate("HistoryDialog", "the site refused the password")
                  : QCoreApplication::translate("HistoryDialog", "the site refused the password (%1)")
                        .arg(detail);
    case RunReason::kCaptchaAsked:
      return QCoreApplication::translate("HistoryDialog", "the site asks for a captcha");
    case RunReason::kCaptchaNotAnswered:
      return QCoreApplication::translate("HistoryDialog", "no captcha answer was taken");
    case RunReason::kNoTerminal:
      return QCoreApplication::translate("HistoryDialog",
                                         "a captcha was asked with no terminal to answer it");
    case RunReason::kNoPassword:
      return QCoreApplication::translate("HistoryDialog", "no remembered password");
    case RunReason::kPasswordUnreadable:
      return QCoreApplication::translate("HistoryDialog", "the remembered password cannot be opened");
    case RunReason::kLoginNoReply:
      return QCoreApplication::translate("HistoryDialog", "the login service did not answer");
    case RunReason::kLoginForeign:
      return QCoreApplication::translate("HistoryDialog", "the login was answered from another address");
    case RunReason::kNoCaptchaPicture:
      return QCoreApplication::translate("HistoryDialog", "no captcha picture came back");
    case RunReason::kSiteSilent:
      return QCoreApplication::translate("HistoryDialog", "the site stopped answering");
    case RunReason::kNotLoggedIn:
      return QCoreApplication::translate("HistoryDialog", "the site answered as to someone not logged in");
    case RunReason::kSiteBusy:
      return bare ? QCoreApplication::translate("HistoryDialog", "the site is busy")
                  : QCoreApplication::translate("HistoryDialog", "the site is busy (%1)").arg(detail);
    case RunReason::kRunBound:
      return QCoreApplication::translate("HistoryDialog", "the run bound was reached");
    case RunReason::kNotStarted:
      return QCoreApplication::translate("HistoryDialog", "not started");
    case RunReason::kHistoryLost:
      return QCoreApplication::translate("HistoryDialog", "the history lost a write");
    case RunReason::kNoLock:
      return QCoreApplication::translate("HistoryDialog", "no run lock could be made");
    case RunReason::kHeld:
      return QCoreApplication::translate("HistoryDialog", "another run held the account");
    case RunReason::kLoggedOut:
      return QCoreApplication::translate("HistoryDialog", "logged out during the run");
    case RunReason::kWindowClosed:
      return QCoreApplication::translate("HistoryDialog", "the window was closed during the run");
    case RunReason::kSignal:
      return QCoreApplication::translate("HistoryDialog", "stopped by %1").arg(detail);
    case RunReason::kProcessGone:
      return QCoreApplication::translate("HistoryDialog", "its process ended before the run did");
    case RunReason::kDropped:
      return QCoreApplication::translate("HistoryDialog", "the run was given up before its end");
  }
  return detail;
}

QString FrontEndText(FrontEnd front_end) {
  return front_end == FrontEnd::kWindow ? QCoreApplication::translate("HistoryDialog", "window")
                                        : QStringLiteral(u"qinglan-cli");
}

QTableWidget* MakeTable(const QStringList& headers, QWidget* parent) {
  auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
  table->setHorizontalHeaderLabels(headers);
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setWordWrap(false);
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
  // Every column as wide as its texts, measured once a read is in (FitColumns); the last takes the
  // rest. Sized to contents by the header itself, each cell set would have every column measured
  // again over all rows.
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->horizontalHeader()->setSectionResizeMode(static_cast<int>(headers.size()) - 1, QHeaderView::Stretch);
  return table;
}

void FitColumns(QTableWidget* table) {
  for (int c = 0; c + 1 < table->columnCount(); ++c) table->resizeColumnToContents(c);
}

// The height that shows the header and rows rows without scrolling.
int RowsHigh(const QTableWidget* table, int rows) {
  return table->horizontalHeader()->sizeHint().height() +
         rows * table->verticalHeader()->defaultSectionSize() + 2 * table->frameWidth();
}

// Sets a cell's text, tip and colour, leaving a cell that shows them already alone: a read that
// changed nothing has nothing measured or drawn again. Says whether the cell changed.
bool SetCell(QTableWidget* table, int row, int column, const QString& text, const QString& tip = {},
             const QBrush& colour = {}) {
  const QTableWidgetItem* shown = table->item(row, column);
  if (shown != nullptr && shown->text() == text && shown->toolTip() == tip && shown->foreground() == colour)
    return false;
  auto* item = new QTableWidgetItem(text);
  if (!tip.isEmpty()) item->setToolTip(tip);
  if (colour.style() != Qt::NoBrush) item->setForeground(colour);
  table->setItem(row, column, item);
  return true;
}

// Sets a table's row count, saying whether it changed.
bool SetRows(QTableWidget* table, std::size_t rows) {
  if (table->rowCount() == static_cast<int>(rows)) return false;
  table->setRowCount(static_cast<int>(rows));
  return true;
}

QString Signed(qint64 value) {
  return value > 0 ? QStringLiteral(u"+%1").arg(value) : QString::number(value);
}

}  // namespace

HistoryDialog::HistoryDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QCoreApplication::translate("HistoryDialog", "Today / History"));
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

  content->addWidget(MakeTodayBox());
  content->addWidget(MakeChartBox(), 1);  // the chart takes what room there is
  content->addWidget(MakeRunBox());
}

// Today: a row per account, what it did and what it needs.
QGroupBox* HistoryDialog::MakeTodayBox() {
  auto* today_box = new QGroupBox(QCoreApplication::translate("HistoryDialog", "Today"), content_);
  auto* today_layout = new QVBoxLayout(today_box);
  today_ = MakeTable({QCoreApplication::translate("HistoryDialog", "Account"),
                      QCoreApplication::translate("HistoryDialog", "Sign-in"),
                      QCoreApplication::translate("HistoryDialog", "Tasks today"),
                      QCoreApplication::translate("HistoryDialog", "Points"),
                      QCoreApplication::translate("HistoryDialog", "Gain today"),
                      QCoreApplication::translate("HistoryDialog", "Needs you")},
                     today_box);
  today_->setMinimumHeight(RowsHigh(today_, 4));
  today_->setMaximumHeight(RowsHigh(today_, 8));
  today_layout->addWidget(today_);
  return today_box;
}

// The points over the last 30 or 90 days, one line per account drawn, and the picks beside.
QGroupBox* HistoryDialog::MakeChartBox() {
  auto* chart_box = new QGroupBox(QCoreApplication::translate("HistoryDialog", "Points over time"), content_);
  auto* chart_layout = new QVBoxLayout(chart_box);
  auto* range = new QHBoxLayout();
  days30_ = new QRadioButton(QCoreApplication::translate("HistoryDialog", "Last 30 days"), chart_box);
  days90_ = new QRadioButton(QCoreApplication::translate("HistoryDialog", "Last 90 days"), chart_box);
  days30_->setChecked(true);
  range->addWidget(days30_);
  range->addWidget(days90_);
  range->addStretch(1);
  chart_layout->addLayout(range);
  auto* chart_row = new QHBoxLayout();
  chart_ = new QChartView(chart_box);
  chart_->setRenderHint(QPainter::Antialiasing);
  // One chart for the dialog's life: a read moves the lines' points and the axes' ranges.
  QChart* chart = chart_->chart();
  // Names stacked at the side: at the bottom a row of many is cut to its colours.
  chart->legend()->setAlignment(Qt::AlignRight);
  chart->setMargins(QMargins(4, 4, 4, 4));
  days_axis_ = new QDateTimeAxis(chart);
  days_axis_->setFormat(QStringLiteral(u"M/d"));
  days_axis_->setTickCount(7);
  // A date axis first laid out without a range of its own draws no labels even once it has one.
  days_axis_->setRange(QDate::currentDate().addDays(-29).startOfDay(), QDate::currentDate().startOfDay());
  points_axis_ = new QValueAxis(chart);
  points_axis_->setLabelFormat(QStringLiteral(u"%.0f"));
  points_axis_->setTickCount(kPointsTicks);
  chart->addAxis(days_axis_, Qt::AlignBottom);
  chart->addAxis(points_axis_, Qt::AlignLeft);
  chart_->setMinimumHeight(240);
  chart_row->addWidget(chart_, 1);
  // Beyond kMostLines accounts a legend of all would leave no room for names: the lines drawn are
  // picked here, the saved accounts first, each beside its line's colour.
  picks_ = new QListWidget(chart_box);
  picks_->setToolTip(QCoreApplication::translate("HistoryDialog", "Tick the accounts to draw"));
  picks_->setMaximumWidth(150);
  picks_->hide();
  chart_row->addWidget(picks_);
  chart_layout->addLayout(chart_row, 1);
  connect(picks_, &QListWidget::itemChanged, this, [this](QListWidgetItem*) {
    QStringList picked;
    for (int i = 0; i < picks_->count(); ++i) {
      if (picks_->item(i)->checkState() == Qt::Checked) picked << picks_->item(i)->text();
    }
    picked_ = picked;
    StartRead();  // the lines picked are read when drawn
  });
  connect(days30_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) SetChartDays(30);
  });
  connect(days90_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) SetChartDays(90);
  });
  return chart_box;
}

// The last run: its title and the reply to each step.
QGroupBox* HistoryDialog::MakeRunBox() {
  auto* run_box = new QGroupBox(QCoreApplication::translate("HistoryDialog", "Last run"), content_);
  auto* run_layout = new QVBoxLayout(run_box);
  last_run_ = new QLabel(run_box);
  last_run_->setTextFormat(Qt::PlainText);
  last_run_->setWordWrap(true);
  run_layout->addWidget(last_run_);
  steps_ = MakeTable({QCoreApplication::translate("HistoryDialog", "Time"),
                      QCoreApplication::translate("HistoryDialog", "Task"),
                      QCoreApplication::translate("HistoryDialog", "Reply")},
                     run_box);
  steps_->setMinimumHeight(RowsHigh(steps_, 4));
  steps_->setMaximumHeight(RowsHigh(steps_, 9));
  run_layout->addWidget(steps_);
  return run_box;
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
  StartRead();
}

void HistoryDialog::SetChartDays(int days) {
  if (days == chart_days_) return;
  chart_days_ = days;
  const QSignalBlocker block30(days30_);
  const QSignalBlocker block90(days90_);
  days30_->setChecked(days == 30);
  days90_->setChecked(days == 90);
  StartRead();
}

void HistoryDialog::StartRead() {
  const int number = ++started_reads_;
  ++reads_under_way_;
  const HistoryViewAsk ask{saved_, picked_, today(), chart_days_};
  const HistoryViewReader reader(HistoryFilePath());
  // Looked at only on this thread, where the answer is delivered: a dialog closed and deleted
  // meanwhile is not shown anything.
  const QPointer<HistoryDialog> self(this);
  // The reader opens a connection of its own on the worker: a Qt SQL connection belongs to the
  // thread that opened it.
  QThreadPool::globalInstance()->start([self, number, ask, reader] {
    auto read = std::make_shared<HistoryView>(reader.Read(ask));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, number, read] {
          if (self) self->Show(number, *read);
        },
        Qt::QueuedConnection);
  });
}

void HistoryDialog::ShowEmpty(const QString& why) {
  notice_->setText(why.isEmpty() ? EmptyHint() : why + QStringLiteral(u"\n\n") + EmptyHint());
  notice_->show();
  content_->hide();
}

QString HistoryDialog::PointTip(const QString& account, const QDate& day, qint64 points) {
  return QCoreApplication::translate("HistoryDialog", "%1\n%2\npoints %3")
      .arg(account, day.toString(QCoreApplication::translate("HistoryDialog", "yyyy-MM-dd")))
      .arg(points);
}

void HistoryDialog::Show(int number, const HistoryView& read) {
  --reads_under_way_;
  // Said once (a damaged file set aside), by whichever read opened the file first: it stays while
  // the dialog is open.
  if (read.opening) said_ = HistoryOpeningWords(*read.opening);
  // An older read that ends after a newer one has nothing more to add.
  if (number < shown_read_) {
    if (!read.opening) return;
    if (content_->isHidden()) return ShowEmpty(said_);
    notice_->setText(said_);
    notice_->show();
    return;
  }
  shown_read_ = number;
  if (!read.has_file) return ShowEmpty({});
  if (!read.opened || !read.last_run) return ShowEmpty(said_);
  notice_->setText(said_);
  notice_->setVisible(!said_.isEmpty());
  content_->show();

  // Today: every saved account in the window's order, then any other account that ran today.
  const std::vector<AccountDay>& rows = read.today;
  bool changed = SetRows(today_, rows.size());
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const AccountDay& d = rows[static_cast<std::size_t>(r)];
    changed |= SetCell(today_, r, kAccount, d.account);
    changed |= SetCell(today_, r, kSignedIn,
                       d.signed_in ? QCoreApplication::translate("HistoryDialog", "signed in")
                                   : QCoreApplication::translate("HistoryDialog", "not signed in"),
                       d.sign_in_reply);
    changed |= SetCell(today_, r, kTasks, QString::number(d.tasks_claimed));
    changed |= SetCell(today_, r, kPoints, d.points ? QString::number(*d.points) : QStringLiteral(u"—"));
    changed |= SetCell(today_, r, kGain, d.gain ? Signed(*d.gain) : QStringLiteral(u"—"));
    // The latest run's outcome and why, in the words every other view uses.
    QString needs;
    const QString why = ReasonText(d.last_reason, d.last_detail);
    if (d.needs_attention) needs = why.isEmpty() ? OutcomeText(Outcome::kNeedsYou) : why;
    const bool failed = d.last_outcome == Outcome::kFailed || d.last_outcome == Outcome::kInterrupted;
    if (failed) {
      needs =
          why.isEmpty()
              ? OutcomeText(*d.last_outcome)
              : QCoreApplication::translate("HistoryDialog", "%1: %2").arg(OutcomeText(*d.last_outcome), why);
    }
    changed |= SetCell(today_, r, kNeedsYou, needs, needs,
                       d.needs_attention || failed ? QBrush(QColor(200, 0, 0)) : QBrush());
  }
  if (changed) FitColumns(today_);

  accounts_ = read.accounts;
  FillPicks();
  DrawChart(read.lines);

  const RunRecord& run = *read.last_run;
  const QString comma = QCoreApplication::translate("HistoryDialog", ", ");
  QString title =
      run.account + comma + FrontEndText(run.front_end) + comma +
      run.start.toLocalTime().toString(QCoreApplication::translate("HistoryDialog", "MMM d HH:mm"));
  if (run.end.isValid())
    title += QStringLiteral(u"–") + run.end.toLocalTime().toString(QStringLiteral(u"HH:mm"));
  title += comma + OutcomeText(run.outcome);
  if (const QString why = ReasonText(run.reason, run.detail); !why.isEmpty())
    title += QCoreApplication::translate("HistoryDialog", ": %1").arg(why);
  if (run.points_before && run.points_after) {
    title += QCoreApplication::translate("HistoryDialog", ", points %1 -> %2")
                 .arg(*run.points_before)
                 .arg(*run.points_after);
  }
  last_run_->setText(title);
  const std::vector<StepRecord>& steps = read.steps;
  changed = SetRows(steps_, steps.size());
  for (int r = 0; r < static_cast<int>(steps.size()); ++r) {
    const StepRecord& s = steps[static_cast<std::size_t>(r)];
    changed |= SetCell(steps_, r, 0, s.time.toLocalTime().toString(QStringLiteral(u"HH:mm:ss")));
    changed |= SetCell(steps_, r, 1, s.task);
    changed |= SetCell(steps_, r, 2, s.reply, s.reply);
  }
  if (changed) FitColumns(steps_);
}

void HistoryDialog::FillPicks() {
  const bool pick = accounts_.size() > static_cast<std::size_t>(kMostLines);
  picks_->setVisible(pick);
  if (!pick) return;
  // The same accounts in the same order: the list stands as the user left it.
  bool same = picks_->count() == static_cast<int>(accounts_.size());
  for (int i = 0; same && i < picks_->count(); ++i)
    same = picks_->item(i)->text() == accounts_[static_cast<std::size_t>(i)];
  if (same) return;
  const QSignalBlocker block(picks_);
  picks_->clear();
  for (std::size_t i = 0; i < accounts_.size(); ++i) {
    auto* item =
        new QListWidgetItem(Swatch(QColor(kLineColours[i % std::size(kLineColours)])), accounts_[i], picks_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Drawn(accounts_, i, picked_) ? Qt::Checked : Qt::Unchecked);
  }
}

void HistoryDialog::DrawChart(const std::vector<AccountPoints>& drawn) {
  QChart* chart = chart_->chart();
  const QDate day = today();
  const QDate first_day = day.addDays(1 - chart_days_);

  // The points first, so that the axes take their ranges before any line is attached to them: each
  // change of an axis's range lays the axis and its labels out again.
  std::vector<qreal> day_x;  // each day's x once: a local day's start takes the time zone's rules
  for (QDate d = first_day; d <= day; d = d.addDays(1)) {
    day_x.push_back(static_cast<qreal>(d.startOfDay().toMSecsSinceEpoch()));
  }
  qint64 low = std::numeric_limits<qint64>::max();
  qint64 high = std::numeric_limits<qint64>::min();
  std::vector<QList<QPointF>> points(drawn.size());
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    points[k].reserve(static_cast<qsizetype>(drawn[k].days.size()));
    for (const DayPoints& p : drawn[k].days) {
      const qint64 at = first_day.daysTo(p.day);
      const qreal x = at >= 0 && at < static_cast<qint64>(day_x.size())
                          ? day_x[static_cast<std::size_t>(at)]
                          : static_cast<qreal>(p.day.startOfDay().toMSecsSinceEpoch());
      points[k].append(QPointF(x, static_cast<qreal>(p.points)));
      low = std::min(low, p.points);
      high = std::max(high, p.points);
    }
  }
  // Half a day either side, so the first and the last day's points are drawn whole.
  const QDateTime from = first_day.startOfDay().addSecs(-12 * 3600);
  const QDateTime to = day.startOfDay().addSecs(12 * 3600);
  if (days_axis_->min() != from || days_axis_->max() != to) days_axis_->setRange(from, to);
  if (low <= high) {
    const auto [bottom, top] = PointsRange(low, high);
    if (points_axis_->min() != bottom || points_axis_->max() != top) points_axis_->setRange(bottom, top);
  }

  // The same accounts in the same order keep their lines and the legend as it is; otherwise the
  // lines are made afresh, in the legend's new order. The chart holds line series only.
  QList<QAbstractSeries*> lines = chart->series();
  bool same = lines.size() == static_cast<qsizetype>(drawn.size());
  for (std::size_t k = 0; same && k < drawn.size(); ++k)
    same = lines[static_cast<qsizetype>(k)]->name() == drawn[k].account;
  if (!same) {
    chart->removeAllSeries();
    for (const AccountPoints& account : drawn) {
      auto* line = new QLineSeries(chart);
      const QString name = account.account;
      line->setName(name);
      line->setPointsVisible(true);  // a single day is a point, not a line
      connect(line, &QLineSeries::hovered, this, [name](const QPointF& point, bool entered) {
        if (!entered) return QToolTip::hideText();
        const QDate on =
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(point.x()) + 12 * 3600 * 1000).date();
        QToolTip::showText(QCursor::pos(), PointTip(name, on, static_cast<qint64>(point.y() + 0.5)));
      });
      chart->addSeries(line);
      line->attachAxis(days_axis_);
      line->attachAxis(points_axis_);
    }
    lines = chart->series();
  }
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    auto* line = static_cast<QLineSeries*>(lines[static_cast<qsizetype>(k)]);
    // An account keeps its colour, its place in the pick list's order, whichever others are drawn.
    const auto place = static_cast<std::size_t>(
        std::find(accounts_.begin(), accounts_.end(), drawn[k].account) - accounts_.begin());
    // Thin, so that ninety days of points side by side stay apart.
    const QPen pen(QColor{kLineColours[place % std::size(kLineColours)]}, 1);
    if (line->pen() != pen) line->setPen(pen);
    if (line->points() != points[k]) line->replace(points[k]);  // one change, not one per point
  }
  // With more lines than that picked, the list beside is the legend.
  chart->legend()->setVisible(drawn.size() <= static_cast<std::size_t>(kMostLines));
}

}  // namespace qinglan
