// The baseline of the start-up benchmark: a bare Qt window of the program's size, shown, then
// handled exactly as the program's screenshot mode handles its window: 100 ms after showing, its
// picture is saved to $QINGLAN_SCREENSHOT, the path printed and the program ends with 0.
// With --text the window also shows one line of Chinese text in the program's font, so the fonts
// are loaded as in the program: a second baseline that tells the cost of text from the rest.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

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
  window.show();
  const char* file = std::getenv("QINGLAN_SCREENSHOT");
  const std::string path = file != nullptr ? file : "bare_window.png";
  QTimer::singleShot(100, &window, [&window, &path] {
    if (!window.grab().save(QString::fromLocal8Bit(path), "PNG")) QApplication::exit(1);
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    QApplication::exit(0);
  });
  return QApplication::exec();
}
