// One QApplication for a whole test binary, set up like the program's own.
#pragma once

#include <QApplication>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <ostream>
#include <string_view>

#include "app/startup.h"
#include "text/codepage.h"

namespace qinglan::testing {

inline QApplication& TestApplication() {
  // Never destroyed: widgets of static objects may outlive main().
  static QApplication* app = [] {
    static int argc = 1;
    static char name[] = "app_test";
    static char* argv[] = {name, nullptr};
    auto* created = new QApplication(argc, argv);
    SetUpApplication();
    return created;
  }();
  return *app;
}

// A code-page-936 text as Qt shows it.
inline QString Unicode(std::string_view ansi) {
  return QString::fromStdU16String(AnsiToUtf16(ansi));
}

}  // namespace qinglan::testing

// Readable failure messages for Qt's geometry types.
inline void PrintTo(const QPoint& p, std::ostream* os) {
  *os << "(" << p.x() << ", " << p.y() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* os) {
  *os << s.width() << " x " << s.height();
}
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << "(" << r.x() << ", " << r.y() << ") " << r.width() << " x " << r.height();
}
