#include "app/main_window.h"

#include <QBuffer>
#include <QByteArray>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <unordered_map>
#include <utility>

#include "account/account_store.h"
#include "app/appearance.h"
#include "app/history_dialog.h"
#include "app/layout.h"
#include "app/status_line_end.h"
#include "app/widgets.h"
#include "core/qt_text.h"
#include "text/codepage.h"

namespace qinglan {

namespace {

// Line pitch of the multi-line label; the information labels beside it are placed for it.
constexpr int kLabelLinePitch = 12;

// A captcha is a few thousand pixels. A file that claims far more is a decompression bomb: a few
// kilobytes that would unpack to a hundred megabytes and more. It is refused before it unpacks.
constexpr qint64 kMaxPicturePixels = 2048 * 2048;

QString Qs(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Multi-line controls hold LF line ends; the program's texts use CR LF.
QString ToLf(QString text) {
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
QString ToCrLf(QString text) {
  return text.replace(u'\n', QStringLiteral("\r\n"));
}

QWidget* CreateControl(const ControlRow& row, QWidget* parent) {
  const QString caption = ToLf(Qs(row.caption));
  switch (row.kind) {
    case ControlKind::kGroupBox:
      return new QGroupBox(caption, parent);
    case ControlKind::kTabControl: {
      auto* tabs = new TabControl(parent);
      tabs->resize(row.width, row.height);
      for (std::u16string_view page : TabPageCaptions()) tabs->AddPage(Qs(page));
      return tabs;
    }
    case ControlKind::kStatusLine: {
      auto* status = new StatusLine(parent);
      status->SetPart(0, Qs(kWelcomeStatus));
      return status;
    }
    case ControlKind::kLabel:
    case ControlKind::kMultiLineLabel: {
      QLabel* label =
          row.kind == ControlKind::kLabel ? new QLabel(parent) : new PitchedLabel(parent, kLabelLinePitch);
      label->setTextFormat(Qt::PlainText);
      label->setText(caption);
      return label;
    }
    case ControlKind::kComboBox:
      return new TypedComboBox(parent);
    case ControlKind::kLineEdit:
    case ControlKind::kPasswordEdit: {
      auto* edit = new QLineEdit(caption, parent);
      if (row.kind == ControlKind::kPasswordEdit) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'
      }
      return edit;
    }
    case ControlKind::kMultiLineEdit: {
      auto* edit = new QPlainTextEdit(caption, parent);
      if ((row.flags & kNoFrame) != 0) edit->setFrameShape(QFrame::NoFrame);
      if ((row.flags & kRedOnBlack) != 0) {
        QPalette colours = edit->palette();
        colours.setColor(QPalette::Base, QColor(0, 0, 0));
        colours.setColor(QPalette::Text, QColor(255, 0, 0));
        edit->setPalette(colours);
        edit->document()->setDocumentMargin(2);  // the whole change log fits without scrolling
      }
      return edit;
    }
    case ControlKind::kCheckBox: {
      auto* box = new QCheckBox(caption, parent);
      box->setChecked((row.flags & kTicked) != 0);
      return box;
    }
    case ControlKind::kButton:
      return new QPushButton(caption, parent);
    case ControlKind::kTallButton: {
      auto* button = new TallButton(parent);
      button->setText(caption);
      return button;
    }
    case ControlKind::kPictureBox: {
      auto* picture = new PressableLabel(parent);
      picture->setAlignment(Qt::AlignCenter);
      return picture;
    }
    case ControlKind::kLink: {
      auto* link = new LinkLabel(parent);
      link->setTextFormat(Qt::PlainText);
      link->setText(caption);
      return link;
    }
  }
  return new QWidget(parent);
}

}  // namespace

// The one-click run as the window shows it: the free end of the status line follows the steps. The
// end is told once the handler that ran the run is through, so what the end of the run does after
// the runner (a points refresh) is in what the window shows.
class MainWindow::RunWatch final : public RunObserver {
 public:
  explicit RunWatch(MainWindow& window) : window_(window) {}

  void RunStarted(int steps, int pause_seconds) override {
    account_ = window_.ReadText(Ctl::信息_账号);
    points_before_ = window_.PointsShown();
    window_.status_end_->RunStarted(steps, pause_seconds);
  }
  void StepDone(const StepReport& report) override {
    window_.status_end_->StepDone(FromCodePage(report.task), report.step, report.steps,
                                  report.pause_left_seconds);
  }
  void RunEnded() override {
    window_.status_end_->RunEnded();
    window_.run_ended_ = RunEnd{account_, points_before_};
    if (window_.running_handlers_ == 0) window_.TellRunEnded();
  }

 private:
  MainWindow& window_;
  Text account_;
  std::optional<long long> points_before_;
};

MainWindow::MainWindow(const Settings& settings)
    : QWidget(nullptr), run_watch_(std::make_unique<RunWatch>(*this)) {
  Build(settings);
  ConnectEvents(settings);
}

MainWindow::~MainWindow() = default;

void MainWindow::Build(const Settings& settings) {
  setWindowTitle(Qs(kTitlePrefix) + FromCodePage(settings.maker_site) + u'】');
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);

  std::unordered_map<std::u16string_view, QWidget*> by_name;
  std::size_t index = 0;
  for (const ControlRow& row : ControlTable()) {
    QWidget* parent = this;
    if (!row.parent.empty()) {
      parent = by_name.at(row.parent);
      if (auto* tabs = dynamic_cast<TabControl*>(parent); tabs != nullptr && row.page >= 0)
        parent = tabs->Page(row.page);
    }
    QWidget* control = CreateControl(row, parent);
    control->setObjectName(Qs(row.name));
    control->setGeometry(row.x, row.y, row.width, row.height);
    if ((row.flags & kDisabled) != 0) control->setEnabled(false);
    if ((row.flags & kHidden) != 0) control->hide();
    by_name.emplace(row.name, control);
    controls_[index++] = control;  // the table lists the controls in identifier order
    if (row.kind == ControlKind::kTabControl) tabs_ = dynamic_cast<TabControl*>(control);
    if (row.kind == ControlKind::kStatusLine) status_ = dynamic_cast<StatusLine*>(control);
  }
  // The strip right of the status line's two parts.
  const int free_left = StatusLine::kPartRight[1];
  status_end_ = new StatusLineEnd(status_);
  status_end_->setGeometry(free_left, 0, status_->width() - free_left, status_->height());
  setWindowIcon(ProgramIcon());
}

void MainWindow::ConnectEvents(const Settings& settings) {
  const auto on_click = [this](Ctl name, std::function<void()> WindowHandlers::*handler) {
    if (auto* button = FindAs<QAbstractButton>(name)) {
      connect(button, &QAbstractButton::clicked, this, [this, handler] { Call(handlers_.*handler); });
    }
  };
  on_click(Ctl::登陆, &WindowHandlers::login_clicked);
  on_click(Ctl::退出, &WindowHandlers::logout_clicked);
  on_click(Ctl::签到, &WindowHandlers::sign_in_clicked);
  on_click(Ctl::任务完成, &WindowHandlers::run_tasks_clicked);

  const auto on_press = [this](Ctl name, std::function<void()> WindowHandlers::*handler) {
    if (auto* label = FindAs<PressableLabel>(name))
      label->on_press = [this, handler] { Call(handlers_.*handler); };
  };
  on_press(Ctl::图片框1, &WindowHandlers::picture_pressed);
  on_press(Ctl::超级链接框3, &WindowHandlers::refresh_points_pressed);
  on_press(Ctl::超级链接框4, &WindowHandlers::task_notes_pressed);

  // Enter in the password or the captcha box is a click on 登陆, when 登陆 can be clicked.
  for (const Ctl box : {Ctl::登陆_密码, Ctl::验证码}) {
    if (auto* edit = FindAs<QLineEdit>(box)) {
      connect(edit, &QLineEdit::returnPressed, this, [this] {
        auto* login = FindAs<QAbstractButton>(Ctl::登陆);
        if (login != nullptr && login->isEnabled()) login->click();
      });
    }
  }

  // Only the user's pick: a selection made by the program must not run the handler.
  if (auto* accounts = FindAs<QComboBox>(Ctl::登陆_账号)) {
    connect(accounts, &QComboBox::activated, this, [this](int) { Call(handlers_.account_picked); });
  }

  connect(status_end_->HistoryLink(), &QAbstractButton::clicked, this, [this] { OpenHistory(); });

  const auto opens = [this](Ctl name, const Text& address) {
    if (auto* link = FindAs<PressableLabel>(name)) link->on_click = [this, address] { OpenLink(address); };
  };
  opens(Ctl::超级链接框1, settings.update_disk_link1);
  opens(Ctl::超级链接框2, settings.update_disk_link2);
  opens(Ctl::超级链接框5, settings.maker_site);
}

void MainWindow::Call(const std::function<void()>& handler) {
  if (!handler) return;
  ++running_handlers_;
  handler();
  --running_handlers_;
  if (running_handlers_ == 0 && run_ended_) TellRunEnded();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  if (running_handlers_ > 0 && handlers_.closed_during_handler) handlers_.closed_during_handler();
}

void MainWindow::changeEvent(QEvent* event) {
  // Back in front: the notification has been seen or is stale.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && tray_ != nullptr) tray_->hide();
  QWidget::changeEvent(event);
}

RunObserver& MainWindow::RunProgress() {
  return *run_watch_;
}

void MainWindow::HistoryChanged() {
  if (history_ != nullptr && history_->isVisible()) history_->Reload(SavedAccounts());
}

void MainWindow::OpenHistory() {
  if (history_ == nullptr) history_ = new HistoryDialog(this);
  history_->Reload(SavedAccounts());
  history_->show();
  history_->raise();
  history_->activateWindow();
}

// The accounts the file really holds, not the account box's walk, which can make up a name that
// is no account of the member's.
QStringList MainWindow::SavedAccounts() const {
  QStringList accounts;
  for (const Text& name : SavedAccountNames()) accounts.push_back(FromCodePage(name));
  return accounts;
}

std::optional<long long> MainWindow::PointsShown() const {
  bool number = false;
  const long long points = FromCodePage(ReadText(Ctl::信息_积分)).toLongLong(&number);
  return number ? std::optional<long long>(points) : std::nullopt;
}

void MainWindow::TellRunEnded() {
  const RunEnd run = *std::exchange(run_ended_, std::nullopt);
  if (isActiveWindow()) return;
  QString text = QStringLiteral(u"积分任务已经完成");
  // The gain only when the window shows the same account's points after the run as well; unchanged
  // points say nothing (the run itself does not refresh them).
  const std::optional<long long> after = PointsShown();
  if (run.points_before && after && *after > *run.points_before && ReadText(Ctl::信息_账号) == run.account) {
    text += QStringLiteral(u"：+%1").arg(*after - *run.points_before);
  }
  Notify(text);
}

void MainWindow::Notify(const QString& text) {
  if (notify_) {
    notify_(text);
    return;
  }
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  if (tray_ == nullptr) {
    tray_ = new QSystemTrayIcon(windowIcon(), this);
    tray_->setToolTip(QStringLiteral(u"青岚助手"));
    const auto bring_back = [this] {
      showNormal();
      raise();
      activateWindow();
    };
    connect(tray_, &QSystemTrayIcon::activated, this, bring_back);
    connect(tray_, &QSystemTrayIcon::messageClicked, this, bring_back);
  }
  tray_->show();
  tray_->showMessage(QStringLiteral(u"青岚助手"), text, windowIcon());
}

void MainWindow::OpenLink(const Text& address) const {
  const QUrl url = QUrl::fromUserInput(FromCodePage(address));
  // Settings name web pages: a file, a script or another program's scheme is never opened.
  if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return;
  if (open_link_) {
    open_link_(url);
  } else {
    QDesktopServices::openUrl(url);
  }
}

void MainWindow::CentreOnScreen() {
  const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame = frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

QWidget* MainWindow::Find(Ctl control) const {
  return controls_[static_cast<std::size_t>(control)];
}

Text MainWindow::StatusPart(int part) const {
  return ToCodePage(status_->Part(part));
}

int MainWindow::CurrentPage() const {
  return tabs_->CurrentPage();
}

void MainWindow::SetText(Ctl control, const Text& text) {
  QWidget* widget = Find(control);
  const QString value = FromCodePage(text);
  if (auto* edit = dynamic_cast<QLineEdit*>(widget)) {
    edit->setText(value);
  } else if (auto* combo = dynamic_cast<QComboBox*>(widget)) {
    combo->setEditText(value);
  } else if (auto* multi = dynamic_cast<QPlainTextEdit*>(widget)) {
    multi->setPlainText(ToLf(value));
  } else if (auto* label = dynamic_cast<QLabel*>(widget)) {
    label->setText(ToLf(value));
  } else if (auto* button = dynamic_cast<QAbstractButton*>(widget)) {
    button->setText(ToLf(value));
  } else if (auto* group = dynamic_cast<QGroupBox*>(widget)) {
    group->setTitle(value);
  }
}

Text MainWindow::ReadText(Ctl control) const {
  QWidget* widget = Find(control);
  if (auto* edit = dynamic_cast<QLineEdit*>(widget)) return ToCodePage(edit->text());
  if (auto* combo = dynamic_cast<QComboBox*>(widget)) return ToCodePage(combo->currentText());
  if (auto* multi = dynamic_cast<QPlainTextEdit*>(widget)) return ToCodePage(ToCrLf(multi->toPlainText()));
  if (auto* label = dynamic_cast<QLabel*>(widget)) return ToCodePage(ToCrLf(label->text()));
  if (auto* button = dynamic_cast<QAbstractButton*>(widget)) return ToCodePage(ToCrLf(button->text()));
  if (auto* group = dynamic_cast<QGroupBox*>(widget)) return ToCodePage(group->title());
  return {};
}

bool MainWindow::IsTicked(Ctl control) const {
  const auto* box = FindAs<QCheckBox>(control);
  return box != nullptr && box->isChecked();
}

void MainWindow::SetTicked(Ctl control, bool ticked) {
  if (auto* box = FindAs<QCheckBox>(control)) box->setChecked(ticked);
}

void MainWindow::SetEnabled(Ctl control, bool enabled) {
  if (QWidget* widget = Find(control)) widget->setEnabled(enabled);
}

bool MainWindow::IsShown(Ctl control) const {
  const QWidget* widget = Find(control);
  return widget != nullptr && !widget->isHidden();
}

void MainWindow::SetShown(Ctl control, bool shown) {
  if (QWidget* widget = Find(control)) widget->setHidden(!shown);
}

void MainWindow::SetPicture(Ctl control, const Bytes& image) {
  auto* picture = FindAs<PressableLabel>(control);
  if (picture == nullptr) return;
  QByteArray bytes = QByteArray::fromRawData(image.data(), static_cast<qsizetype>(image.size()));
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer);
  const QSize size = reader.size();  // from the file's header, before anything unpacks
  QImage decoded;
  if (!image.empty() && (!size.isValid() || qint64{size.width()} * size.height() <= kMaxPicturePixels)) {
    decoded = reader.read();
  }
  if (decoded.isNull()) {
    picture->clear();
    return;
  }
  picture->setPixmap(
      QPixmap::fromImage(decoded.scaled(picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void MainWindow::SelectPage(Ctl control, int index) {
  if (auto* tabs = FindAs<TabControl>(control)) tabs->SetCurrentPage(index);
}

void MainWindow::AddItem(Ctl control, const Text& item) {
  auto* combo = FindAs<QComboBox>(control);
  if (combo == nullptr) return;
  // Qt makes the first item of an empty list current; adding must leave the box's text alone.
  const int current = combo->currentIndex();
  const QString typed = combo->currentText();
  combo->addItem(FromCodePage(item));
  if (combo->currentIndex() != current) {
    combo->setCurrentIndex(current);
    combo->setEditText(typed);
  }
}

void MainWindow::SelectItem(Ctl control, int index) {
  auto* combo = FindAs<QComboBox>(control);
  if (combo == nullptr || index < 0 || index >= combo->count()) return;
  combo->setCurrentIndex(index);
  combo->setEditText(combo->itemText(index));  // also when the item was current but its text was typed over
}

void MainWindow::SetStatusPart(int part, const Text& text) {
  status_->SetPart(part, FromCodePage(text));
}

void MainWindow::ShowMessage(const Text& text, const Text& title) {
  if (show_message_) {
    show_message_(text, title);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, FromCodePage(title), ToLf(FromCodePage(text)), QMessageBox::Ok,
                  nullptr);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace qinglan
