#include "account/key_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cerrno>
#include <memory>

#include "account/account_store.h"
#include "account/profile_file.h"
#include "account/protect.h"
#include "core/folders.h"
#include "core/qt_text.h"
#include "text/codepage.h"

namespace qinglan {
namespace {

constexpr std::size_t kKeySize = crypto_secretbox_KEYBYTES;
// Enough sealed passwords from the account file to check a moved key by, read from its start.
constexpr qint64 kSampleBytes = qint64{1} << 20;
constexpr int kMaxSamples = 8;

// --- The key file ------------------------------------------------------------------------------

enum class KeyFile { kUsable, kMissing, kWrongSize, kUnreadable };

// Unbuffered, so the key passes through no buffer of Qt's that is freed unwiped.
KeyFile ReadKey(const QString& path, SecureBuffer& key) {
  if (!QFileInfo::exists(path)) return KeyFile::kMissing;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return KeyFile::kUnreadable;
  SecureBuffer buffer(kKeySize + 1);
  if (!buffer.ok()) return KeyFile::kUnreadable;
  const qint64 got = file.read(reinterpret_cast<char*>(buffer.data()), static_cast<qint64>(buffer.size()));
  if (got < 0) return KeyFile::kUnreadable;
  // Zeros are what another copy leaves for a moment when it wipes a key it moved into the keyring;
  // they are no key of ours, and sealing under them would seal under a key everyone knows.
  if (static_cast<std::size_t>(got) != kKeySize || sodium_is_zero(buffer.data(), kKeySize) == 1) {
    return KeyFile::kWrongSize;
  }
  buffer.ShrinkTo(kKeySize);
  key = std::move(buffer);
  return key.size() == kKeySize ? KeyFile::kUsable : KeyFile::kUnreadable;
}

// Writes key beside path and moves it into place only if nothing is there, so a key another run
// has just made is kept (passwords may already be sealed with it) and a crash never leaves half a
// key. A file of the wrong size holds no usable key and opens nothing; it is replaced. False when
// another key got there first (then read into key when adopt_theirs) or the write failed.
bool PlaceKey(const QString& path, KeyFile found, SecureBuffer& key, bool adopt_theirs) {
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
  return adopt_theirs && ReadKey(path, key) == KeyFile::kUsable;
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

// A trusted key file's key.
bool TrustedFileKey(const QString& path, SecureBuffer& key) {
  return CheckKeyFile(path) == KeyTrust::kTrusted && ReadKey(path, key) == KeyFile::kUsable;
}

// The key once it lives elsewhere: its bytes overwritten on disk first, so the removed file's
// blocks do not keep it. Never through a link (CheckKeyFile refused those already).
bool WipeAndRemoveKeyFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const unsigned char zeros[kKeySize] = {};
  const bool wiped =
      ::write(fd, zeros, sizeof zeros) == static_cast<ssize_t>(sizeof zeros) && ::fsync(fd) == 0;
  ::close(fd);
  return wiped && ::unlink(name.constData()) == 0;
}

// The file key for sealing, made when missing or unusable; as before the keyring was used.
SecureBuffer FileSealingKey(const QString& path) {
  if (sodium_init() < 0) return {};
  if (!EnsurePrivateFolder(QFileInfo(path).absolutePath())) return {};
  if (CheckKeyFile(path) == KeyTrust::kRefused) return {};
  SecureBuffer key;
  const KeyFile found = ReadKey(path, key);
  if (found == KeyFile::kUsable) return key;
  if (found == KeyFile::kUnreadable) return {};
  SecureBuffer fresh(kKeySize);
  if (fresh.size() != kKeySize) return {};
  randombytes_buf(fresh.data(), fresh.size());
  if (!PlaceKey(path, found, fresh, true)) return {};
  return fresh;
}

SecureBuffer CopyOf(const SecureBuffer& key) {
  return SecureBuffer::Copy(key.view());
}

// --- The member's choice -------------------------------------------------------------------------

KeyChoice ReadChoice(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return KeyChoice::kAutomatic;
  const QByteArray word = file.read(64).trimmed();
  if (word == "keyring") return KeyChoice::kKeyring;
  if (word == "file") return KeyChoice::kFile;
  return KeyChoice::kAutomatic;
}

// --- Sealed passwords to check a moved key with ----------------------------------------------------

// The values after "=QLPW1:" in the first MiB of the account file: a key that opens one of them is
// the key those passwords were sealed with.
std::vector<std::string> SealedSamples(const QString& account_file) {
  std::vector<std::string> samples;
  if (account_file.isEmpty()) return samples;
  QFile file(account_file);
  if (!file.open(QIODevice::ReadOnly)) return samples;
  const QByteArray head = file.read(kSampleBytes);
  const std::string_view text(head.constData(), static_cast<std::size_t>(head.size()));
  const std::string marked = "=" + std::string(kProtectedMark);
  for (std::size_t at = text.find(marked); at != std::string_view::npos && samples.size() < kMaxSamples;
       at = text.find(marked, at + 1)) {
    const std::size_t begin = at + 1;
    std::size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) end = text.size();
    samples.emplace_back(text.substr(begin, end - begin));
  }
  return samples;
}

// Whether candidate (read back from where a key was put) can stand for key: it opens a password key
// opens, or, with none key opens, it is the same key.
bool StandsFor(const SecureBuffer& candidate, const SecureBuffer& key, const QString& account_file) {
  for (const std::string& sample : SealedSamples(account_file)) {
    if (OpenSealedValue(sample, key)) return OpenSealedValue(sample, candidate).has_value();
  }
  return candidate.SameAs(key);
}

std::string Local(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

Text DescribeKeyringForStatusLine(KeyringState state) {
  switch (state) {
    case KeyringState::kNoBus:
      return "没有会话总线";
    case KeyringState::kNoService:
      return "没有密钥环服务";
    case KeyringState::kNoCollection:
      return "密钥环没有默认集合";
    case KeyringState::kLocked:
      return "密钥环已锁定";
    case KeyringState::kTimedOut:
      return "密钥环10秒内没有应答";
    case KeyringState::kRefused:
      return "密钥环拒绝了访问";
    case KeyringState::kAnswers:
    case KeyringState::kNoProgram:
      break;
  }
  return "没有使用密钥环";
}

}  // namespace

QString PasswordKeyPath() {
  return ConfigFolder() + QStringLiteral(u"/password.key");
}

QString KeyPlaceChoicePath(const QString& key_file) {
  return QFileInfo(key_file).absolutePath() + QStringLiteral(u"/password-key-place");
}

KeyStoreOptions DefaultKeyStoreOptions() {
  KeyStoreOptions options;
  options.key_file = PasswordKeyPath();
  options.choice_file = KeyPlaceChoicePath(options.key_file);
  options.account_file = AccountFilePath();
  const QCoreApplication* app = QCoreApplication::instance();
  options.may_ask_unlock = app != nullptr && app->inherits("QGuiApplication");
  return options;
}

KeyStoreOptions FileKeyOptions(const QString& key_file) {
  KeyStoreOptions options;
  options.key_file = key_file;
  options.use_keyring = false;
  return options;
}

std::string DescribeKeyring(KeyringState state) {
  switch (state) {
    case KeyringState::kAnswers:
      return "answers";
    case KeyringState::kNoProgram:
      return "was not asked";
    case KeyringState::kNoBus:
      return "cannot be reached (no session bus)";
    case KeyringState::kNoService:
      return "is not there (no Secret Service or KWallet on the session bus)";
    case KeyringState::kNoCollection:
      return "has no default collection to keep the key in";
    case KeyringState::kLocked:
      return "is locked";
    case KeyringState::kTimedOut:
      return "did not answer within 10 s";
    case KeyringState::kRefused:
      return "refused access";
  }
  return "did not answer";
}

KeyStore::KeyStore(KeyStoreOptions options) : options_(std::move(options)) {}

void KeyStore::Load() {
  if (loaded_) return;
  loaded_ = true;
  if (!options_.choice_file.isEmpty()) choice_ = ReadChoice(options_.choice_file);
  if (!options_.use_keyring) return;
  // The member chose the file: the keyring is still read for a key it may hold, but never unlocked.
  const bool may_ask = options_.may_ask_unlock && choice_ != KeyChoice::kFile;
  if (!KeyringWorks(ProbeKeyring(options_.entry, may_ask, options_.timeout_ms))) return;
  KeyringRead read = ReadKeyringSecret(options_.entry, options_.timeout_ms);
  if (!KeyringWorks(read.state)) return;
  keyring_ = KeyringState::kAnswers;
  if (read.found && read.secret.size() == kKeySize) keyring_key_ = std::move(read.secret);
  if (choice_ != KeyChoice::kFile) MoveFileKeyIn();
}

bool KeyStore::KeyringWorks(KeyringState state) {
  if (state == KeyringState::kAnswers) return true;
  keyring_ = state;
  SayKeptInFile(state);
  return false;
}

void KeyStore::SayKeptInFile(KeyringState why) {
  if (why == KeyringState::kNoProgram || choice_ == KeyChoice::kFile || notice_ || notice_given_) return;
  notice_ = KeyNotice{"记住的密码的密钥保存在文件里（" + DescribeKeyringForStatusLine(why) + "）：" +
                          ToCodePage(options_.key_file),
                      "qinglan-cli: the key of remembered passwords is kept in " + Local(options_.key_file) +
                          ": the keyring " + DescribeKeyring(why)};
}

void KeyStore::MoveFileKeyIn() {
  SecureBuffer file_key;
  if (!TrustedFileKey(options_.key_file, file_key)) return;
  if (!keyring_key_.empty()) {
    // Left over from a move cut short: the keyring holds it already. A different key is kept.
    if (keyring_key_.SameAs(file_key)) WipeAndRemoveKeyFile(options_.key_file);
    return;
  }
  if (!CheckedIntoKeyring(file_key) || !WipeAndRemoveKeyFile(options_.key_file)) return;
  if (!notice_ && !notice_given_) {
    notice_ = KeyNotice{"记住的密码的密钥已从文件移入密钥环",
                        "qinglan-cli: the key of remembered passwords moved from " +
                            Local(options_.key_file) + " into the keyring"};
  }
}

bool KeyStore::CheckedIntoKeyring(const SecureBuffer& key) {
  if (!KeyringWorks(WriteKeyringSecret(options_.entry, key, options_.timeout_ms))) return false;
  KeyringRead back = ReadKeyringSecret(options_.entry, options_.timeout_ms);
  if (!KeyringWorks(back.state) || !back.found || !StandsFor(back.secret, key, options_.account_file)) {
    return false;
  }
  keyring_key_ = std::move(back.secret);
  return true;
}

SecureBuffer KeyStore::SealingKey() {
  Load();
  const bool keyring_first = choice_ != KeyChoice::kFile;
  if (!keyring_key_.empty() && (keyring_first || CheckKeyFile(options_.key_file) == KeyTrust::kMissing)) {
    return CopyOf(keyring_key_);
  }
  if (keyring_first && keyring_ == KeyringState::kAnswers) {
    // A file key the keyring would not take still seals: no second key while it opens passwords.
    SecureBuffer file_key;
    if (TrustedFileKey(options_.key_file, file_key)) return file_key;
    if (sodium_init() >= 0 && EnsurePrivateFolder(QFileInfo(options_.key_file).absolutePath())) {
      // Two copies making the first key at once would each overwrite the other's; one at a time,
      // and the second takes the key the first made.
      QLockFile lock(options_.key_file + QStringLiteral(u".lock"));
      if (lock.tryLock(5000)) {
        KeyringRead again = ReadKeyringSecret(options_.entry, options_.timeout_ms);
        if (KeyringWorks(again.state) && again.found && again.secret.size() == kKeySize) {
          keyring_key_ = std::move(again.secret);
          return CopyOf(keyring_key_);
        }
        SecureBuffer fresh(kKeySize);
        if (fresh.size() == kKeySize && keyring_ == KeyringState::kAnswers) {
          randombytes_buf(fresh.data(), fresh.size());
          if (CheckedIntoKeyring(fresh)) return CopyOf(keyring_key_);
        }
      }
    }
    // The keyring would not keep a new key: the file does, as it did before.
  }
  return FileSealingKey(options_.key_file);
}

std::vector<SecureBuffer> KeyStore::OpeningKeys() {
  Load();
  std::vector<SecureBuffer> keys;
  if (!keyring_key_.empty()) keys.push_back(CopyOf(keyring_key_));
  SecureBuffer file_key;
  if (ReadKey(options_.key_file, file_key) == KeyFile::kUsable &&
      (keyring_key_.empty() || !keyring_key_.SameAs(file_key))) {
    keys.push_back(std::move(file_key));
  }
  return keys;
}

std::optional<KeyNotice> KeyStore::TakeNotice() {
  if (!notice_) return std::nullopt;
  notice_given_ = true;
  return std::exchange(notice_, std::nullopt);
}

KeyPlaces KeyStore::Places() {
  Load();
  KeyPlaces places;
  places.keyring = keyring_;
  places.choice = choice_;
  places.key_file = options_.key_file;
  places.in_keyring = !keyring_key_.empty();
  SecureBuffer file_key;
  places.in_file = ReadKey(options_.key_file, file_key) == KeyFile::kUsable;
  places.differ = places.in_keyring && places.in_file && !keyring_key_.SameAs(file_key);
  return places;
}

bool KeyStore::WriteChoice(KeyChoice choice) {
  if (!EnsurePrivateFolder(QFileInfo(options_.choice_file).absolutePath())) return false;
  QSaveFile file(options_.choice_file);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write(choice == KeyChoice::kFile ? "file\n" : "keyring\n");
  if (!file.commit()) return false;
  choice_ = choice;
  return true;
}

namespace {

// Why no move of the key can start: the keyring does not answer, or the key file cannot be trusted;
// nothing when one can, with *trust saying what the key file is.
std::optional<KeyMove> CannotMove(KeyringState keyring, const QString& key_file, KeyTrust* trust) {
  if (keyring != KeyringState::kAnswers) {
    return KeyMove{false, "the keyring " + DescribeKeyring(keyring) + "; the key stays where it is"};
  }
  *trust = CheckKeyFile(key_file);
  if (*trust == KeyTrust::kRefused) {
    return KeyMove{false, Local(key_file) + " is not a plain file that only you may write; nothing moved"};
  }
  return std::nullopt;
}

}  // namespace

KeyMove KeyStore::MoveToKeyring() {
  Load();
  const std::string file = Local(options_.key_file);
  KeyTrust trust{};
  if (std::optional<KeyMove> refused = CannotMove(keyring_, options_.key_file, &trust)) return *refused;
  SecureBuffer file_key;
  const bool in_file =
      trust == KeyTrust::kTrusted && ReadKey(options_.key_file, file_key) == KeyFile::kUsable;
  if (in_file && !keyring_key_.empty() && !keyring_key_.SameAs(file_key)) {
    return {false, "the keyring and " + file + " hold different keys; both are kept and both tried"};
  }
  if (in_file && keyring_key_.empty() && !CheckedIntoKeyring(file_key)) {
    return {false, "the key could not be put into the keyring and read back; it stays in " + file};
  }
  if (!WriteChoice(KeyChoice::kKeyring)) {
    return {false, "the choice could not be written to " + Local(options_.choice_file)};
  }
  if (in_file && !WipeAndRemoveKeyFile(options_.key_file)) {
    return {false, "the key is in the keyring, but " + file + " could not be removed"};
  }
  if (keyring_key_.empty())
    return {true, "no key yet: the first remembered password makes one in the keyring"};
  return {true, "the key is in the keyring"};
}

KeyMove KeyStore::MoveToFile() {
  Load();
  const std::string file = Local(options_.key_file);
  KeyTrust trust{};
  if (std::optional<KeyMove> refused = CannotMove(keyring_, options_.key_file, &trust)) return *refused;
  if (!keyring_key_.empty()) {
    SecureBuffer file_key;
    const KeyFile found =
        trust == KeyTrust::kTrusted ? ReadKey(options_.key_file, file_key) : KeyFile::kMissing;
    if (found == KeyFile::kUsable) {
      if (!keyring_key_.SameAs(file_key)) {
        return {false, "the keyring and " + file + " hold different keys; both are kept and both tried"};
      }
    } else {
      SecureBuffer copy = CopyOf(keyring_key_);
      SecureBuffer back;
      if (found == KeyFile::kUnreadable ||
          !EnsurePrivateFolder(QFileInfo(options_.key_file).absolutePath()) ||
          !PlaceKey(options_.key_file, found, copy, false) ||
          ReadKey(options_.key_file, back) != KeyFile::kUsable ||
          !StandsFor(back, keyring_key_, options_.account_file)) {
        return {false, "the key could not be written to " + file + " and read back; it stays in the keyring"};
      }
    }
  }
  if (!WriteChoice(KeyChoice::kFile)) {
    return {false, "the choice could not be written to " + Local(options_.choice_file)};
  }
  if (!keyring_key_.empty()) {
    const KeyringState removed = RemoveKeyringSecret(options_.entry, options_.timeout_ms);
    if (removed != KeyringState::kAnswers) {
      return {false, "the key is in " + file + ", but the keyring's copy could not be removed: the keyring " +
                         DescribeKeyring(removed)};
    }
    keyring_key_ = SecureBuffer();
    return {true, "the key is in " + file};
  }
  SecureBuffer file_key;
  if (ReadKey(options_.key_file, file_key) == KeyFile::kUsable) return {true, "the key is in " + file};
  return {true, "no key yet: the first remembered password makes one in " + file};
}

KeyStore& DefaultKeyStore() {
  static std::unique_ptr<KeyStore> store;
  if (!store || store->options().key_file != PasswordKeyPath()) {
    store = std::make_unique<KeyStore>(DefaultKeyStoreOptions());
  }
  return *store;
}

std::optional<KeyNotice> TakePasswordKeyNotice() {
  return DefaultKeyStore().TakeNotice();
}

}  // namespace qinglan
