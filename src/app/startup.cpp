#include "app/startup.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/account_store.h"
#include "account/key_store.h"
#include "account/login.h"
#include "app/account_box.h"
#include "app/command_line.h"
#include "app/key_notice_text.h"
#include "app/layout.h"
#include "app/server_info_shown.h"
#include "app/window_runs.h"
#include "app/window_waiter.h"
#include "cli/setting_words.h"
#include "core/language.h"
#include "core/session_bus.h"
#include "core/stop_signals.h"
#include "net/curl_library.h"
#include "runs/outcome.h"
#include "tasks/runner.h"
#include "text/codepage.h"

namespace qinglan {

namespace {

// The text of the notes box behind 说明, and its title.
constexpr std::string_view kTaskNotes =
    "1.新人任务,每个账号仅能完成一次,且部分任务需要手动完成\r\n"
    "2.日常任务,回复动态,动态点赞,关注用户如果需要验证码,请手动输入,然后再用助手操作\r\n"
    "3.特殊任务,每天可以完成一次,默认可以领取全部奖励！";
constexpr std::string_view kTaskNotesTitle = "任务说明";

// --screenshot FILE: once shown, save a picture of the window there and quit; with
// --screenshot-page N on page n.
void ScheduleScreenshot(MainWindow& window, const WindowOptions& options) {
  if (options.screenshot.isEmpty()) return;
  window.SelectPage(Ctl::高级选择夹1, options.screenshot_page);
  QTimer::singleShot(100, &window, [&window, path = options.screenshot] {
    if (window.grab().save(path, "PNG")) {
      std::printf("%s\n", path.toLocal8Bit().constData());
      std::fflush(stdout);
      QApplication::exit(0);
    } else {
      std::fprintf(stderr, "qinglan: cannot save the screenshot to %s\n", path.toLocal8Bit().constData());
      QApplication::exit(1);
    }
  });
}

class CleanUpGuard {
 public:
  explicit CleanUpGuard(Session& session) : session_(session) {}
  CleanUpGuard(const CleanUpGuard&) = delete;
  CleanUpGuard& operator=(const CleanUpGuard&) = delete;
  ~CleanUpGuard() { CleanUpAtExit(session_); }

 private:
  Session& session_;
};

}  // namespace

StartupOutcome OnMainWindowCreated(Controls& controls, [[maybe_unused]] Session& session,
                                   const Services& services, WindowRuns* runs) {
  SwitchThemedLookOn();
  std::string none_found;
  if (StartupServerInfoCheck(controls, services.web, services.settings, &none_found) ==
      ServerInfoOutcome::Ended) {
    std::fprintf(stderr, "qinglan: %s\n", none_found.c_str());
    return StartupOutcome::kEndProgram;
  }
  // The key and the saved accounts are the member's alone; said once, when they were not.
  if (const QStringList made = MakeKeyAndAccountFilesPrivate(); !made.isEmpty())
    controls.SetStatusPart(1, KeyNoticeStatusLine({KeyNotice::Kind::kMadePrivate, {}, false, {}, made}));
  std::optional<KeyStore> own_keys;
  if (runs == nullptr) own_keys.emplace(DefaultKeyStoreOptions(/*may_ask_unlock=*/true));
  KeyStore& keys = runs != nullptr ? runs->Keys() : *own_keys;
  LoadAccounts(controls, keys, runs != nullptr ? runs->AccountFile() : AccountFilePath());
  return StartupOutcome::kShowWindow;
}

WindowHandlers MakeHandlers(Controls& controls, Session& session, const Services& services, WindowRuns* runs,
                            RunObserver* progress) {
  struct Shared {
    std::unique_ptr<WindowRuns> own_runs;
    WindowWaiter waiter;
  };
  auto shared = std::make_shared<Shared>();
  if (runs == nullptr) {
    shared->own_runs = std::make_unique<WindowRuns>(QString(), progress);
    runs = shared->own_runs.get();
  }
  services.web.SetWaiter(&shared->waiter);
  WindowHandlers h;
  h.login_clicked = [&, runs, shared] { runs->Login(controls, session, services); };
  h.logout_clicked = [&, runs, shared] { runs->Logout(controls, session); };
  h.picture_pressed = [&, runs, shared] { runs->FetchCaptcha(controls, session, services); };
  h.account_picked = [&, runs, shared] { OnAccountPicked(controls, runs->Keys(), runs->AccountFile()); };
  h.sign_in_clicked = [&, runs, shared] { runs->SignIn(controls, session, services); };
  h.refresh_points_pressed = [&, runs, shared] { runs->RefreshPoints(controls, session, services); };
  h.run_tasks_clicked = [&, runs, shared] { runs->RunAllTasks(controls, session, services); };
  h.task_notes_pressed = [&] { controls.ShowMessage(Text(kTaskNotes), Text(kTaskNotesTitle)); };
  h.closed_during_handler = [&, runs, shared] {
    // Closing the window ends the program, also inside a task run's pause or a request: the run
    // stops where it is and is recorded as interrupted, the request under way ends, and every event
    // loop is left so the handler unwinds and the program quits through Qt.
    runs->Close();
    services.web.Cancel();
    QCoreApplication::exit(0);
  };
  return h;
}

void CleanUpAtExit(Session& session) {
  session = Session{};
}

int RunProgram(const WindowOptions& options) {
  Session session;
  const CleanUpGuard clean_up(session);  // runs once, on every way out
  std::vector<SettingWarning> warnings;
  const Settings settings = LoadSettings(&warnings);
  for (const SettingWarning& warning : warnings) {
    std::fprintf(stderr, "qinglan: %s\n",
                 SettingWarningWords(warning, SettingLanguage::kEnglish).toUtf8().constData());
  }
  // With a server-info source the check asks it before the window shows: libcurl loads while the
  // window is built, on a thread of its own. Without one nothing is sent before the member acts,
  // and libcurl, which adds about a fifth to the window's memory, waits for the first request.
  // Not earlier than here: Qt loads its platform plugin while it starts, and the two would only
  // take the loader in turns.
  if (HasServerInfoSource(settings)) StartLoadingCurl();
  const WebClient web;
  RealPauses pauses;
  const Services services{settings, web, pauses};

  MainWindow window(settings);
  WindowRuns runs(HistoryFilePath(), &window.RunProgress());
  runs.history_changed = [&window] { window.HistoryChanged(); };
  window.SetHandlers(MakeHandlers(window, session, services, &runs));
  // SIGINT or SIGTERM ends the window as closing it does: the run in progress is recorded interrupted
  // with the signal's name, the request under way ends, and the program's exit status is 128 + N.
  const StopSignals stop_signals(
      [&runs, &web](int signal_number) {
        QMetaObject::invokeMethod(
            qApp,
            [&runs, &web, signal_number] {
              runs.Stopped(signal_number);
              web.Cancel();
              QCoreApplication::exit(kExitSignalBase + signal_number);
            },
            Qt::QueuedConnection);
      },
      /*hangup=*/false);
  if (!options.screenshot.isEmpty()) {
    // Nobody is there to close a message box: say it on stderr and go on.
    window.SetMessageBox([](const Text& text, const Text& title) {
      std::fprintf(stderr, "%s %s\n", AnsiToUtf8(title).c_str(), AnsiToUtf8(text).c_str());
    });
  }

  // A message box closed while no window is shown yet must not end the program.
  QApplication::setQuitOnLastWindowClosed(false);
  if (OnMainWindowCreated(window, session, services, &runs) == StartupOutcome::kEndProgram) return 0;
  QApplication::setQuitOnLastWindowClosed(true);

  window.CentreOnScreen();
  window.show();
  window.CentreOnScreen();  // again, now that the frame around the window is known
  ScheduleScreenshot(window, options);
  return QApplication::exec();
}

int RunStartup(int argc, char** argv) {
  MarkMissingSessionBus();  // before anything may reach for a bus
  if (const std::optional<int> done = AnswerHelpOrVersion(argc, argv)) return *done;
  if (const std::optional<int> refused = RefuseUnknownArguments(argc, argv)) return *refused;
  QApplication app(argc, argv);  // takes Qt's own options (-platform, -style, ...) out of argv
  WindowOptions options;
  if (const std::optional<int> done = CheckRemainingArguments(QCoreApplication::arguments(), &options)) {
    return *done;
  }
  SetUpApplication();
  UseLanguage();  // the history dialog's texts; the window's own stay as they are
  return RunProgram(options);
}

}  // namespace qinglan
