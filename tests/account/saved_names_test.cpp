// Account names that hold the profile file's own marks: each is saved, listed and read back under
// its own section only, and no name without a section of its own ever gets a password.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <set>
#include <string>
#include <vector>

#include "account/account_store.h"
#include "account/key_store.h"
#include "account/private_home.h"
#include "account/profile_file.h"
#include "account/protect.h"

namespace qinglan {
namespace {

using test_support::PrivateHome;

struct NameCase {
  const char* what;
  Text name;
};

// Each beside its neighbours in one file, so a name read as its neighbour's shows.
const NameCase kNames[] = {
    {"plain", "a"},
    {"a ] inside", "x]y"},
    {"ends in ]", "b]"},
    {"the ] of a name that is another account", "a]b"},
    {"a [ inside", "c[d"},
    {"starts with [", "[e"},
    {"both, twice", "[f]g]h["},
    {"a blank inside", "g h"},
    {"an = inside", "i=j"},
    {"two-byte characters", "\xD5\xC5\xC8\xFD"},                  // 张三
    {"a two-byte character whose trail byte is ]", "k\x81\x5D"},  // ends in a trail byte 0x5D
    {"a trail byte ] then a real one", "\x81\x5D]"},
    {"a two-byte character then ] and more", "\xD5\xC5]\xC8\xFD"},
};

class SavedNames : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(home_.valid()); }

  static Text PasswordOf(std::size_t i) { return "pw-" + std::to_string(i); }

  PrivateHome home_;
  // The store a front end makes for this test's folders.
  KeyStore keys_{DefaultKeyStoreOptions()};
  QString file_ = AccountFilePath();
};

TEST_F(SavedNames, EachNameIsItsOwnSectionAndOnlyItsOwn) {
  TextList names;
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    SCOPED_TRACE(kNames[i].what);
    ASSERT_EQ(StoreAccount(kNames[i].name, PasswordOf(i), /*remember=*/true, keys_, file_),
              SaveResult::kSaved);
    names.push_back(kNames[i].name);
  }
  // Saved again, each replaces its own password and no other section's.
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    ASSERT_EQ(StoreAccount(kNames[i].name, PasswordOf(i), /*remember=*/true, keys_, file_),
              SaveResult::kSaved);
  }

  EXPECT_EQ(SavedAccountNames(file_), names);
  const std::vector<SavedAccount> saved = SavedAccounts(keys_, file_);
  ASSERT_EQ(saved.size(), names.size());
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    SCOPED_TRACE(kNames[i].what);
    EXPECT_EQ(saved[i].name, kNames[i].name);
    EXPECT_EQ(saved[i].password, SavedAccount::Password::kRemembered);
    EXPECT_EQ(ReadPassword(kNames[i].name, keys_, file_), PasswordOf(i));
  }

  // Every name the account box's walk makes up, and every piece of a name cut at a bracket, finds
  // a password only when it is one of the saved names, and then that name's own.
  std::set<Text> guesses;
  for (const Text& listed : ReadAccountList(file_).names) guesses.insert(listed);
  for (const NameCase& c : kNames) {
    for (std::size_t cut = 0; cut <= c.name.size(); ++cut) {
      guesses.insert(c.name.substr(0, cut));
      guesses.insert(c.name.substr(cut));
    }
  }
  for (const Text& guess : guesses) {
    SCOPED_TRACE(guess);
    const Text password = ReadPassword(guess, keys_, file_);
    Text expected;
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (kNames[i].name == guess) expected = PasswordOf(i);
    }
    EXPECT_EQ(password, expected);
  }
}

// The account a file read by hand shows: the walk of the account box lists made-up names, the real
// section headers are what every other list shows.
TEST_F(SavedNames, ListsTheRealSectionHeaders) {
  struct ListCase {
    const char* what;
    std::string file;
    TextList names;
  };
  const ListCase cases[] = {
      {"a ] inside a name", "[a]\r\n密码=\r\n[x]y]\r\n密码=\r\n[b]\r\n密码=\r\n", {"a", "x]y", "b"}},
      {"blanks around a header are not part of the name", "  [ a b ]  \r\n", {"a b"}},
      {"a name in another case is the same section", "[Alice]\r\n[alice]\r\n[bob]\r\n", {"Alice", "bob"}},
      {"a nameless section is no account", "[]\r\n[ ]\r\n[a]\r\n", {"a"}},
      {"a name a password read would skip into is no account",
       "[\x01"
       "a]\r\n[a]\r\n",
       {"a"}},
      {"a [ line without ] is a section to its end", "[open\r\n", {"open"}},
      {"text after the last ] is not part of the name", "[a]b]   ; note\r\n", {"a]b"}},
      {"lines that are no header", "k=v\r\n ; [x]\r\n[y]\r\n", {"y"}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(EnsurePrivateFolder(QFileInfo(file_).absolutePath()));
    ASSERT_TRUE(test_support::WriteFileBytes(file_, c.file));
    EXPECT_EQ(SavedAccountNames(file_), c.names);
  }
  QFile::remove(file_);
  EXPECT_TRUE(SavedAccountNames(file_).empty());
}

// The file as another copy of the program, or the member, wrote it: plain passwords.
TEST_F(SavedNames, NoNameGetsANeighboursPlainPassword) {
  ASSERT_TRUE(EnsurePrivateFolder(QFileInfo(file_).absolutePath()));
  ASSERT_TRUE(
      test_support::WriteFileBytes(file_, "[a]\r\n密码=\r\n[x]y]\r\n密码=secret\r\n[b]\r\n密码=\r\n"));
  EXPECT_EQ(ReadPassword("x]y", keys_, file_), "secret");
  for (const char* other : {"x", "y", "x]", "]y", "a", "b", "[x"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(ReadPassword(other, keys_, file_), "");
  }
}

}  // namespace
}  // namespace qinglan
