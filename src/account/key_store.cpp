#include "account/key_store.h"

#include <sodium.h>

#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <algorithm>

#include "account/account_store.h"
#include "account/key_file.h"
#include "account/profile_file.h"
#include "account/protect.h"
#include "account/session_store.h"
#include "core/folders.h"

namespace qinglan {
namespace {

// Enough sealed passwords of the account file to check a moved key by.
constexpr std::size_t kMaxSamples = 8;

SecureBuffer CopyOf(const SecureBuffer& key) {
  return SecureBuffer::Copy(key.view());
}

KeyChoice ReadChoice(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return KeyChoice::kAutomatic;
  const QByteArray word = file.read(64).trimmed();
  if (word == "keyring") return KeyChoice::kKeyring;
  if (word == "file") return KeyChoice::kFile;
  return KeyChoice::kAutomatic;
}

// Whether candidate (read back from where a key was put) can stand for key: it opens a password key
// opens, or, with none key opens, it is the same key.
bool StandsFor(const SecureBuffer& candidate, const SecureBuffer& key, const QString& account_file) {
  if (!account_file.isEmpty()) {
    std::size_t tried = 0;
    for (const SealedValue& sample : SealedValues(account_file)) {
      if (++tried > kMaxSamples) break;
      if (OpenSealedValue(sample.value, key)) return OpenSealedValue(sample.value, candidate).has_value();
    }
  }
  return candidate.SameAs(key);
}

}  // namespace

QString PasswordKeyPath() {
  return ConfigFolder() + QStringLiteral(u"/password.key");
}

QString KeyPlaceChoicePath(const QString& key_file) {
  return QFileInfo(key_file).absolutePath() + QStringLiteral(u"/password-key-place");
}

KeyStoreOptions DefaultKeyStoreOptions(bool may_ask_unlock) {
  KeyStoreOptions options;
  options.key_file = PasswordKeyPath();
  options.choice_file = KeyPlaceChoicePath(options.key_file);
  options.account_file = AccountFilePath();
  options.may_ask_unlock = may_ask_unlock;
  return options;
}

KeyStoreOptions FileKeyOptions(const QString& key_file) {
  KeyStoreOptions options;
  options.key_file = key_file;
  options.use_keyring = false;
  return options;
}

KeyStore::KeyStore(KeyStoreOptions options) : options_(std::move(options)) {}

void KeyStore::Tell(KeyNotice notice) {
  if (std::find(told_.begin(), told_.end(), notice.kind) != told_.end()) return;
  told_.push_back(notice.kind);
  notice.key_file = options_.key_file;
  notices_.push_back(std::move(notice));
}

void KeyStore::Load() {
  if (loaded_) return;
  loaded_ = true;
  // The key and the passwords it opens are the member's alone, wherever this run meets them.
  if (const QStringList opened = MakeKeyAndAccountFilesPrivate(options_); !opened.isEmpty())
    Tell({KeyNotice::Kind::kMadePrivate, {}, false, {}, opened});
  if (!options_.choice_file.isEmpty()) choice_ = ReadChoice(options_.choice_file);
  if (!options_.use_keyring) return;
  // The member chose the file: the keyring is still read for a key it may hold, but never unlocked.
  const bool may_ask = options_.may_ask_unlock && choice_ != KeyChoice::kFile;
  const KeyringState probed = ProbeKeyring(options_.entry, may_ask, options_.timeout_ms);
  if (probed == KeyringState::kNotLasting) {
    // Nothing is put there; a key an older version put there still opens what it sealed.
    KeyringRead read = ReadKeyringSecret(options_.entry, options_.timeout_ms);
    if (read.state == KeyringState::kAnswers && read.found && read.secret.size() == kPasswordKeySize)
      keyring_key_ = std::move(read.secret);
    keyring_ = probed;
    unserved_ = probed;
    return;
  }
  if (!KeyringWorks(probed)) return;
  KeyringRead read = ReadKeyringSecret(options_.entry, options_.timeout_ms);
  if (!KeyringWorks(read.state)) return;
  keyring_ = KeyringState::kAnswers;
  if (read.found && read.secret.size() == kPasswordKeySize) keyring_key_ = std::move(read.secret);
}

// What a use of the key (not a look at it) does once: moves a file key into the keyring, copies a
// key kept only for the session out of it.
void KeyStore::Settle() {
  Load();
  if (settled_) return;
  settled_ = true;
  if (keyring_ == KeyringState::kAnswers && choice_ != KeyChoice::kFile) MoveFileKeyIn();
  if (keyring_ == KeyringState::kNotLasting) CopyOutOfSession();
}

bool KeyStore::KeyringWorks(KeyringState state) {
  if (state == KeyringState::kAnswers) return true;
  keyring_ = state;
  unserved_ = state;
  return false;
}

void KeyStore::CopyOutOfSession() {
  if (keyring_key_.empty() || CheckKeyFile(options_.key_file) != KeyTrust::kMissing) return;
  if (!EnsurePrivateFolder(QFileInfo(options_.key_file).absolutePath())) return;
  SecureBuffer copy = CopyOf(keyring_key_);
  SecureBuffer back;
  if (PlaceKeyFile(options_.key_file, KeyFile::kMissing, copy, false) &&
      ReadKeyFile(options_.key_file, back) == KeyFile::kUsable && back.SameAs(keyring_key_)) {
    Tell({KeyNotice::Kind::kCopiedToFile, keyring_, false, {}, {}});
  }
}

void KeyStore::MoveFileKeyIn() {
  SecureBuffer file_key;
  if (!TrustedFileKey(options_.key_file, file_key)) return;
  if (!keyring_key_.empty()) {
    // Left over from a move cut short: the keyring holds it already. A different key is kept.
    if (keyring_key_.SameAs(file_key)) WipeAndRemoveKeyFile(options_.key_file);
    return;
  }
  const KeyringState before = keyring_;
  if (!CheckedIntoKeyring(file_key)) {
    // The file key stays, and so does its place: new passwords are sealed with it.
    Tell({KeyNotice::Kind::kFileKeyStays,
          keyring_ == KeyringState::kAnswers ? before : keyring_,
          keyring_ == KeyringState::kAnswers,
          {},
          {}});
    return;
  }
  if (WipeAndRemoveKeyFile(options_.key_file))
    Tell({KeyNotice::Kind::kMovedIntoKeyring, keyring_, false, {}, {}});
}

// Puts key into the keyring and takes it as the keyring's key only when a read of its own, over a
// new connection, finds it kept where it lasts and standing for key.
bool KeyStore::CheckedIntoKeyring(const SecureBuffer& key) {
  const KeyringState written = WriteKeyringSecret(options_.entry, key, options_.timeout_ms);
  if (written != KeyringState::kAnswers) {
    keyring_ = written;
    return false;
  }
  KeyringRead back = ReadKeyringSecretAfresh(options_.entry, options_.timeout_ms);
  if (back.state == KeyringState::kAnswers && back.found && back.lasting &&
      StandsFor(back.secret, key, options_.account_file)) {
    keyring_key_ = std::move(back.secret);
    return true;
  }
  if (back.state != KeyringState::kAnswers) {
    keyring_ = back.state;
  } else if (back.found && !back.lasting) {
    keyring_ = KeyringState::kNotLasting;
  }
  // What it kept, if anything, is no key to rely on: none is better than a wrong one.
  RemoveKeyringSecret(options_.entry, options_.timeout_ms);
  return false;
}

SecureBuffer KeyStore::SealingKey() {
  Settle();
  const bool keyring_first = choice_ != KeyChoice::kFile && keyring_ != KeyringState::kNotLasting;
  if (!keyring_key_.empty() && (keyring_first || CheckKeyFile(options_.key_file) == KeyTrust::kMissing) &&
      keyring_ != KeyringState::kNotLasting) {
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
        if (KeyringWorks(again.state) && again.found && again.secret.size() == kPasswordKeySize) {
          keyring_key_ = std::move(again.secret);
          return CopyOf(keyring_key_);
        }
        SecureBuffer fresh(kPasswordKeySize);
        if (fresh.size() == kPasswordKeySize && keyring_ == KeyringState::kAnswers) {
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
  Settle();
  std::vector<SecureBuffer> keys;
  if (!keyring_key_.empty()) keys.push_back(CopyOf(keyring_key_));
  SecureBuffer file_key;
  if (ReadKeyFile(options_.key_file, file_key) == KeyFile::kUsable &&
      (keyring_key_.empty() || !keyring_key_.SameAs(file_key))) {
    keys.push_back(std::move(file_key));
  }
  return keys;
}

std::vector<KeyNotice> KeyStore::TakeNotices() {
  // Where the key is when the keyring did not serve, as it is now: a first password may just have
  // made the key file.
  const auto told = [this](KeyNotice::Kind kind) {
    return std::find(told_.begin(), told_.end(), kind) != told_.end();
  };
  if (settled_ && unserved_ != KeyringState::kAnswers && unserved_ != KeyringState::kNoProgram &&
      choice_ != KeyChoice::kFile && !told(KeyNotice::Kind::kFileKeyStays)) {
    SecureBuffer file_key;
    if (ReadKeyFile(options_.key_file, file_key) == KeyFile::kUsable) {
      Tell({KeyNotice::Kind::kKeptInFile, unserved_, false, {}, {}});
    } else if (!told(KeyNotice::Kind::kKeptInFile)) {
      Tell({KeyNotice::Kind::kNoKeyHere, unserved_, false, {}, {}});
    }
  }
  return std::exchange(notices_, {});
}

KeyPlaces KeyStore::Places() {
  Load();
  KeyPlaces places;
  places.keyring = keyring_;
  places.choice = choice_;
  places.key_file = options_.key_file;
  places.in_keyring = !keyring_key_.empty();
  SecureBuffer file_key;
  places.in_file = ReadKeyFile(options_.key_file, file_key) == KeyFile::kUsable;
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

// Every sealed value other opens and kept does not, sealed again under kept and checked to open
// to the same password, then the whole file read again to see that kept opens all of them; nothing
// when that holds (move then says how many), else why not.
std::optional<KeyMove> KeyStore::ResealUnder(const SecureBuffer& kept, const SecureBuffer& other,
                                             KeyMove move) {
  bool checked = true;
  const ResealResult written = ResealValues(
      [&](const SealedValue& value) -> std::optional<Text> {
        if (OpenSealedValue(value.value, kept)) return std::nullopt;
        const std::optional<SecureBuffer> password = OpenSealedValue(value.value, other);
        if (!password) return std::nullopt;
        std::optional<Text> resealed = SealValue(password->view(), kept);
        const std::optional<SecureBuffer> back = resealed ? OpenSealedValue(*resealed, kept) : std::nullopt;
        if (!back || !back->SameAs(*password)) {
          checked = false;
          return std::nullopt;
        }
        return resealed;
      },
      options_.account_file);
  for (const SealedValue& value : SealedValues(options_.account_file)) {
    if (!OpenSealedValue(value.value, kept) && OpenSealedValue(value.value, other)) checked = false;
  }
  if (written != ResealResult::kDone || !checked) {
    move.outcome = KeyMove::Outcome::kResealFailed;
    return move;
  }
  return std::nullopt;
}

namespace {

// Why no move of the key can start: the keyring does not answer, or the key file cannot be trusted;
// nothing when one can, with *trust saying what the key file is.
std::optional<KeyMove> CannotMove(KeyMove move, KeyringState keyring, const QString& key_file,
                                  KeyTrust* trust) {
  if (keyring != KeyringState::kAnswers) {
    move.outcome = KeyMove::Outcome::kKeyringUnusable;
    move.keyring = keyring;
    return move;
  }
  *trust = CheckKeyFile(key_file);
  if (*trust == KeyTrust::kRefused) {
    move.outcome = KeyMove::Outcome::kFileNotTrusted;
    return move;
  }
  return std::nullopt;
}

// How many sealed values each key alone opens: what a reseal changed.
int OpenedOnlyBy(const SecureBuffer& key, const SecureBuffer& other, const QString& account_file) {
  int count = 0;
  for (const SealedValue& value : SealedValues(account_file)) {
    if (OpenSealedValue(value.value, key) && !OpenSealedValue(value.value, other)) ++count;
  }
  return count;
}

int OpenedByNeither(const std::vector<const SecureBuffer*>& keys, const QString& account_file) {
  int count = 0;
  for (const SealedValue& value : SealedValues(account_file)) {
    bool opened = false;
    for (const SecureBuffer* key : keys) opened = opened || OpenSealedValue(value.value, *key).has_value();
    if (!opened) ++count;
  }
  return count;
}

}  // namespace

KeyMove KeyStore::MoveToKeyring() {
  Load();
  KeyMove move;
  move.to_keyring = true;
  move.key_file = options_.key_file;
  move.choice_file = options_.choice_file;
  KeyTrust trust{};
  if (std::optional<KeyMove> refused = CannotMove(move, keyring_, options_.key_file, &trust)) return *refused;
  SecureBuffer file_key;
  const bool in_file =
      trust == KeyTrust::kTrusted && ReadKeyFile(options_.key_file, file_key) == KeyFile::kUsable;
  if (in_file && !keyring_key_.empty() && !keyring_key_.SameAs(file_key)) {
    // Two keys: the file's passwords go under the keyring's key, each checked, before the file goes.
    move.resealed = OpenedOnlyBy(file_key, keyring_key_, options_.account_file);
    if (std::optional<KeyMove> failed = ResealUnder(keyring_key_, file_key, move)) return *failed;
  } else if (in_file && keyring_key_.empty() && !CheckedIntoKeyring(file_key)) {
    move.outcome = KeyMove::Outcome::kNotReadBack;
    move.keyring = keyring_;
    return move;
  }
  move.unopened = OpenedByNeither({&keyring_key_}, options_.account_file);
  if (!WriteChoice(KeyChoice::kKeyring)) {
    move.outcome = KeyMove::Outcome::kChoiceNotWritten;
    return move;
  }
  if (in_file && !WipeAndRemoveKeyFile(options_.key_file)) {
    move.outcome = KeyMove::Outcome::kFileNotRemoved;
    return move;
  }
  move.outcome = keyring_key_.empty() ? KeyMove::Outcome::kNoKeyYet : KeyMove::Outcome::kMoved;
  return move;
}

KeyMove KeyStore::MoveToFile() {
  Load();
  KeyMove move;
  move.to_keyring = false;
  move.key_file = options_.key_file;
  move.choice_file = options_.choice_file;
  KeyTrust trust{};
  // Already in the file, with no keyring to ask: nothing to move, and the choice sticks.
  if (SecureBuffer in_file; keyring_ != KeyringState::kAnswers &&
                            CheckKeyFile(options_.key_file) == KeyTrust::kTrusted &&
                            ReadKeyFile(options_.key_file, in_file) == KeyFile::kUsable) {
    move.keyring = keyring_;
    move.outcome =
        WriteChoice(KeyChoice::kFile) ? KeyMove::Outcome::kAlreadyThere : KeyMove::Outcome::kChoiceNotWritten;
    return move;
  }
  if (std::optional<KeyMove> refused = CannotMove(move, keyring_, options_.key_file, &trust)) return *refused;
  SecureBuffer file_key;
  const KeyFile found =
      trust == KeyTrust::kTrusted ? ReadKeyFile(options_.key_file, file_key) : KeyFile::kMissing;
  if (!keyring_key_.empty()) {
    if (found == KeyFile::kUsable) {
      if (!keyring_key_.SameAs(file_key)) {
        // Two keys: the keyring's passwords go under the file's key, each checked, before the
        // keyring's copy goes.
        move.resealed = OpenedOnlyBy(keyring_key_, file_key, options_.account_file);
        if (std::optional<KeyMove> failed = ResealUnder(file_key, keyring_key_, move)) return *failed;
      }
    } else {
      SecureBuffer copy = CopyOf(keyring_key_);
      SecureBuffer back;
      if (found == KeyFile::kUnreadable ||
          !EnsurePrivateFolder(QFileInfo(options_.key_file).absolutePath()) ||
          !PlaceKeyFile(options_.key_file, found, copy, false) ||
          ReadKeyFile(options_.key_file, back) != KeyFile::kUsable ||
          !StandsFor(back, keyring_key_, options_.account_file)) {
        move.outcome = KeyMove::Outcome::kNotReadBack;
        return move;
      }
    }
  }
  SecureBuffer kept;
  const bool have_file_key = ReadKeyFile(options_.key_file, kept) == KeyFile::kUsable;
  move.unopened = OpenedByNeither({&kept}, options_.account_file);
  if (!WriteChoice(KeyChoice::kFile)) {
    move.outcome = KeyMove::Outcome::kChoiceNotWritten;
    return move;
  }
  if (!keyring_key_.empty()) {
    const KeyringState removed = RemoveKeyringSecret(options_.entry, options_.timeout_ms);
    if (removed != KeyringState::kAnswers) {
      move.outcome = KeyMove::Outcome::kKeyringCopyNotRemoved;
      move.keyring = removed;
      return move;
    }
    keyring_key_ = SecureBuffer();
  }
  move.outcome = have_file_key ? KeyMove::Outcome::kMoved : KeyMove::Outcome::kNoKeyYet;
  return move;
}

QStringList MakeKeyAndAccountFilesPrivate(const KeyStoreOptions& options) {
  QStringList files{options.key_file, options.choice_file};
  QStringList folders{QFileInfo(options.key_file).absolutePath()};
  if (!options.account_file.isEmpty()) {
    files << options.account_file << SessionFilePath(options.account_file);
    folders << QFileInfo(options.account_file).absolutePath();
  }
  return MakeOwnerOnly(files, folders);
}

}  // namespace qinglan
