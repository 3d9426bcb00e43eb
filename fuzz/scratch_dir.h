// A private folder for the targets that work on files, made once per process; HOME and the XDG
// folders point into it, so the per-user key and data files of a run never touch the real ones.
// Removed at a normal exit; scripts/fuzz also runs the targets under a TMPDIR of its own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "account/key_store.h"

namespace qinglan::fuzz {

inline const std::string& ScratchDir() {
  // Never destroyed: the clean-up at exit still needs it.
  static const std::string& dir = *new std::string([] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qinglan-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    setenv("HOME", pattern.c_str(), 1);
    setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchDir(), ignored);
    });
    return pattern;
  }());
  return dir;
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The password key store of the whole fuzzing process, as one run of a program has one: its key
// file in the scratch folder alone, so that no input waits on a desktop keyring.
inline KeyStore& PasswordKeys() {
  static KeyStore& keys =
      *new KeyStore(FileKeyOptions(QString::fromStdString(ScratchDir() + "/password.key")));
  return keys;
}

}  // namespace qinglan::fuzz
