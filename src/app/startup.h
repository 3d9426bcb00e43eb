// The program's life: start-up, the main window's created event, clean-up at exit.
#pragma once

#include "app/appearance.h"
#include "app/command_line.h"
#include "app/main_window.h"
#include "core/services.h"
#include "core/session.h"
#include "tasks/runner.h"

namespace qinglan {

enum class StartupOutcome { kShowWindow, kEndProgram };

class WindowRuns;

// The main window's created event: all controls exist, the window is not shown yet. kEndProgram ends
// the program (exit code 0) without ever showing the window. The saved accounts are read with the
// key store of runs; without runs, with one made for the start-up alone.
StartupOutcome OnMainWindowCreated(Controls& controls, Session& session, const Services& services,
                                   WindowRuns* runs = nullptr);

// What the window's user events run, through runs (the history, the run lock); without runs, through
// window runs of their own that keep no history and tell progress of one-click runs. While a handler
// runs, requests wait through a WindowWaiter: the window stays alive.
WindowHandlers MakeHandlers(Controls& controls, Session& session, const Services& services,
                            WindowRuns* runs = nullptr, RunObserver* progress = nullptr);

// Releases the session; writes nothing.
void CleanUpAtExit(Session& session);

// Settings and services, window, created event, shown window, message loop, clean-up. Needs the
// QApplication.
int RunProgram(const WindowOptions& options = {});

// The program's entry: --help, --version and Qt's own options; anything else is an error (exit code 2).
int RunStartup(int argc, char** argv);

}  // namespace qinglan
