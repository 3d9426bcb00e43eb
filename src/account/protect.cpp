#include "account/protect.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "account/profile_file.h"
#include "core/folders.h"

namespace qinglan {
namespace {

constexpr std::size_t kKeySize = crypto_secretbox_KEYBYTES;
constexpr std::size_t kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr std::size_t kMacSize = crypto_secretbox_MACBYTES;
constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;

// The key in memory, wiped when it goes.
struct SecretKey {
  std::array<unsigned char, kKeySize> bytes{};
  SecretKey() = default;
  SecretKey(const SecretKey&) = delete;
  SecretKey& operator=(const SecretKey&) = delete;
  ~SecretKey() { sodium_memzero(bytes.data(), bytes.size()); }
};

enum class KeyFile { kUsable, kMissing, kWrongSize, kUnreadable };

KeyFile ReadKey(const QString& path, SecretKey& key) {
  if (!QFileInfo::exists(path)) return KeyFile::kMissing;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return KeyFile::kUnreadable;
  std::array<char, kKeySize + 1> buffer{};
  const qint64 got = file.read(buffer.data(), static_cast<qint64>(buffer.size()));
  if (got < 0) return KeyFile::kUnreadable;
  const bool right_size = static_cast<std::size_t>(got) == kKeySize;
  if (right_size) std::memcpy(key.bytes.data(), buffer.data(), kKeySize);
  sodium_memzero(buffer.data(), buffer.size());
  return right_size ? KeyFile::kUsable : KeyFile::kWrongSize;
}

// Writes a fresh key beside path and moves it into place only if nothing is there, so a key another
// run has just made is kept (passwords may already be sealed with it) and a crash never leaves half
// a key. A file of the wrong size holds no usable key and opens nothing; it is replaced.
bool CreateKey(const QString& path, KeyFile found, SecretKey& key) {
  randombytes_buf(key.bytes.data(), key.bytes.size());
  QTemporaryFile temp(path + QStringLiteral(u".XXXXXX"));
  if (!temp.open()) return false;
  temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const auto size = static_cast<qint64>(kKeySize);
  if (temp.write(reinterpret_cast<const char*>(key.bytes.data()), size) != size || !temp.flush() ||
      ::fsync(temp.handle()) != 0) {
    return false;
  }
  if (found == KeyFile::kWrongSize) QFile::remove(path);
  if (temp.rename(path)) {
    temp.setAutoRemove(false);  // it is ours for good now, not a temporary
    return true;
  }
  // Someone else's key got there first: use theirs.
  return ReadKey(path, key) == KeyFile::kUsable;
}

// Whether the key file may seal passwords. It may not when it is a link (it could lead to a key
// someone else knows), when it is not a plain file, or when another user owns it or may write it.
// One that others may only read is made owner-only first (it should have been all along).
enum class KeyTrust { kMissing, kTrusted, kRefused };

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

const unsigned char* Uchars(const char* p) {
  return reinterpret_cast<const unsigned char*>(p);
}
unsigned char* Uchars(char* p) {
  return reinterpret_cast<unsigned char*>(p);
}

}  // namespace

QString PasswordKeyPath() {
  return ConfigFolder() + QStringLiteral(u"/password.key");
}

std::optional<Text> ProtectPassword(std::string_view password, const QString& key_file) {
  if (sodium_init() < 0) return std::nullopt;
  if (!EnsurePrivateFolder(QFileInfo(key_file).absolutePath())) return std::nullopt;
  if (CheckKeyFile(key_file) == KeyTrust::kRefused) return std::nullopt;
  SecretKey key;
  const KeyFile found = ReadKey(key_file, key);
  if (found == KeyFile::kUnreadable) return std::nullopt;
  if (found != KeyFile::kUsable && !CreateKey(key_file, found, key)) return std::nullopt;

  std::string box(kNonceSize + kMacSize + password.size(), '\0');
  randombytes_buf(box.data(), kNonceSize);
  if (crypto_secretbox_easy(Uchars(box.data() + kNonceSize), Uchars(password.data()), password.size(),
                            Uchars(box.data()), key.bytes.data()) != 0) {
    return std::nullopt;
  }
  std::string encoded(sodium_base64_encoded_len(box.size(), kVariant), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), Uchars(box.data()), box.size(), kVariant);
  encoded.resize(std::strlen(encoded.c_str()));
  return Text(kProtectedMark) + encoded;
}

Text UnprotectPassword(std::string_view stored, const QString& key_file) {
  if (!stored.starts_with(kProtectedMark)) return Text(stored);
  const std::string_view encoded = stored.substr(kProtectedMark.size());
  if (sodium_init() < 0) return {};
  SecretKey key;
  if (ReadKey(key_file, key) != KeyFile::kUsable) return {};

  std::string box(encoded.size(), '\0');
  std::size_t box_size = 0;
  const char* end = nullptr;
  if (sodium_base642bin(Uchars(box.data()), box.size(), encoded.data(), encoded.size(), nullptr, &box_size,
                        &end, kVariant) != 0 ||
      end != encoded.data() + encoded.size() || box_size < kNonceSize + kMacSize) {
    return {};
  }
  std::string password(box_size - kNonceSize - kMacSize, '\0');
  if (crypto_secretbox_open_easy(Uchars(password.data()), Uchars(box.data() + kNonceSize),
                                 box_size - kNonceSize, Uchars(box.data()), key.bytes.data()) != 0) {
    return {};
  }
  return BytesToText(Bytes(std::move(password)));
}

}  // namespace qinglan
