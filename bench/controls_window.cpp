// A second start-up baseline: the program's own window, every control built from the layout table in
// the program's font and look, shown and handled like bench/bare_window, with none of the start-up's
// work around it (no settings file, no server-info request, no account file). What the window alone
// costs; the program's start-up less this is what its own work costs.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/appearance.h"
#include "app/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  qinglan::SetUpApplication();
  qinglan::SwitchThemedLookOn();
  qinglan::MainWindow window(qinglan::DefaultSettings());
  window.show();
  const char* file = std::getenv("QINGLAN_SCREENSHOT");
  const std::string path = file != nullptr ? file : "controls_window.png";
  QTimer::singleShot(100, &window, [&window, &path] {
    if (!window.grab().save(QString::fromLocal8Bit(path), "PNG")) QApplication::exit(1);
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    QApplication::exit(0);
  });
  return QApplication::exec();
}
