#include "account/key_file.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>

#include "account/profile_file.h"

namespace qinglan {

static_assert(kPasswordKeySize == crypto_secretbox_KEYBYTES);

KeyFile ReadKeyFile(const QString& path, SecureBuffer& key) {
  if (!QFileInfo::exists(path)) return KeyFile::kMissing;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return KeyFile::kUnreadable;
  SecureBuffer buffer(kPasswordKeySize + 1);
  if (!buffer.ok()) return KeyFile::kUnreadable;
  const qint64 got = file.read(reinterpret_cast<char*>(buffer.data()), static_cast<qint64>(buffer.size()));
  if (got < 0) return KeyFile::kUnreadable;
  // Zeros are what another copy leaves for a moment when it wipes a key it moved into the keyring;
  // they are no key of ours, and sealing under them would seal under a key everyone knows.
  if (static_cast<std::size_t>(got) != kPasswordKeySize ||
      sodium_is_zero(buffer.data(), kPasswordKeySize) == 1) {
    return KeyFile::kWrongSize;
  }
  buffer.ShrinkTo(kPasswordKeySize);
  key = std::move(buffer);
  return key.size() == kPasswordKeySize ? KeyFile::kUsable : KeyFile::kUnreadable;
}

bool PlaceKeyFile(const QString& path, KeyFile found, SecureBuffer& key, bool adopt_theirs) {
  QTemporaryFile temp(path + QStringLiteral(u".XXXXXX"));
  if (!temp.open()) return false;
  temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (::write(temp.handle(), key.data(), key.size()) != static_cast<ssize_t>(key.size()) ||
      ::fsync(temp.handle()) != 0) {
    return false;
  }
  if (found == KeyFile::kWrongSize) QFile::remove(path);
  if (temp.rename(path)) {
    temp.setAutoRemove(false);  // it is ours for good now, not a temporary
    return true;
  }
  return adopt_theirs && ReadKeyFile(path, key) == KeyFile::kUsable;
}

KeyTrust CheckKeyFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::lstat(name.constData(), &st) != 0) return errno == ENOENT ? KeyTrust::kMissing : KeyTrust::kRefused;
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return KeyTrust::kRefused;
  }
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod(name.constData(), S_IRUSR | S_IWUSR) != 0) {
    return KeyTrust::kRefused;
  }
  return KeyTrust::kTrusted;
}

bool TrustedFileKey(const QString& path, SecureBuffer& key) {
  return CheckKeyFile(path) == KeyTrust::kTrusted && ReadKeyFile(path, key) == KeyFile::kUsable;
}

bool WipeAndRemoveKeyFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const unsigned char zeros[kPasswordKeySize] = {};
  const bool wiped =
      ::write(fd, zeros, sizeof zeros) == static_cast<ssize_t>(sizeof zeros) && ::fsync(fd) == 0;
  ::close(fd);
  return wiped && ::unlink(name.constData()) == 0;
}

SecureBuffer FileSealingKey(const QString& path) {
  if (sodium_init() < 0) return {};
  if (!EnsurePrivateFolder(QFileInfo(path).absolutePath())) return {};
  if (CheckKeyFile(path) == KeyTrust::kRefused) return {};
  SecureBuffer key;
  const KeyFile found = ReadKeyFile(path, key);
  if (found == KeyFile::kUsable) return key;
  if (found == KeyFile::kUnreadable) return {};
  SecureBuffer fresh(kPasswordKeySize);
  if (fresh.size() != kPasswordKeySize) return {};
  randombytes_buf(fresh.data(), fresh.size());
  if (!PlaceKeyFile(path, found, fresh, true)) return {};
  return fresh;
}

QStringList MakeOwnerOnly(const QStringList& files, const QStringList& folders) {
  QStringList changed;
  const auto tighten = [&changed](const QString& path, bool folder) {
    if (path.isEmpty()) return;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || st.st_uid != ::geteuid()) return;
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return;
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) == 0) return;
    const mode_t mode = folder ? S_IRWXU : (S_IRUSR | S_IWUSR);
    if (::chmod(name.constData(), mode) == 0) changed.push_back(path);
  };
  for (const QString& folder : folders) tighten(folder, true);
  for (const QString& file : files) tighten(file, false);
  return changed;
}

}  // namespace qinglan
