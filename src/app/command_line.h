// The window program's command line: --help, --version and --screenshot, and nothing else of its own. Qt's
// own options (-platform, -style, -reverse and the others) are Qt's: the QApplication takes them.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace qinglan {

// Before the QApplication exists, so that no display is needed: --help (-h) prints the usage,
// --version (-v) "qinglan VERSION", both on stdout; the exit code to end with then (0), else nothing.
[[nodiscard]] std::optional<int> AnswerHelpOrVersion(int argc, char** argv);

// Before the QApplication too: an argument neither the program nor Qt knows is told on stderr with
// the usage, and the exit code is 2, with or without a display.
[[nodiscard]] std::optional<int> RefuseUnknownArguments(int argc, char** argv);

// What the window is asked to do besides opening.
struct WindowOptions {
  QString screenshot;       // --screenshot FILE: once shown, save a PNG picture of the window there and end
  int screenshot_page = 0;  // --screenshot-page N: the page (0 to 3) that picture shows
};

// Once the QApplication took its options out: anything left (an unknown option, any other argument,
// a page that is not 0 to 3) is an error, said on stderr, and the exit code is 2; --help-all prints
// the usage with Qt's options and ends the program. Nothing: go on and open the window, with
// *options as asked.
[[nodiscard]] std::optional<int> CheckRemainingArguments(const QStringList& arguments,
                                                         WindowOptions* options);

}  // namespace qinglan
