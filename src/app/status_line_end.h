// The free end of the status line, right of its two parts: while a one-click run goes, the count of
// its steps over a thin bar, the task and the time left in the tool tip; at other times a small link
// to today's overview and the history.
#pragma once

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>

class QProgressBar;

namespace qinglan {

// "1分52秒", "52秒".
QString TimeLeftText(int seconds);

// A flat button drawn as a hyperlink: underlined, the link colour, a pointing hand.
class LinkButton : public QAbstractButton {
 public:
  LinkButton(const QString& text, QWidget* parent);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class StatusLineEnd : public QWidget {
 public:
  explicit StatusLineEnd(QWidget* parent);

  void RunStarted(int steps, int pause_seconds);
  // task is the caption of the box whose step got its reply; pause_left_seconds counts this step's
  // own pause and every one after it.
  void StepDone(const QString& task, int step, int steps, int pause_left_seconds);
  void RunEnded();

  [[nodiscard]] bool RunShown() const { return running_; }
  [[nodiscard]] QString StepCount() const { return running_ ? count_ : QString(); }  // "3/10"
  [[nodiscard]] QProgressBar* Bar() const { return bar_; }
  [[nodiscard]] QAbstractButton* HistoryLink() const { return link_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Show(int step, int steps);
  [[nodiscard]] QString Tip(int seconds_left) const;

  QProgressBar* bar_;
  LinkButton* link_;
  bool running_ = false;
  QString count_;
  QString task_;
  int seconds_left_ = 0;
  QElapsedTimer since_;  // since seconds_left_ was told: the tool tip counts down the pause
};

}  // namespace qinglan
