#include "account/secure_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "account/private_home.h"
#include "account/protect.h"

namespace qinglan {
namespace {

// Hands out plain heap memory and, when it comes back, notes whether every byte was zero then.
struct WipeCheckingAllocator {
  static inline std::vector<bool> returned_wiped;
  static inline std::size_t outstanding = 0;

  static void* Allocate(std::size_t size) {
    ++outstanding;
    return std::malloc(size);
  }
  static void Free(void* memory, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(memory);
    returned_wiped.push_back(std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; }));
    --outstanding;
    std::free(memory);
  }
};

using CheckedBuffer = BasicSecureBuffer<WipeCheckingAllocator>;

TEST(SecureBuffer, EveryWayMemoryGoesBackItGoesBackWiped) {
  const struct {
    const char* what;
    std::size_t frees;  // buffers returned by the end of the case
    void (*run)();
  } cases[] = {
      {"end of scope", 1, [] { const CheckedBuffer secret = CheckedBuffer::Copy("hunter2"); }},
      {"moved into another, then its end", 1,
       [] {
         CheckedBuffer secret = CheckedBuffer::Copy("hunter2");
         const CheckedBuffer moved = std::move(secret);
       }},
      {"assigned over", 2,
       [] {
         CheckedBuffer secret = CheckedBuffer::Copy("hunter2");
         secret = CheckedBuffer::Copy("another");
       }},
      {"cut to its first bytes", 2,
       [] {
         CheckedBuffer secret = CheckedBuffer::Copy("hunter2 and room");
         secret.ShrinkTo(7);
         EXPECT_EQ(secret.view(), "hunter2");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WipeCheckingAllocator::returned_wiped.clear();
    c.run();
    EXPECT_EQ(WipeCheckingAllocator::outstanding, 0U);
    EXPECT_EQ(WipeCheckingAllocator::returned_wiped, std::vector<bool>(c.frees, true));
  }
}

TEST(SecureBuffer, HoldsItsBytesInLockedMemory) {
  const SecureBuffer empty = SecureBuffer::Copy("");
  EXPECT_TRUE(empty.ok());
  EXPECT_TRUE(empty.empty());
  const SecureBuffer secret = SecureBuffer::Copy(std::string("a\0b", 3));
  ASSERT_TRUE(secret.ok());
  EXPECT_EQ(secret.view(), std::string_view("a\0b", 3));
  EXPECT_TRUE(secret.SameAs(SecureBuffer::Copy(std::string("a\0b", 3))));
  EXPECT_FALSE(secret.SameAs(SecureBuffer::Copy("a")));
  EXPECT_FALSE(secret.SameAs(SecureBuffer::Copy(std::string("a\0c", 3))));
}

// The opened password comes in such a buffer; plain values too, so a caller treats both alike.
TEST(SecureBuffer, UnprotectPasswordSecureGivesThePasswordInOne) {
  test_support::PrivateHome home;
  ASSERT_TRUE(home.valid());
  const QString key_file = home.root() + QStringLiteral(u"/password.key");
  KeyStore keys(FileKeyOptions(key_file));
  const std::optional<Text> sealed = ProtectPassword("hunter2", keys);
  ASSERT_TRUE(sealed.has_value());
  EXPECT_EQ(UnprotectPasswordSecure(*sealed, keys).view(), "hunter2");
  EXPECT_EQ(UnprotectPasswordSecure("plain", keys).view(), "plain");
  EXPECT_TRUE(UnprotectPasswordSecure(*sealed + "!", keys).empty());
}

}  // namespace
}  // namespace qinglan
