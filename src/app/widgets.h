// Small widgets the main window is built from where a stock Qt widget does not behave like the
// window's controls: press/click callbacks without Q_OBJECT, captions laid out by hand, the tab
// control with absolutely placed pages, the two-part status line.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QTabBar;

namespace qinglan {

// A label that reports a left-button press and a left-button click (press and release inside).
class PressableLabel : public QLabel {
 public:
  explicit PressableLabel(QWidget* parent);
  std::function<void()> on_press;
  std::function<void()> on_click;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

// An editable drop-down whose text is what the user typed: nothing completes it from the list, and
// neither Enter nor leaving the box looks the typed name up in the list. The user picks an item only
// from the list itself (the open list, the arrow keys, the wheel), and only that raises activated.
class TypedComboBox : public QComboBox {
 public:
  explicit TypedComboBox(QWidget* parent);
};

// A hyperlink label: underlined link colour, pointing hand.
class LinkLabel : public PressableLabel {
 public:
  explicit LinkLabel(QWidget* parent);
};

// A multi-line label whose lines keep a fixed pitch, so they stay level with the controls placed
// beside them whatever the font's own line spacing.
class PitchedLabel : public QLabel {
 public:
  PitchedLabel(QWidget* parent, int line_pitch);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int line_pitch_;
};

// A tall, narrow button whose caption wraps between any two characters.
class TallButton : public QPushButton {
 public:
  explicit TallButton(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A tab control whose pages all cover the whole control, so controls on a page are placed relative
// to the control itself; the row of page tabs lies on top of them.
class TabControl : public QWidget {
 public:
  explicit TabControl(QWidget* parent);
  QWidget* AddPage(const QString& caption);
  void SetCurrentPage(int index);
  [[nodiscard]] int CurrentPage() const;
  [[nodiscard]] int PageCount() const { return static_cast<int>(pages_.size()); }
  [[nodiscard]] QWidget* Page(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
  [[nodiscard]] QTabBar* TabRow() const { return tabs_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void PlaceTabRow();
  void ShowPage(int index);

  QTabBar* tabs_;
  std::vector<QWidget*> pages_;
};

// The status line: two sunken parts with their edges at fixed distances from the left.
class StatusLine : public QWidget {
 public:
  static constexpr int kPartRight[2] = {450, 770};

  explicit StatusLine(QWidget* parent);
  void SetPart(int part, const QString& text);  // any other index than 0 or 1 does nothing
  [[nodiscard]] QString Part(int part) const;
  [[nodiscard]] QLabel* PartLabel(int part) const;

 private:
  QLabel* parts_[2];
};

}  // namespace qinglan
