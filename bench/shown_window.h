// How the start-up benchmark's baseline windows run, as the program's --screenshot FILE does: the
// window is shown, 100 ms later its picture is saved to FILE, the path is printed and the program
// ends with 0, or with 1 and nothing printed when the picture cannot be saved.
#pragma once

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qinglan::bench {

inline int ShowSaveAndQuit(QWidget& window, const char* default_file) {
  window.show();
  const QStringList arguments = QCoreApplication::arguments();
  const qsizetype at = arguments.indexOf(QStringLiteral("--screenshot"));
  const std::string path =
      at != -1 && at + 1 < arguments.size() ? arguments[at + 1].toLocal8Bit().toStdString() : default_file;
  QTimer::singleShot(100, &window, [&window, &path] {
    if (!window.grab().save(QString::fromLocal8Bit(path), "PNG")) {
      QApplication::exit(1);
      return;
    }
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    QApplication::exit(0);
  });
  return QApplication::exec();
}

}  // namespace qinglan::bench
