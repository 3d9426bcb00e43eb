// Where the key that seals remembered passwords lives: the desktop's keyring when it answers, else
// the owner-only file password.key in the per-user config folder (as before the keyring was used).
//
// The keyring is asked once, at the first use of a key, and what it said holds for the rest of the
// run: a run never waits on an unlock prompt unless it may ask (the window), and a locked keyring,
// no session bus or no answer within 10 s count as no keyring, said once (TakeNotice). A file key
// found while the keyring answers is moved into it, and the file is wiped and removed only once the
// key read back from the keyring opens a sealed password of the account file (or, with none to try,
// reads back equal). A keyring key and a file key that differ are both kept and both tried.
// `qinglan-cli keys to-keyring|to-file` moves the key on request; that choice is kept in a small
// file beside the key (no secret in it), and a later run never moves the key back on its own.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "account/keyring.h"
#include "account/secure_buffer.h"
#include "text/text.h"

namespace qinglan {

// ConfigFolder()/password.key.
QString PasswordKeyPath();
// Beside the key: "keyring" or "file" when the member moved the key on request.
QString KeyPlaceChoicePath(const QString& key_file);

enum class KeyChoice { kAutomatic, kKeyring, kFile };

struct KeyStoreOptions {
  QString key_file;
  QString choice_file;
  // Whose sealed passwords tell a moved key is the right one; none to try when empty.
  QString account_file;
  bool use_keyring = true;
  // Whether a locked keyring may show its unlock prompt (an interactive program) or counts as none.
  bool may_ask_unlock = false;
  int timeout_ms = 10000;
  KeyringEntry entry{QStringLiteral(u"Qinglan"), QStringLiteral(u"Qinglan password key")};
};

// The defaults for this user: the key file and the choice file in the config folder, the account
// file in the data folder, the keyring used.
KeyStoreOptions DefaultKeyStoreOptions();
// The key file alone, never the keyring: as before the keyring was used.
KeyStoreOptions FileKeyOptions(const QString& key_file);

// Told once, when the key is kept in the file because the keyring did not answer, or when a file
// key moved into the keyring. One text for the window's status line (code page 936), one for
// qinglan-cli's stderr.
struct KeyNotice {
  Text status_line;
  std::string cli;
};

// What `keys show` tells.
struct KeyPlaces {
  KeyringState keyring = KeyringState::kNoProgram;
  bool in_keyring = false;
  bool in_file = false;
  bool differ = false;  // both there and not the same key
  KeyChoice choice = KeyChoice::kAutomatic;
  QString key_file;
};

struct KeyMove {
  bool moved = false;   // done, or nothing left to move
  std::string message;  // one line for the member, either way
};

class KeyStore {
 public:
  explicit KeyStore(KeyStoreOptions options);
  KeyStore(const KeyStore&) = delete;
  KeyStore& operator=(const KeyStore&) = delete;

  const KeyStoreOptions& options() const { return options_; }

  // The key new passwords are sealed with, made (in the keyring when it answers and the member did
  // not choose the file, else in the file) when there is none; empty when none can be had. A key
  // file that is a link, not a plain file, another user's or writable by others never seals.
  SecureBuffer SealingKey();
  // Every key a sealed password may open with, the sealing one first.
  std::vector<SecureBuffer> OpeningKeys();

  // The notice of this run, once; nothing after that or when there is nothing to tell.
  std::optional<KeyNotice> TakeNotice();

  KeyPlaces Places();
  KeyMove MoveToKeyring();
  KeyMove MoveToFile();

 private:
  void Load();
  void MoveFileKeyIn();
  bool KeyringWorks(KeyringState state);
  bool CheckedIntoKeyring(const SecureBuffer& key);
  void SayKeptInFile(KeyringState why);
  bool WriteChoice(KeyChoice choice);

  KeyStoreOptions options_;
  bool loaded_ = false;
  KeyChoice choice_ = KeyChoice::kAutomatic;
  KeyringState keyring_ = KeyringState::kNoProgram;
  SecureBuffer keyring_key_;
  std::optional<KeyNotice> notice_;
  bool notice_given_ = false;
};

// The store every default protection call uses: for this user's folders as they are now (made again
// when XDG_CONFIG_HOME points elsewhere), asking to unlock the keyring only in a program with a
// window. Not thread-safe: the front ends use keys on one thread.
KeyStore& DefaultKeyStore();

// The default store's notice, once: the window shows it on its status line, qinglan-cli on stderr.
std::optional<KeyNotice> TakePasswordKeyNotice();

// What the keyring's state means, for a message: "is locked", "did not answer within 10 s", ...
std::string DescribeKeyring(KeyringState state);

}  // namespace qinglan
