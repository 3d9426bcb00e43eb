// No session bus means none: the variable is marked so that no client launches a bus of its own, and
// a bus there is (named, or in the runtime folder) is left alone.
#include "core/session_bus.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

namespace qinglan {
namespace {

TEST(SessionBus, OnlyAMissingBusIsMarked) {
  QTemporaryDir with_bus;
  QTemporaryDir without_bus;
  ASSERT_TRUE(with_bus.isValid() && without_bus.isValid());
  QFile socket(with_bus.filePath(QStringLiteral("bus")));
  ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
  socket.close();
  struct Case {
    const char* address;  // nullptr: unset
    QString runtime;      // empty: unset
    bool marked;
    QByteArray after;
  };
  const Case cases[] = {
      {nullptr, QString(), true, "disabled:"},
      {nullptr, without_bus.path(), true, "disabled:"},
      {"", without_bus.path(), true, "disabled:"},
      {nullptr, with_bus.path(), false, ""},
      {"unix:path=/run/user/1000/bus", QString(), false, "unix:path=/run/user/1000/bus"},
  };
  for (const Case& c : cases) {
    if (c.address == nullptr) {
      qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    } else {
      qputenv("DBUS_SESSION_BUS_ADDRESS", c.address);
    }
    if (c.runtime.isEmpty()) {
      qunsetenv("XDG_RUNTIME_DIR");
    } else {
      qputenv("XDG_RUNTIME_DIR", c.runtime.toLocal8Bit());
    }
    EXPECT_EQ(MarkMissingSessionBus(), c.marked)
        << (c.address ? c.address : "unset") << " " << c.runtime.toStdString();
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), c.after) << (c.address ? c.address : "unset");
  }
}

}  // namespace
}  // namespace qinglan
