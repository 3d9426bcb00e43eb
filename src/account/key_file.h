// The password key's own file: 32 random bytes, owner-only, in the per-user config folder. How it
// is read, trusted, made, placed and wiped; where the key lives and when it moves is key_store.h's.
#pragma once

#include <QString>
#include <QStringList>

#include "account/secure_buffer.h"

namespace qinglan {

inline constexpr std::size_t kPasswordKeySize = 32;

enum class KeyFile { kUsable, kMissing, kWrongSize, kUnreadable };

// The key in path, unbuffered so that it passes through no buffer freed unwiped. A file of zeros
// (what a wipe leaves for a moment) or of another size holds no key (kWrongSize).
KeyFile ReadKeyFile(const QString& path, SecureBuffer& key);

// Writes key beside path and moves it into place only if nothing is there, so a key another run
// has just made is kept and a crash never leaves half a key; a file of the wrong size is replaced.
// False when another key got there first (then read into key when adopt_theirs) or the write failed.
bool PlaceKeyFile(const QString& path, KeyFile found, SecureBuffer& key, bool adopt_theirs);

// Whether the key file may seal passwords: not when it is a link (it could lead to a key someone
// else knows), not a plain file, or another user's or writable by others. One that others may only
// read is made owner-only first.
enum class KeyTrust { kMissing, kTrusted, kRefused };
KeyTrust CheckKeyFile(const QString& path);

// A trusted key file's key.
bool TrustedFileKey(const QString& path, SecureBuffer& key);

// Overwrites the key's bytes on disk, then removes the file; never through a link.
bool WipeAndRemoveKeyFile(const QString& path);

// The file key for sealing, made when missing or unusable.
SecureBuffer FileSealingKey(const QString& path);

// Makes each file that exists owner-only (0600) and each folder owner-only (0700) when others may
// read, write or enter it; never through a link and never another user's. The paths it changed.
QStringList MakeOwnerOnly(const QStringList& files, const QStringList& folders);

}  // namespace qinglan
