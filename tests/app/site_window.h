// The real main window, offscreen, wired to the program's own handlers and talking to the practice
// site on a free loopback port; HOME and the XDG folders in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "app/startup.h"
#include "app/window_runs.h"
#include "app_test_support.h"
#include "core/services.h"
#include "practice-site/site.h"
#include "support/scaled_pauses.h"

namespace qinglan::testing {

// Forwards every operation to the window and records each status write, in order.
class RecordingControls : public ForwardingControls {
 public:
  explicit RecordingControls(MainWindow& window) : ForwardingControls(window) {}

  std::vector<std::pair<int, Text>> status_writes;

  void SetStatusPart(int part, const Text& text) override {
    status_writes.emplace_back(part, text);
    if (on_status_write) on_status_write(part, text);
    ForwardingControls::SetStatusPart(part, text);
  }

  std::function<void(int, const Text&)> on_status_write;
};

class SiteWindowTest : public ::testing::Test {
 protected:
  SiteWindowTest() : home_dir_(), home_(home_dir_.path()) { TestApplication(); }

  void SetUp() override {
    ASSERT_TRUE(home_dir_.isValid());
    ASSERT_TRUE(site_.Start());
    const std::string ini = home_dir_.filePath(QStringLiteral("site.ini")).toStdString();
    std::ofstream(ini, std::ios::binary) << site_.SettingsIni();
    settings_ = ReadSettingsFile(ini);
  }

  void TearDown() override { site_.Stop(); }

  // The window as start-up makes it, before the created event.
  MainWindow& Window() {
    if (!window_) {
      window_ = std::make_unique<MainWindow>(settings_);
      controls_ = std::make_unique<RecordingControls>(*window_);
      window_->SetMessageBox([this](const Text& text, const Text& title) {
        messages_.emplace_back(text, title);
        if (on_message) on_message(text, title);
      });
      window_->SetLinkOpener([](const QUrl&) {});
      window_->SetHandlers(MakeHandlers(*controls_, session_, Svc(), runs_, progress_));
    }
    return *window_;
  }
  // What the window's handlers work with: settings_ (read at each use), a web client with
  // engine_limits_ (made on first use, so a test sets the limits first), and pauses_.
  const Services& Svc() {
    if (!services_) {
      web_ = std::make_unique<WebClient>(engine_limits_);
      services_ = std::make_unique<Services>(Services{settings_, *web_, pauses_});
    }
    return *services_;
  }
  // The observer of one-click runs the handlers tell (the services are shared with the handlers).
  void SetRunObserver(RunObserver* observer) {
    progress_ = observer;
    if (window_) window_->SetHandlers(MakeHandlers(*controls_, session_, Svc(), runs_, progress_));
  }
  RecordingControls& Recorder() {
    Window();
    return *controls_;
  }

  // A user's left click on a control, by name.
  void Click(Ctl control) {
    QWidget* widget = Window().findChild<QWidget*>(Unicode(control));
    ASSERT_NE(widget, nullptr) << Unicode(control).toStdString();
    ASSERT_TRUE(widget->isEnabled()) << Unicode(control).toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  }
  bool Enabled(Ctl control) {
    QWidget* widget = Window().findChild<QWidget*>(Unicode(control));
    return widget != nullptr && widget->isEnabled();
  }
  Text Label(Ctl control) { return Window().ReadText(control); }

  // Requests the site received, as "METHOD target".
  std::vector<std::string> RequestLines() const {
    std::vector<std::string> lines;
    for (const auto& r : site_.Requests()) {
      if (r.listener == "http") lines.push_back(r.method + " " + r.target);
    }
    return lines;
  }

  QTemporaryDir home_dir_;
  ScopedHome home_;
  practice::PracticeSite site_;
  Settings settings_;
  EngineLimits engine_limits_;
  WindowRuns* runs_ = nullptr;       // the history and run-lock wrapper of the handlers, when a test sets one
  RunObserver* progress_ = nullptr;  // told of one-click runs when runs_ is not set
  ScaledPauses pauses_{1};           // real time unless a test scales it
  Session session_;
  std::vector<std::pair<Text, Text>> messages_;
  std::function<void(const Text&, const Text&)> on_message;

 private:
  std::unique_ptr<WebClient> web_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<RecordingControls> controls_;
};

}  // namespace qinglan::testing
