// Password protection for the saved-account file: libsodium secretbox under a random per-user key.
//
// The key is 32 random bytes, never in the account file: in the desktop's keyring when it answers,
// else in its own owner-only file in the per-user config folder (see key_store.h for where it lives
// and how it moves). A protected value is kProtectedMark followed by base64 (original alphabet,
// padded) of nonce and sealed box: printable, with neither "[" nor "]", so it sits safely in a
// profile file.
#pragma once

#include <QString>
#include <optional>
#include <string_view>

#include "account/key_store.h"
#include "account/secure_buffer.h"
#include "text/text.h"

namespace qinglan {

inline constexpr std::string_view kProtectedMark = "QLPW1:";

// The protected form of password under the store's sealing key.
// Nothing when no key can be had: no keyring, and the key file cannot be made or cannot be trusted
// (a symbolic link, not a plain file, another user's, or writable by others). A key file others may
// read, and its folder, are made owner-only first.
std::optional<Text> ProtectPassword(std::string_view password, KeyStore& keys);
// Under the key in key_file alone, never the keyring; the file (folder too, both owner-only) is
// made when it is missing or holds no usable key.
std::optional<Text> ProtectPassword(std::string_view password, const QString& key_file);

// A value without the mark is taken as the password itself (files that hold plain passwords). A
// value with the mark that no key opens (another user's key, no key, a damaged value) gives the
// empty text: the password is lost, and the user types it again; a wrong password never shows up.
// Every key of the store is tried: the keyring's and the file's, when they differ.
Text UnprotectPassword(std::string_view stored, KeyStore& keys);
Text UnprotectPassword(std::string_view stored, const QString& key_file);

// As UnprotectPassword, the password in locked memory that is wiped when the buffer goes: for a
// caller that can keep it out of ordinary strings.
SecureBuffer UnprotectPasswordSecure(std::string_view stored, KeyStore& keys);

// The protected form of password under key itself; nothing when key is no key.
std::optional<Text> SealValue(std::string_view password, const SecureBuffer& key);

// The password a protected value holds under key; nothing when key does not open it.
std::optional<SecureBuffer> OpenSealedValue(std::string_view stored, const SecureBuffer& key);

}  // namespace qinglan
