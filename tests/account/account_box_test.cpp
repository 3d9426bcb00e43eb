// The saved-account store as the window's account box meets it: the walk it lists, the password a
// pick shows, a save through the controls. The store alone is tests/account/account_store_test.cpp,
// which the build without the window runs too.
#include "app/account_box.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <optional>
#include <string>
#include <vector>

#include "account/account_list.h"
#include "account/account_store.h"
#include "account/key_store.h"
#include "account/private_home.h"
#include "account/profile_file.h"
#include "account/protect.h"
#include "account/recording_controls.h"
#include "core/folders.h"

namespace qinglan {
namespace {

using namespace std::string_literals;
using test_support::PrivateHome;
using test_support::ReadFileBytes;
using test_support::RecordingControls;
using test_support::WriteFileBytes;

constexpr Ctl kAccountBox = Ctl::登陆_账号;
constexpr Ctl kPasswordBox = Ctl::登陆_密码;
constexpr Ctl kRemember = Ctl::记住密码;
const std::string kKey = "密码";

class AccountBox : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.valid());
    file_ = AccountFilePath();
  }

  // What a login leaves in the controls just before it saves the account.
  bool Login(const Text& account, const Text& password, bool remember) {
    RecordingControls form;
    form.texts[kAccountBox] = account;
    form.texts[kPasswordBox] = password;
    form.ticks[kRemember] = remember;
    return SaveAccount(form, keys_, file_);
  }

  void PutFile(const std::string& bytes) {
    ASSERT_TRUE(EnsurePrivateFolder(DataFolder()));
    ASSERT_TRUE(WriteFileBytes(file_, bytes));
  }

  // A fresh window after start-up.
  RecordingControls Start(bool remember_ticked = false) {
    RecordingControls window;
    window.ticks[kRemember] = remember_ticked;
    LoadAccounts(window, keys_, file_);
    return window;
  }

  PrivateHome home_;
  // The store a front end makes for this test's folders.
  KeyStore keys_{DefaultKeyStoreOptions()};
  QString file_;
};

TEST_F(AccountBox, NoFileListsNothingAndLeavesTheTick) {
  for (const bool ticked : {false, true}) {
    const RecordingControls window = Start(ticked);
    EXPECT_TRUE(window.items.empty());
    EXPECT_TRUE(window.selected.empty());
    EXPECT_EQ(window.ReadText(kAccountBox), "");
    EXPECT_EQ(window.ReadText(kPasswordBox), "");
    EXPECT_EQ(window.IsTicked(kRemember), ticked);
  }
  EXPECT_FALSE(QFileInfo::exists(file_));
}

TEST_F(AccountBox, AliceAndBobListedAndPicked) {
  ASSERT_TRUE(Login("alice", "alicepw", false));
  ASSERT_TRUE(Login("bob", "bobpw", true));
  const std::string bytes = ReadFileBytes(file_).value_or("");
  EXPECT_TRUE(
      bytes.starts_with("[alice]\r\n" + kKey + "=\r\n[bob]\r\n" + kKey + "=" + std::string(kProtectedMark)))
      << bytes;
  EXPECT_TRUE(bytes.ends_with("\r\n"));
  EXPECT_EQ(bytes.find("bobpw"), std::string::npos);
  EXPECT_EQ(bytes.find("alicepw"), std::string::npos);

  RecordingControls window = Start();
  EXPECT_EQ(window.items[kAccountBox], (std::vector<Text>{"alice", "bob"}));
  EXPECT_EQ(window.selected[kAccountBox], 0);
  EXPECT_EQ(window.ReadText(kAccountBox), "alice");
  EXPECT_EQ(window.ReadText(kPasswordBox), "");
  EXPECT_FALSE(window.IsTicked(kRemember));

  window.Pick(kAccountBox, 1);
  OnAccountPicked(window, keys_, file_);
  EXPECT_EQ(window.ReadText(kPasswordBox), "bobpw");
  EXPECT_TRUE(window.IsTicked(kRemember));

  window.Pick(kAccountBox, 0);
  OnAccountPicked(window, keys_, file_);
  EXPECT_EQ(window.ReadText(kPasswordBox), "");
  EXPECT_TRUE(window.IsTicked(kRemember)) << "only the user unticks";
}

struct WalkCase {
  const char* what;
  std::string file;
  std::vector<Text> items;
  Text password;  // shown for the first item
};

TEST_F(AccountBox, ListingWalksEveryClosingBracket) {
  const WalkCase cases[] = {
      {"empty file", "", {}, ""},
      {"a ] in a value adds an empty item", "[alice]\r\n" + kKey + "=a]b\r\n", {"alice", ""}, "a]b"},
      {"a name found inside an earlier one repeats",
       "[bob]\r\n" + kKey + "=\r\n[bo]\r\n" + kKey + "=\r\n[x]\r\n" + kKey + "=\r\n",
       {"bob", "bo", "bo"},
       ""},
      {"the text ends at a zero byte", "[a]\r\n" + kKey + "=pw\r\n\0[b]\r\n"s + kKey + "=\r\n", {"a"}, "pw"},
      {"leading blanks of a name are skipped for its password",
       "[ \tcarol]\r\n" + kKey + "=pw\r\n",
       {" \tcarol"},
       "pw"},
      {"a value that cannot be opened shows nothing",
       "[dave]\r\n" + kKey + "=" + std::string(kProtectedMark) + std::string(60, 'A') + "\r\n",
       {"dave"},
       ""},
      {"a name with a ] trail byte",
       "[\x81\x5D"
       "z]\r\n" +
           kKey + "=pw\r\n",
       {"\x81\x5D"
        "z"},
       "pw"},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.what);
    PutFile(c.file);
    RecordingControls window = Start();
    EXPECT_EQ(window.items[kAccountBox], c.items);
    EXPECT_EQ(window.selected.count(kAccountBox), c.items.empty() ? 0U : 1U);
    EXPECT_EQ(window.ReadText(kPasswordBox), c.password);
    EXPECT_EQ(window.IsTicked(kRemember), !c.password.empty());
  }
}

// A damaged file: the walk gives one item per "]", and the list keeps its first ones up to its bound
// and says it was cut (a megabyte of "]" used to make a megabyte of items).
TEST_F(AccountBox, DamagedFileFullOfClosingBracketsListsTheFirstItemsOfTheWalk) {
  std::string file = "[a]\r\n[b]\r\n";
  file += std::string(200000, ']');
  PutFile(file);
  RecordingControls window = Start();
  const std::vector<Text>& items = window.items[kAccountBox];
  ASSERT_EQ(items.size(), kMaxListedNames);
  EXPECT_EQ(items[0], "a");
  EXPECT_EQ(items[1], "b");
  // After "b" no "[" is left, so the walk gives "", which starts it over at "a": a, b, "", a, ...
  for (std::size_t i = 2; i < items.size(); ++i) {
    ASSERT_EQ(items[i], items[i % 3]) << i;
  }
  EXPECT_EQ(items[2], "");
  EXPECT_EQ(window.status[1], "账号文件过大或已损坏，只列出了前10000个账号");
  EXPECT_EQ(window.ReadText(kAccountBox), "a");

  // A file within the bounds says nothing.
  PutFile("[a]\r\n]]");
  EXPECT_EQ(Start().status.count(1), 0U);
}

TEST_F(AccountBox, RememberedPasswordIsStoredProtectedAndShownAtNextStart) {
  ASSERT_TRUE(Login("carol", "s3cret pw", true));
  const std::string bytes = ReadFileBytes(file_).value_or("");
  const std::string prefix = "[carol]\r\n" + kKey + "=" + std::string(kProtectedMark);
  ASSERT_TRUE(bytes.starts_with(prefix)) << bytes;
  EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
  EXPECT_EQ(bytes.find('\n', prefix.size()), bytes.size() - 1) << "one line per key";
  EXPECT_TRUE(QFileInfo::exists(PasswordKeyPath()));
  EXPECT_FALSE(PasswordKeyPath().startsWith(DataFolder())) << "the key never sits beside the file";

  const RecordingControls window = Start();
  EXPECT_EQ(window.ReadText(kAccountBox), "carol");
  EXPECT_EQ(window.ReadText(kPasswordBox), "s3cret pw");
  EXPECT_TRUE(window.IsTicked(kRemember));
}

TEST_F(AccountBox, PlainPasswordIsShownThenUpgraded) {
  const std::string plain = "[dave]\r\n" + kKey + "=plainpw\r\n";
  PutFile(plain);
  RecordingControls window = Start();
  EXPECT_EQ(window.ReadText(kPasswordBox), "plainpw");
  EXPECT_TRUE(window.IsTicked(kRemember));

  ASSERT_TRUE(SaveAccount(window, keys_, file_));
  const std::string bytes = ReadFileBytes(file_).value_or("");
  EXPECT_TRUE(bytes.starts_with("[dave]\r\n" + kKey + "=" + std::string(kProtectedMark))) << bytes;
  EXPECT_EQ(bytes.find("plainpw"), std::string::npos);
  EXPECT_EQ(Start().ReadText(kPasswordBox), "plainpw");
}

}  // namespace
}  // namespace qinglan
