// A second start-up baseline: the program's own window, every control built from the layout table in
// the program's font and look, shown and handled like bench/bare_window, with none of the start-up's
// work around it (no settings file, no libcurl, no server-info request, no account file). What the window
// alone costs; the program's start-up less this is what its own work costs.
// With --curl it also loads libcurl and runs its global set-up as the program's start-up does when a
// server-info source is set (on a thread of its own once Qt is up, waited for once the window is
// built, where the server-info check first needs it) but sends nothing: what any start-up that must
// ask something over libcurl before showing this window pays, whatever it asks.
#include <QApplication>
#include <string_view>

#include "app/appearance.h"
#include "app/main_window.h"
#include "net/curl_library.h"
#include "shown_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool with_curl = argc > 1 && std::string_view(argv[1]) == "--curl";
  qinglan::SetUpApplication();
  if (with_curl) qinglan::StartLoadingCurl();
  qinglan::MainWindow window(qinglan::DefaultSettings());
  qinglan::SwitchThemedLookOn();  // after the window exists, as the program's start-up does
  if (with_curl && qinglan::Curl() == nullptr) return 1;
  return qinglan::bench::ShowSaveAndQuit(window, "controls_window.png");
}
