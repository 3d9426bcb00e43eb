// A second start-up baseline: the program's own window, every control built from the layout table in
// the program's font and look, shown and handled like bench/bare_window, with none of the start-up's
// work around it (no settings file, no libcurl, no server-info request, no account file). What the window
// alone costs; the program's start-up less this is what its own work costs.
#include <QApplication>

#include "app/appearance.h"
#include "app/main_window.h"
#include "shown_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  qinglan::SetUpApplication();
  qinglan::MainWindow window(qinglan::DefaultSettings());
  qinglan::SwitchThemedLookOn();  // after the window exists, as the program's start-up does
  return qinglan::bench::ShowSaveAndQuit(window, "controls_window.png");
}
