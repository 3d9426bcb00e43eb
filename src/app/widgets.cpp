#include "app/widgets.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>
#include <algorithm>

namespace qinglan {

namespace {

// The page controls start 26 pixels below the top of the tab control; the tab row must end above.
constexpr int kTabRowMaxHeight = 24;

class PageTabBar : public QTabBar {
 public:
  using QTabBar::QTabBar;

 protected:
  [[nodiscard]] QSize tabSizeHint(int index) const override {
    QSize size = QTabBar::tabSizeHint(index);
    size.setHeight(std::min(size.height(), kTabRowMaxHeight));
    return size;
  }
};

}  // namespace

PressableLabel::PressableLabel(QWidget* parent) : QLabel(parent) {}

void PressableLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
  pressed_ = true;
  if (on_press) on_press();
}

void PressableLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QLabel::mouseReleaseEvent(event);
  const bool clicked = pressed_ && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (clicked && on_click) on_click();
}

TypedComboBox::TypedComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);  // Enter must not add what was typed to the list
  setCompleter(nullptr);
  // The box reacts to its line edit's Enter and end of editing by taking an item whose text matches
  // what was typed (without case, while a completer is set) and raising activated as for a pick.
  // What was typed is the account name, exactly as it stands.
  QLineEdit* edit = lineEdit();
  QObject::disconnect(edit, &QLineEdit::returnPressed, this, nullptr);
  QObject::disconnect(edit, &QLineEdit::editingFinished, this, nullptr);
}

LinkLabel::LinkLabel(QWidget* parent) : PressableLabel(parent) {
  QFont link_font = font();
  link_font.setUnderline(true);
  setFont(link_font);
  QPalette link_palette = palette();
  link_palette.setColor(QPalette::WindowText, QColor(0, 0, 238));
  setPalette(link_palette);
  setCursor(Qt::PointingHandCursor);
}

PitchedLabel::PitchedLabel(QWidget* parent, int line_pitch) : QLabel(parent), line_pitch_(line_pitch) {}

void PitchedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  int top = 0;
  for (const QString& line : text().split(u'\n')) {
    style()->drawItemText(&painter, QRect(0, top, width(), line_pitch_), Qt::AlignLeft | Qt::AlignVCenter,
                          palette(), isEnabled(), line, foregroundRole());
    top += line_pitch_;
  }
}

TallButton::TallButton(QWidget* parent) : QPushButton(parent) {}

void TallButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString caption = option.text;
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);
  style()->drawItemText(&painter, rect().adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWrapAnywhere,
                        palette(), isEnabled(), caption, QPalette::ButtonText);
}

TabControl::TabControl(QWidget* parent) : QWidget(parent), tabs_(new PageTabBar(this)) {
  tabs_->setDrawBase(false);
  QObject::connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { ShowPage(index); });
}

QWidget* TabControl::AddPage(const QString& caption) {
  auto* page = new QWidget(this);
  page->setGeometry(rect());
  page->setVisible(pages_.empty());
  pages_.push_back(page);
  tabs_->addTab(caption);
  tabs_->raise();
  PlaceTabRow();
  return page;
}

void TabControl::SetCurrentPage(int index) {
  if (index >= 0 && index < PageCount()) tabs_->setCurrentIndex(index);
}

int TabControl::CurrentPage() const {
  return tabs_->currentIndex();
}

void TabControl::ShowPage(int index) {
  for (int i = 0; i < PageCount(); ++i) Page(i)->setVisible(i == index);
}

void TabControl::PlaceTabRow() {
  const QSize hint = tabs_->sizeHint();
  tabs_->setGeometry(0, 0, std::min(hint.width(), width()), std::min(hint.height(), kTabRowMaxHeight));
  update();
}

void TabControl::resizeEvent(QResizeEvent*) {
  for (QWidget* page : pages_) page->setGeometry(rect());
  PlaceTabRow();
}

void TabControl::changeEvent(QEvent* event) {
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) PlaceTabRow();
  QWidget::changeEvent(event);
}

void TabControl::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionTabWidgetFrame frame;
  frame.initFrom(this);
  const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
  const int top = tabs_->geometry().bottom() + 1 - overlap;
  frame.rect = QRect(0, top, width(), height() - top);
  frame.shape = QTabBar::RoundedNorth;
  frame.tabBarSize = tabs_->size();
  frame.tabBarRect = tabs_->geometry();
  frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  if (tabs_->currentIndex() >= 0) frame.selectedTabRect = tabs_->tabRect(tabs_->currentIndex());
  painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
}

StatusLine::StatusLine(QWidget* parent) : QWidget(parent) {
  int left = 0;
  for (int i = 0; i < 2; ++i) {
    parts_[i] = new QLabel(this);
    parts_[i]->setTextFormat(Qt::PlainText);
    parts_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    parts_[i]->setIndent(3);
    parts_[i]->setGeometry(left, 0, kPartRight[i] - left, 20);
    left = kPartRight[i];
  }
}

void StatusLine::SetPart(int part, const QString& text) {
  if (part == 0 || part == 1) parts_[part]->setText(text);
}

QString StatusLine::Part(int part) const {
  return part == 0 || part == 1 ? parts_[part]->text() : QString();
}

QLabel* StatusLine::PartLabel(int part) const {
  return part == 0 || part == 1 ? parts_[part] : nullptr;
}

}  // namespace qinglan
