// The one main window: every control of the fixed layout, the status line, and the control
// operations the login and task logic use, by control identifier.
#pragma once

#include <QUrl>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "core/controls.h"
#include "core/settings.h"

namespace qinglan {

class StatusLine;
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

class MainWindow : public QWidget, public Controls {
 public:
  explicit MainWindow(const Settings& settings);

  void SetHandlers(WindowHandlers handlers) { handlers_ = std::move(handlers); }
  // Seams: tests answer message boxes and record opened links instead of the real ones.
  void SetMessageBox(MessageBoxFn show) { show_message_ = std::move(show); }
  void SetLinkOpener(LinkOpenerFn open) { open_link_ = std::move(open); }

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

  std::array<QWidget*, kControlCount> controls_{};
  TabControl* tabs_ = nullptr;
  StatusLine* status_ = nullptr;
  WindowHandlers handlers_;
  MessageBoxFn show_message_;
  LinkOpenerFn open_link_;
  int running_handlers_ = 0;  // more than one while a handler runs inside another's pause
};

}  // namespace qinglan
