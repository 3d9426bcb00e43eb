// The desktop's keyring, for one secret: the Secret Service or KWallet through QtKeychain, each call
// run to its end in a local event loop and bounded in time. Never a plain-text fallback.
#pragma once

#include <QString>

#include "account/secure_buffer.h"

namespace qinglan {

// How the keyring answered, or why it is not used.
enum class KeyringState {
  kAnswers,       // unlocked; the call went through
  kNoProgram,     // no Qt application object on this thread: nothing to run a call in
  kNoBus,         // no session bus
  kNoService,     // nothing on the bus keeps secrets
  kNoCollection,  // no default keyring to keep a new secret in
  kLocked,        // locked, and this run may not ask the member to unlock it
  kNotLasting,    // it would keep a new secret, or keeps ours, only until the session ends
  kTimedOut,      // no answer within the time given
  kRefused,       // the keyring said no (an unlock declined, access denied, another error)
};

struct KeyringEntry {
  QString service;
  QString key;
};

// Whether the keyring can be used now without a prompt (without may_ask_unlock) or at all. Asks
// over D-Bus, before any QtKeychain call: the Secret Service's items for entry and its default
// collection, or whether KWallet's wallet is open, since reading from a locked one would ask the
// member to unlock it.
KeyringState ProbeKeyring(const KeyringEntry& entry, bool may_ask_unlock, int timeout_ms);

struct KeyringRead {
  KeyringState state = KeyringState::kRefused;
  bool found = false;  // with kAnswers: the entry is there, its bytes in secret
  SecureBuffer secret;
  bool lasting = true;  // with found, from ReadKeyringSecretAfresh: kept beyond the session
};

KeyringRead ReadKeyringSecret(const KeyringEntry& entry, int timeout_ms);
// The entry as the keyring itself keeps it: asked over a connection of its own, made for this read
// and closed after it, straight from the Secret Service rather than through QtKeychain, and with
// whether the collection that holds it outlasts the session (a copy kept in lasting one is taken
// first). What tells that a secret put there is really there. With KWallet, ReadKeyringSecret.
KeyringRead ReadKeyringSecretAfresh(const KeyringEntry& entry, int timeout_ms);
KeyringState WriteKeyringSecret(const KeyringEntry& entry, const SecureBuffer& secret, int timeout_ms);
// kAnswers also when there was nothing to remove.
KeyringState RemoveKeyringSecret(const KeyringEntry& entry, int timeout_ms);

}  // namespace qinglan
