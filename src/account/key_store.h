// Where the key that seals remembered passwords lives: the desktop's keyring when it answers, else
// the owner-only file password.key in the per-user config folder (as before the keyring was used).
//
// The keyring is asked once, at the first use of a key, and what it said holds for the rest of the
// run: a run never waits on an unlock prompt unless it may ask (the window), and a locked keyring,
// no session bus, no answer within 10 s or a default collection that lasts only for the session
// count as no keyring, said once (TakeNotices). A file key found while the keyring answers is moved
// into it, and the file is wiped and removed only once the key, read back over a connection of its
// own from a collection that lasts, opens a sealed password of the account file (or, with none to
// try, reads back equal); otherwise the file stays and the run says why. A key the keyring keeps
// only for the session is copied into the file. A keyring key and a file key that differ are both
// kept and both tried, until `keys` reseals the passwords under one of them.
// `qinglan-cli keys to-keyring|to-file` moves the key on request; that choice is kept in a small
// file beside the key (no secret in it), and a later run never moves the key back on its own.
#pragma once

#include <QString>
#include <QStringList>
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
// file in the data folder, the keyring used; whether a locked keyring may show its unlock prompt is
// the front end's to say (the window may ask; a command line run never waits on one).
KeyStoreOptions DefaultKeyStoreOptions(bool may_ask_unlock = false);
// The key file alone, never the keyring: as before the keyring was used.
KeyStoreOptions FileKeyOptions(const QString& key_file);

// What a run has to tell about the key, once (the front ends word it).
struct KeyNotice {
  enum class Kind {
    kKeptInFile,        // the keyring did not serve (keyring says why); the key is in key_file
    kNoKeyHere,         // the keyring did not serve and there is no key file: what it holds is out of reach
    kMovedIntoKeyring,  // the file key is in the keyring now, and key_file is gone
    kFileKeyStays,      // the file key was not moved in (keyring says why, or read_back_failed)
    kCopiedToFile,      // the keyring kept the key only for the session: a copy is in key_file now
    kMadePrivate,       // paths were open to others and are owner-only now
  };
  Kind kind = Kind::kKeptInFile;
  KeyringState keyring = KeyringState::kNoProgram;
  bool read_back_failed = false;  // kFileKeyStays: the keyring took it but gave back another
  QString key_file;
  QStringList paths;  // kMadePrivate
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

// How a move of the key on request went.
struct KeyMove {
  enum class Outcome {
    kMoved,             // the key is where it was asked to be
    kNoKeyYet,          // no key anywhere: the first remembered password makes one there
    kAlreadyThere,      // the key is in key_file already, and the keyring (keyring says why) was not asked
    kKeyringUnusable,   // keyring says why; nothing moved
    kFileNotTrusted,    // key_file is no plain file that only the member may write; nothing moved
    kNotReadBack,       // the key could not be put there and read back; it stays where it was
    kResealFailed,      // a password could not be resealed and checked; both keys stay
    kChoiceNotWritten,  // choice_file could not be written
    kFileNotRemoved,    // the key is in the keyring, but key_file could not be removed
    kKeyringCopyNotRemoved,  // the key is in key_file, but the keyring's copy could not be removed (keyring)
  };
  Outcome outcome = Outcome::kMoved;
  bool to_keyring = true;  // the place asked for
  KeyringState keyring = KeyringState::kAnswers;
  QString key_file;
  QString choice_file;
  int resealed = 0;  // passwords the other key opened, sealed again under the kept one
  int unopened = 0;  // sealed passwords neither key opens, left as they are
  [[nodiscard]] bool moved() const {
    return outcome == Outcome::kMoved || outcome == Outcome::kNoKeyYet || outcome == Outcome::kAlreadyThere;
  }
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

  // What this run has to tell and has not told yet, each once.
  std::vector<KeyNotice> TakeNotices();

  // Where the key is; only looks (and makes the key's and the account file's folders and files
  // owner-only, as every use does).
  KeyPlaces Places();
  // Moves the key on request. With two different keys, every password the other key opens is
  // sealed again under the one kept, each checked, before the other key is removed.
  KeyMove MoveToKeyring();
  KeyMove MoveToFile();

 private:
  void Load();
  void Settle();
  void MoveFileKeyIn();
  void CopyOutOfSession();
  bool KeyringWorks(KeyringState state);
  bool CheckedIntoKeyring(const SecureBuffer& key);
  void Tell(KeyNotice notice);
  bool WriteChoice(KeyChoice choice);
  std::optional<KeyMove> ResealUnder(const SecureBuffer& kept, const SecureBuffer& other, KeyMove move);

  KeyStoreOptions options_;
  bool loaded_ = false;
  bool settled_ = false;
  KeyChoice choice_ = KeyChoice::kAutomatic;
  KeyringState keyring_ = KeyringState::kNoProgram;
  KeyringState unserved_ = KeyringState::kAnswers;  // why the keyring does not serve, to tell
  SecureBuffer keyring_key_;
  std::vector<KeyNotice> notices_;
  std::vector<KeyNotice::Kind> told_;
};

// Makes the key's and the account file's folders owner-only (0700) and their files (the key, the
// choice, the account file, the kept sessions) owner-only (0600) where others may read them. What
// it changed; a notice of kind kMadePrivate tells it. Every use of a store does it too.
QStringList MakeKeyAndAccountFilesPrivate(const KeyStoreOptions& options = DefaultKeyStoreOptions());

}  // namespace qinglan
