// qinglan-history-dialog-shot FILE.png [ACCOUNT]...: shows the "今日 / 历史" dialog over the history
// file the program reads ($XDG_DATA_HOME/qinglan/history.sqlite), the accounts given standing for
// the saved ones, and saves a picture of it once its read is shown; for the documentation's pictures.
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QStringList>
#include <cstdio>

#include "app/history_dialog.h"
#include "core/language.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList arguments = QApplication::arguments().mid(1);
  if (arguments.isEmpty()) {
    std::fprintf(stderr, "usage: qinglan-history-dialog-shot FILE.png [ACCOUNT]...\n");
    return 2;
  }
  qinglan::UseLanguage();  // the program's language for the locale the picture is taken in
  qinglan::HistoryDialog dialog(nullptr);
  dialog.show();
  dialog.Reload(arguments.mid(1));
  QElapsedTimer waited;
  waited.start();
  while (dialog.Reading() && waited.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  // A moment for the window system to draw it.
  while (waited.elapsed() < 1500) QApplication::processEvents(QEventLoop::AllEvents, 10);
  if (!dialog.grab().save(arguments[0])) return 1;
  std::printf("%s\n", arguments[0].toUtf8().constData());
  return 0;
}
