// The baseline of the start-up benchmark: a bare Qt window of the program's size, shown, then
// handled exactly as the program's screenshot mode handles its window (bench/shown_window.h).
// With --text the window also shows one line of Chinese text in the program's font, so the fonts
// are loaded as in the program: a second baseline that tells the cost of text from the rest.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>
#include <string>

#include "shown_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setFixedSize(817, 188);
  if (argc > 1 && std::string(argv[1]) == "--text") {
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(11);
    QApplication::setFont(font);
    auto* label = new QLabel(QStringLiteral(u"辅助状态：青岚助手"), &window);
    label->move(8, 8);
  }
  return qinglan::bench::ShowSaveAndQuit(window, "bare_window.png");
}
