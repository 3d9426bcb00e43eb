// Password protection for the saved-account file: libsodium secretbox under a random per-user key.
//
// The key is 32 random bytes in its own owner-only file in the per-user config folder, never in the
// account file. It is created at the first protection and never replaced while it is usable. A
// protected value is kProtectedMark followed by base64 (original alphabet, padded) of nonce and
// sealed box: printable, with neither "[" nor "]", so it sits safely in a profile file.
#pragma once

#include <QString>
#include <optional>
#include <string_view>

#include "text/text.h"

namespace qinglan {

inline constexpr std::string_view kProtectedMark = "QLPW1:";

// ConfigFolder()/password.key.
QString PasswordKeyPath();

// The protected form of password under the key in key_file, which is created (folder too, both
// owner-only) when it is missing or holds no usable key. Nothing when no key can be read or made, or
// when the key file cannot be trusted: a symbolic link, not a plain file, another user's, or
// writable by others. A key file others may read, and its folder, are made owner-only first.
std::optional<Text> ProtectPassword(std::string_view password, const QString& key_file = PasswordKeyPath());

// A value without the mark is taken as the password itself (files that hold plain passwords). A
// value with the mark that cannot be opened (another user's key, no key, a damaged value) gives the
// empty text: the password is lost, and the user types it again; a wrong password never shows up.
Text UnprotectPassword(std::string_view stored, const QString& key_file = PasswordKeyPath());

}  // namespace qinglan
