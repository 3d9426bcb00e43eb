// The program's life: start-up, the main window's created event, clean-up at exit.
#pragma once

#include "app/appearance.h"
#include "app/main_window.h"
#include "core/services.h"
#include "core/session.h"

namespace qinglan {

enum class StartupOutcome { kShowWindow, kEndProgram };

// The main window's created event: all controls exist, the window is not shown yet. kEndProgram ends
// the program (exit code 0) without ever showing the window.
StartupOutcome OnMainWindowCreated(Controls& controls, Session& session, const Services& services);

class WindowRuns;

// What the window's user events run. With runs, the logins, sign-ins and one-click runs go through
// it (the history, the run lock).
WindowHandlers MakeHandlers(Controls& controls, Session& session, const Services& services,
                            WindowRuns* runs = nullptr);

// Releases the session; writes nothing.
void CleanUpAtExit(Session& session);

// Settings and services, window, created event, shown window, message loop, clean-up. Needs the
// QApplication.
int RunProgram();

// The program's entry: --help, --version and Qt's own options; anything else is an error (exit code 2).
int RunStartup(int argc, char** argv);

}  // namespace qinglan
