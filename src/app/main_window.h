// The one main window: every control of the fixed layout, the status line, and the control
// operations the login and task logic use, by control identifier.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/controls.h"
#include "core/settings.h"
#include "tasks/runner.h"

class QSystemTrayIcon;

namespace qinglan {

class HistoryDialog;
class StatusLine;
class StatusLineEnd;
class TabControl;

// What the window's user events run. An empty function does nothing.
struct WindowHandlers {
  std::function<void()> login_clicked;           // 登陆
  std::function<void()> logout_clicked;          // 退出
  std::function<void()> picture_pressed;         // 图片框1, left button
  std::function<void()> account_picked;          // 登陆_账号, an item picked by the user
  std::function<void()> sign_in_clicked;         // 签到
  std::function<void()> refresh_points_pressed;  // 超级链接框3, left button
  std::function<void()> run_tasks_clicked;       // 任务完成
  std::function<void()> task_notes_pressed;      // 超级链接框4, left button
  // The window was closed while a handler was still running (waiting in a pause): the program ends
  // there, so the rest of that handler's requests are never sent.
  std::function<void()> closed_during_handler;
};

// Shows a message box and returns when it is closed; text and title are code-page-936 text.
using MessageBoxFn = std::function<void(const Text& text, const Text& title)>;
// Hands an address to the default web browser.
using LinkOpenerFn = std::function<void(const QUrl& url)>;
// Tells the user something while the window is not in front: a desktop notification.
using NotifierFn = std::function<void(const QString& text)>;

class MainWindow : public QWidget, public Controls {
 public:
  explicit MainWindow(const Settings& settings);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  void SetHandlers(WindowHandlers handlers) { handlers_ = std::move(handlers); }
  // Seams: tests answer message boxes, record opened links and notifications instead of the real
  // ones. Without a notifier, a notification goes to the desktop's tray where there is one.
  void SetMessageBox(MessageBoxFn show) { show_message_ = std::move(show); }
  void SetLinkOpener(LinkOpenerFn open) { open_link_ = std::move(open); }
  void SetNotifier(NotifierFn notify) { notify_ = std::move(notify); }

  // The one-click run's progress in the free end of the status line. When the handler that ran the
  // run returns and the window is not active, a notification says the run is done (with the points
  // gained when 信息_积分 shows more than at the start). The services' observer tells it.
  RunObserver& RunProgress();
  // The history file has changed (a run's end was written): an open history dialog reads it again.
  void HistoryChanged();
  [[nodiscard]] StatusLineEnd* StatusEnd() const { return status_end_; }
  // The history dialog once the link opened it, else null.
  [[nodiscard]] HistoryDialog* History() const { return history_; }

  // Moves the window so that it is centred on its screen.
  void CentreOnScreen();

  [[nodiscard]] Text StatusPart(int part) const;
  [[nodiscard]] int CurrentPage() const;

  // Controls
  void SetText(Ctl control, const Text& text) override;
  [[nodiscard]] Text ReadText(Ctl control) const override;
  [[nodiscard]] bool IsTicked(Ctl control) const override;
  void SetTicked(Ctl control, bool ticked) override;
  void SetEnabled(Ctl control, bool enabled) override;
  [[nodiscard]] bool IsShown(Ctl control) const override;
  void SetShown(Ctl control, bool shown) override;
  void SetPicture(Ctl control, const Bytes& image) override;
  void SelectPage(Ctl control, int index) override;
  void AddItem(Ctl control, const Text& item) override;
  void SelectItem(Ctl control, int index) override;
  void SetStatusPart(int part, const Text& text) override;
  void ShowMessage(const Text& text, const Text& title) override;
  using Controls::ShowMessage;

 private:
  void Build(const Settings& settings);
  void ConnectEvents(const Settings& settings);
  [[nodiscard]] QWidget* Find(Ctl control) const;
  template <class W>
  [[nodiscard]] W* FindAs(Ctl control) const {
    return dynamic_cast<W*>(Find(control));
  }
  void OpenLink(const Text& address) const;
  void Call(const std::function<void()>& handler);
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void OpenHistory();
  [[nodiscard]] QStringList SavedAccounts() const;
  [[nodiscard]] std::optional<long long> PointsShown() const;
  void TellRunEnded();
  void Notify(const QString& text);

  class RunWatch;
  friend class RunWatch;

  std::array<QWidget*, kControlCount> controls_{};
  TabControl* tabs_ = nullptr;
  StatusLine* status_ = nullptr;
  WindowHandlers handlers_;
  MessageBoxFn show_message_;
  LinkOpenerFn open_link_;
  NotifierFn notify_;
  StatusLineEnd* status_end_ = nullptr;
  HistoryDialog* history_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  std::unique_ptr<RunWatch> run_watch_;
  struct RunEnd {
    Text account;  // 信息_账号 as the run started
    std::optional<long long> points_before;
  };
  std::optional<RunEnd> run_ended_;  // to be told once the handler that ran it returns
  int running_handlers_ = 0;         // more than one while a handler runs inside another's pause
};

}  // namespace qinglan
