#include "account/protect.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <optional>
#include <string>

#include "account/key_store.h"
#include "account/private_home.h"
#include "account/profile_file.h"
#include "core/folders.h"

namespace qinglan {
namespace {

using test_support::ModeOf;
using test_support::PrivateHome;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;

class Protect : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(home_.valid()); }

  PrivateHome home_;
  // The store a front end makes for this test's folders.
  KeyStore keys_{DefaultKeyStoreOptions()};
};

bool FitsAProfileValue(const std::string& value) {
  for (const char c : value) {
    if (c < 0x21 || c > 0x7E || c == '[' || c == ']') return false;
  }
  return true;
}

TEST_F(Protect, RoundTripsAndNeverShowsThePassword) {
  const std::string passwords[] = {"", "hunter2",
                                   "\xC3\xDC\xC2\xEB"
                                   "abc",
                                   "a]b[c=d; e", std::string(300, 'p')};
  for (const std::string& password : passwords) {
    SCOPED_TRACE(password.size());
    const std::optional<Text> stored = ProtectPassword(password, keys_);
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->starts_with(kProtectedMark));
    EXPECT_TRUE(FitsAProfileValue(*stored)) << *stored;
    if (password.size() > 3) {
      EXPECT_EQ(stored->find(password), std::string::npos);
    }
    EXPECT_EQ(UnprotectPassword(*stored, keys_), password);
    // A fresh nonce each time: the same password never gives the same text twice.
    EXPECT_NE(ProtectPassword(password, keys_), stored);
  }
}

TEST_F(Protect, KeyIsMadeOnceOwnerOnlyAndKept) {
  const QString key_file = PasswordKeyPath();
  EXPECT_EQ(key_file, home_.config_home() + QStringLiteral(u"/qinglan/password.key"));
  EXPECT_EQ(UnprotectPassword("QLPW1:AAAA", keys_), "");
  EXPECT_FALSE(QFileInfo::exists(key_file)) << "reading never makes a key";

  ASSERT_TRUE(ProtectPassword("pw", keys_).has_value());
  const std::optional<std::string> key = ReadFileBytes(key_file);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->size(), 32U);
  EXPECT_EQ(ModeOf(key_file), 0600);
  EXPECT_EQ(ModeOf(ConfigFolder()), 0700);

  ASSERT_TRUE(ProtectPassword("pw2", keys_).has_value());
  EXPECT_EQ(ReadFileBytes(key_file), key);
}

TEST_F(Protect, PlainValuesAreThePasswordItself) {
  const std::string values[] = {"", "plain", "qlpw1:lower case is not the mark", "QLPW1"};
  for (const std::string& value : values) {
    EXPECT_EQ(UnprotectPassword(value, keys_), value);
  }
}

TEST_F(Protect, ValuesThatCannotBeOpenedGiveTheEmptyPassword) {
  const QString mine = home_.root() + QStringLiteral(u"/mine.key");
  const QString theirs = home_.root() + QStringLiteral(u"/theirs.key");
  const std::optional<Text> stored = ProtectPassword("secret", mine);
  ASSERT_TRUE(stored.has_value());
  ASSERT_TRUE(ProtectPassword("other", theirs).has_value());

  Text tampered = *stored;
  tampered[kProtectedMark.size() + 30] = tampered[kProtectedMark.size() + 30] == 'A' ? 'B' : 'A';
  const struct {
    const char* what;
    Text value;
    QString key_file;
  } cases[] = {
      {"another user's key", *stored, theirs},
      {"no key", *stored, home_.root() + QStringLiteral(u"/none.key")},
      {"a changed byte", tampered, mine},
      {"cut short", stored->substr(0, stored->size() - 8), mine},
      {"too short for a box", Text(kProtectedMark) + "AAAA", mine},
      {"not base64", Text(kProtectedMark) + "%%%%", mine},
      {"trailing junk", *stored + "!", mine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(UnprotectPassword(c.value, c.key_file), "");
  }
  EXPECT_EQ(UnprotectPassword(*stored, mine), "secret");
}

TEST_F(Protect, KeyFileOfTheWrongSizeOpensNothingAndIsReplaced) {
  const QString key_file = home_.root() + QStringLiteral(u"/short.key");
  const std::optional<Text> before = ProtectPassword("secret", key_file);
  ASSERT_TRUE(before.has_value());
  ASSERT_TRUE(WriteFileBytes(key_file, std::string(16, 'k')));
  EXPECT_EQ(UnprotectPassword(*before, key_file), "");
  // Zeros of the right size are a key wiped by a copy that moved it into the keyring: no key either.
  ASSERT_TRUE(WriteFileBytes(key_file, std::string(32, '\0')));
  EXPECT_EQ(UnprotectPassword(*before, key_file), "");
  EXPECT_NE(ProtectPassword("again", key_file), std::nullopt);
  EXPECT_NE(ReadFileBytes(key_file), std::string(32, '\0'));
  ASSERT_TRUE(WriteFileBytes(key_file, std::string(16, 'k')));

  const std::optional<Text> after = ProtectPassword("again", key_file);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(ReadFileBytes(key_file)->size(), 32U);
  EXPECT_EQ(UnprotectPassword(*after, key_file), "again");
}

TEST_F(Protect, AKeyThatCannotBeReadIsNeverReplaced) {
  // A folder in the key's place cannot be read; making a new key there would orphan the old one.
  const QString key_file = home_.root() + QStringLiteral(u"/key.dir");
  ASSERT_TRUE(QDir().mkdir(key_file));
  EXPECT_FALSE(ProtectPassword("secret", key_file).has_value());
  EXPECT_TRUE(QFileInfo(key_file).isDir());
}

}  // namespace
}  // namespace qinglan
