#include "app/appearance.h"

#include <QApplication>
#include <QFont>

#include "qinglan_version.h"

// The resource lives in this static library: nothing would pull it into the program otherwise.
static void InitResources() {
  Q_INIT_RESOURCE(qinglan);
}

namespace qinglan {

namespace {

// Sized in pixels like the layout, so captions fit their controls whatever the screen's DPI.
constexpr int kFontPixelSize = 11;

}  // namespace

void SetUpApplication() {
  QApplication::setApplicationName(QStringLiteral("qinglan"));
  QApplication::setApplicationVersion(QStringLiteral(QINGLAN_VERSION));
  // The installed desktop entry (data/): Wayland finds the window's entry, and so its icon, by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.qinglan.Qinglan"));
  QFont font = QApplication::font();
  font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("Droid Sans Fallback")});
  font.setPixelSize(kFontPixelSize);
  QApplication::setFont(font);
}

QIcon ProgramIcon() {
  static const bool loaded = (InitResources(), true);
  static_cast<void>(loaded);
  return QIcon(QStringLiteral(":/icons/io.github.qinglan.Qinglan.svg"));
}

void SwitchThemedLookOn() {
  QApplication::setStyle(QStringLiteral("Fusion"));
}

}  // namespace qinglan
