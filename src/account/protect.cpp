#include "account/protect.h"

#include <sodium.h>

#include <cstring>
#include <string>

namespace qinglan {
namespace {

constexpr std::size_t kKeySize = crypto_secretbox_KEYBYTES;
constexpr std::size_t kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr std::size_t kMacSize = crypto_secretbox_MACBYTES;
constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;

const unsigned char* Uchars(const char* p) {
  return reinterpret_cast<const unsigned char*>(p);
}
unsigned char* Uchars(char* p) {
  return reinterpret_cast<unsigned char*>(p);
}

std::optional<Text> Seal(std::string_view password, const SecureBuffer& key) {
  if (key.size() != kKeySize || sodium_init() < 0) return std::nullopt;
  std::string box(kNonceSize + kMacSize + password.size(), '\0');
  randombytes_buf(box.data(), kNonceSize);
  if (crypto_secretbox_easy(Uchars(box.data() + kNonceSize), Uchars(password.data()), password.size(),
                            Uchars(box.data()), key.data()) != 0) {
    return std::nullopt;
  }
  std::string encoded(sodium_base64_encoded_len(box.size(), kVariant), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), Uchars(box.data()), box.size(), kVariant);
  encoded.resize(std::strlen(encoded.c_str()));
  return Text(kProtectedMark) + encoded;
}

SecureBuffer OpenWithAny(std::string_view stored, const std::vector<SecureBuffer>& keys) {
  for (const SecureBuffer& key : keys) {
    if (std::optional<SecureBuffer> password = OpenSealedValue(stored, key)) return std::move(*password);
  }
  return {};
}

SecureBuffer Unprotect(std::string_view stored, KeyStore& keys) {
  if (!stored.starts_with(kProtectedMark)) return SecureBuffer::Copy(stored);
  return OpenWithAny(stored, keys.OpeningKeys());
}

// The text before the first zero byte, as the profile file would give it.
Text ToText(const SecureBuffer& password) {
  const std::string_view bytes = password.view();
  return Text(bytes.substr(0, bytes.find('\0')));
}

}  // namespace

std::optional<Text> SealValue(std::string_view password, const SecureBuffer& key) {
  return Seal(password, key);
}

std::optional<SecureBuffer> OpenSealedValue(std::string_view stored, const SecureBuffer& key) {
  if (!stored.starts_with(kProtectedMark) || key.size() != kKeySize || sodium_init() < 0) return std::nullopt;
  const std::string_view encoded = stored.substr(kProtectedMark.size());
  std::string box(encoded.size(), '\0');
  std::size_t box_size = 0;
  const char* end = nullptr;
  if (sodium_base642bin(Uchars(box.data()), box.size(), encoded.data(), encoded.size(), nullptr, &box_size,
                        &end, kVariant) != 0 ||
      end != encoded.data() + encoded.size() || box_size < kNonceSize + kMacSize) {
    return std::nullopt;
  }
  SecureBuffer password(box_size - kNonceSize - kMacSize);
  if (!password.ok() ||
      crypto_secretbox_open_easy(password.data(), Uchars(box.data() + kNonceSize), box_size - kNonceSize,
                                 Uchars(box.data()), key.data()) != 0) {
    return std::nullopt;
  }
  return password;
}

std::optional<Text> ProtectPassword(std::string_view password, KeyStore& keys) {
  return Seal(password, keys.SealingKey());
}

std::optional<Text> ProtectPassword(std::string_view password, const QString& key_file) {
  KeyStore keys(FileKeyOptions(key_file));
  return ProtectPassword(password, keys);
}

Text UnprotectPassword(std::string_view stored, KeyStore& keys) {
  return ToText(Unprotect(stored, keys));
}

Text UnprotectPassword(std::string_view stored, const QString& key_file) {
  KeyStore keys(FileKeyOptions(key_file));
  return UnprotectPassword(stored, keys);
}

SecureBuffer UnprotectPasswordSecure(std::string_view stored, KeyStore& keys) {
  return Unprotect(stored, keys);
}

}  // namespace qinglan
