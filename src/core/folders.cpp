#include "core/folders.h"

#include <QDir>
#include <QStandardPaths>

namespace qinglan {

namespace {

// Qt's lookup of one XDG base folder, held to the rule this Qt leaves out: a relative path in the
// variable is invalid and is ignored.
QString BaseFolder(QStandardPaths::StandardLocation location, const char* variable,
                   const QString& under_home) {
  const QString set = qEnvironmentVariable(variable);
  if (!set.isEmpty() && QDir::isRelativePath(set)) return QDir::homePath() + under_home;
  return QStandardPaths::writableLocation(location);
}

}  // namespace

QString ConfigHome() {
  return BaseFolder(QStandardPaths::GenericConfigLocation, "XDG_CONFIG_HOME", QStringLiteral(u"/.config"));
}

QString DataHome() {
  return BaseFolder(QStandardPaths::GenericDataLocation, "XDG_DATA_HOME", QStringLiteral(u"/.local/share"));
}

QString DataFolder() {
  return DataHome() + QStringLiteral(u"/qinglan");
}

QString ConfigFolder() {
  return ConfigHome() + QStringLiteral(u"/qinglan");
}

}  // namespace qinglan
