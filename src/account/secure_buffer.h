// Bytes that must not linger: the sealing key and opened passwords. The memory is locked (never
// swapped out, kept out of core dumps) and wiped before it goes back.
#pragma once

#include <sodium.h>

#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

namespace qinglan {

// libsodium's guarded allocation: locked pages with a guard page behind them; sodium_free wipes too.
struct SodiumAllocator {
  static void* Allocate(std::size_t size) { return sodium_init() < 0 ? nullptr : sodium_malloc(size); }
  static void Free(void* memory, std::size_t /*size*/) { sodium_free(memory); }
};

// Owns size bytes from Allocator, zero-filled at first, wiped with sodium_memzero before they are
// handed back, whatever the allocator does. Moves, never copies. An allocation that failed leaves
// the buffer empty with ok() false.
template <typename Allocator>
class BasicSecureBuffer {
 public:
  BasicSecureBuffer() = default;
  explicit BasicSecureBuffer(std::size_t size) {
    if (size == 0) return;
    data_ = static_cast<unsigned char*>(Allocator::Allocate(size));
    if (data_ == nullptr) {
      failed_ = true;
      return;
    }
    size_ = size;
    std::memset(data_, 0, size_);
  }
  static BasicSecureBuffer Copy(std::string_view bytes) {
    BasicSecureBuffer buffer(bytes.size());
    if (buffer.size_ == bytes.size() && !bytes.empty()) std::memcpy(buffer.data_, bytes.data(), bytes.size());
    return buffer;
  }

  BasicSecureBuffer(BasicSecureBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        failed_(std::exchange(other.failed_, false)) {}
  BasicSecureBuffer& operator=(BasicSecureBuffer&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      failed_ = std::exchange(other.failed_, false);
    }
    return *this;
  }
  BasicSecureBuffer(const BasicSecureBuffer&) = delete;
  BasicSecureBuffer& operator=(const BasicSecureBuffer&) = delete;
  ~BasicSecureBuffer() { Release(); }

  [[nodiscard]] bool ok() const { return !failed_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] unsigned char* data() { return data_; }
  [[nodiscard]] const unsigned char* data() const { return data_; }
  [[nodiscard]] std::string_view view() const {
    return size_ == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data_), size_);
  }
  // Equal bytes, compared in constant time.
  [[nodiscard]] bool SameAs(const BasicSecureBuffer& other) const {
    return size_ == other.size_ && (size_ == 0 || sodium_memcmp(data_, other.data_, size_) == 0);
  }

  // Gives the first size bytes back, the rest wiped; for a value that came out shorter than its room.
  void ShrinkTo(std::size_t size) {
    if (size >= size_) return;
    sodium_memzero(data_ + size, size_ - size);
    if (size == 0) {
      Release();
      return;
    }
    BasicSecureBuffer shorter = Copy(view().substr(0, size));
    *this = std::move(shorter);
  }

 private:
  void Release() {
    if (data_ == nullptr) return;
    sodium_memzero(data_, size_);
    Allocator::Free(data_, size_);
    data_ = nullptr;
    size_ = 0;
  }

  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  bool failed_ = false;
};

using SecureBuffer = BasicSecureBuffer<SodiumAllocator>;

}  // namespace qinglan
