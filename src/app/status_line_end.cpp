#include "app/status_line_end.h"

#include <QEvent>
#include <QPainter>
#include <QProgressBar>
#include <algorithm>

namespace qinglan {

namespace {

constexpr int kSmallFontPixels = 10;  // the strip is 47 pixels wide; "48/50" must fit
constexpr int kCountHeight = 15;
constexpr int kBarHeight = 3;

QFont Small(QFont font) {
  font.setPixelSize(kSmallFontPixels);
  return font;
}

}  // namespace

QString TimeLeftText(int seconds) {
  seconds = std::max(seconds, 0);
  if (seconds < 60) return QStringLiteral(u"%1秒").arg(seconds);
  return QStringLiteral(u"%1分%2秒").arg(seconds / 60).arg(seconds % 60);
}

LinkButton::LinkButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  QFont link_font = Small(font());
  link_font.setUnderline(true);
  setFont(link_font);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
}

QSize LinkButton::sizeHint() const {
  return fontMetrics().size(Qt::TextSingleLine, text()) + QSize(2, 2);
}

void LinkButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(isEnabled() ? QColor(0, 0, 238) : palette().color(QPalette::Disabled, QPalette::WindowText));
  painter.drawText(rect(), Qt::AlignCenter, text());
  if (hasFocus()) {
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

StatusLineEnd::StatusLineEnd(QWidget* parent)
    : QWidget(parent),
      bar_(new QProgressBar(this)),
      link_(new LinkButton(QStringLiteral(u"今日/历史"), this)) {
  setFont(Small(font()));
  bar_->setTextVisible(false);
  bar_->setRange(0, 1);
  bar_->hide();
  link_->setToolTip(QStringLiteral(u"今日 / 历史：各账号今天的签到、任务和积分，积分走势，上次运行的回复"));
}

void StatusLineEnd::resizeEvent(QResizeEvent*) {
  bar_->setGeometry(3, kCountHeight, std::max(width() - 6, 0), kBarHeight);
  link_->setGeometry(rect());
}

void StatusLineEnd::RunStarted(int steps, int pause_seconds) {
  task_.clear();
  seconds_left_ = pause_seconds;
  since_.start();
  if (steps <= 0) return;  // nothing ticked: the run ends at once
  running_ = true;
  link_->hide();
  bar_->show();
  Show(0, steps);
}

void StatusLineEnd::StepDone(const QString& task, int step, int steps, int pause_left_seconds) {
  task_ = task;
  seconds_left_ = pause_left_seconds;
  since_.start();
  if (!running_) {
    running_ = true;
    link_->hide();
    bar_->show();
  }
  Show(step, steps);
}

void StatusLineEnd::RunEnded() {
  running_ = false;
  count_.clear();
  task_.clear();
  setToolTip({});
  bar_->hide();
  link_->show();
  update();
}

void StatusLineEnd::Show(int step, int steps) {
  steps = std::max(steps, 1);
  step = std::clamp(step, 0, steps);
  count_ = QStringLiteral(u"%1/%2").arg(step).arg(steps);
  bar_->setRange(0, steps);
  bar_->setValue(step);
  setToolTip(Tip(seconds_left_));
  update();
}

QString StatusLineEnd::Tip(int seconds_left) const {
  const QString left = QStringLiteral(u"还剩 ") + TimeLeftText(seconds_left);
  return task_.isEmpty() ? left : task_ + QStringLiteral(u" — ") + left;
}

bool StatusLineEnd::event(QEvent* event) {
  // The tool tip counts the pauses down while it is shown again and again.
  if (event->type() == QEvent::ToolTip && running_) {
    const int elapsed = static_cast<int>(since_.elapsed() / 1000);
    setToolTip(Tip(std::max(seconds_left_ - elapsed, 0)));
  }
  return QWidget::event(event);
}

void StatusLineEnd::paintEvent(QPaintEvent*) {
  if (!running_) return;
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(QRect(0, 0, width(), kCountHeight), Qt::AlignCenter, count_);
}

}  // namespace qinglan
