// A throw-away home for one test: the per-user data and config folders point into a temporary
// folder, and the environment is put back afterwards. Helpers read and write real files there.
#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <string>

namespace qinglan::test_support {

class PrivateHome {
 public:
  PrivateHome()
      : data_home_(dir_.path() + QStringLiteral(u"/data")),
        config_home_(dir_.path() + QStringLiteral(u"/config")),
        old_data_(qgetenv("XDG_DATA_HOME")),
        old_config_(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("XDG_DATA_HOME", QFile::encodeName(data_home_));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_home_));
  }
  ~PrivateHome() {
    qputenv("XDG_DATA_HOME", old_data_);
    qputenv("XDG_CONFIG_HOME", old_config_);
  }
  PrivateHome(const PrivateHome&) = delete;
  PrivateHome& operator=(const PrivateHome&) = delete;

  [[nodiscard]] bool valid() const { return dir_.isValid(); }
  [[nodiscard]] QString root() const { return dir_.path(); }
  [[nodiscard]] const QString& data_home() const { return data_home_; }
  [[nodiscard]] const QString& config_home() const { return config_home_; }

 private:
  QTemporaryDir dir_;
  QString data_home_;
  QString config_home_;
  QByteArray old_data_;
  QByteArray old_config_;
};

inline std::optional<std::string> ReadFileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

inline bool WriteFileBytes(const QString& path, const std::string& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

// The permission bits of path, or -1 when it is not there.
inline int ModeOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

}  // namespace qinglan::test_support
