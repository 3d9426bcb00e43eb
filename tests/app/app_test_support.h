// One QApplication for a whole test binary, set up like the program's own.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/control_ids.h"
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

// Points HOME and the XDG folders into a temporary folder for the test's life; no settings file.
class ScopedHome {
 public:
  explicit ScopedHome(const QString& home) {
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "QINGLAN_SETTINGS"}) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    const std::string h = home.toStdString();
    setenv("HOME", h.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (h + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (h + "/cache").c_str(), 1);
    unsetenv("QINGLAN_SETTINGS");
  }
  ~ScopedHome() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// A control's object name.
inline QString Unicode(Ctl control) {
  const std::u16string_view name = ControlName(control);
  return QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
}

// A code-page-936 text as Qt shows it.
inline QString Unicode(std::string_view ansi) {
  return QString::fromStdU16String(AnsiToUtf16(ansi));
}

// The identifier of the control a table of the tests names by its code-page-936 name; a name the
// window does not have fails the test.
inline Ctl ControlNamed(std::string_view ansi) {
  const QString name = Unicode(ansi);
  for (std::size_t i = 0; i < kControlCount; ++i) {
    if (Unicode(static_cast<Ctl>(i)) == name) return static_cast<Ctl>(i);
  }
  ADD_FAILURE() << "no control named " << name.toStdString();
  return Ctl::分组框1;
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
