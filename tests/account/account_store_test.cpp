#include "account/account_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "account/account_list.h"
#include "account/private_home.h"
#include "account/profile_file.h"
#include "account/protect.h"
#include "account/recording_controls.h"
#include "app/account_box.h"
#include "core/folders.h"

namespace qinglan {
namespace {

using namespace std::string_literals;
using test_support::ModeOf;
using test_support::PrivateHome;
using test_support::ReadFileBytes;
using test_support::RecordingControls;
using test_support::WriteFileBytes;

constexpr Ctl kAccountBox = Ctl::登陆_账号;
constexpr Ctl kPasswordBox = Ctl::登陆_密码;
constexpr Ctl kRemember = Ctl::记住密码;
const std::string kKey = "密码";

class AccountStore : public ::testing::Test {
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
    return SaveAccount(form, file_);
  }

  void PutFile(const std::string& bytes) {
    ASSERT_TRUE(EnsurePrivateFolder(DataFolder()));
    ASSERT_TRUE(WriteFileBytes(file_, bytes));
  }

  // A fresh window after start-up.
  RecordingControls Start(bool remember_ticked = false) {
    RecordingControls window;
    window.ticks[kRemember] = remember_ticked;
    LoadAccounts(window, file_);
    return window;
  }

  PrivateHome home_;
  QString file_;
};

TEST_F(AccountStore, FileLivesUnderItsOwnNameInThePerUserDataFolder) {
  EXPECT_EQ(file_, home_.data_home() + QStringLiteral(u"/qinglan/4399加密.ini"));
  ASSERT_TRUE(Login("alice", "", false));
  // The name on disk is UTF-8.
  const std::string on_disk =
      QFile::encodeName(QDir(DataFolder()).entryList(QDir::Files).value(0)).toStdString();
  EXPECT_EQ(on_disk, "4399\xE5\x8A\xA0\xE5\xAF\x86.ini");
}

TEST_F(AccountStore, NoFileListsNothingAndLeavesTheTick) {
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

TEST_F(AccountStore, AliceAndBobListedAndPicked) {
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
  OnAccountPicked(window, file_);
  EXPECT_EQ(window.ReadText(kPasswordBox), "bobpw");
  EXPECT_TRUE(window.IsTicked(kRemember));

  window.Pick(kAccountBox, 0);
  OnAccountPicked(window, file_);
  EXPECT_EQ(window.ReadText(kPasswordBox), "");
  EXPECT_TRUE(window.IsTicked(kRemember)) << "only the user unticks";
}

struct WalkCase {
  const char* what;
  std::string file;
  std::vector<Text> items;
  Text password;  // shown for the first item
};

TEST_F(AccountStore, ListingWalksEveryClosingBracket) {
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
TEST_F(AccountStore, DamagedFileFullOfClosingBracketsListsTheFirstItemsOfTheWalk) {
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

TEST_F(AccountStore, ReadPasswordSkipsLeadingBlanksAndControls) {
  PutFile("[alice]\r\n" + kKey + "=pw\r\n");
  EXPECT_EQ(ReadPassword("alice", file_), "pw");
  EXPECT_EQ(ReadPassword("\x01\t ALICE", file_), "pw");
  EXPECT_EQ(ReadPassword(" \x1F", file_), "");
  EXPECT_EQ(ReadPassword("bob", file_), "");
}

struct SaveCase {
  const char* what;
  std::optional<std::string> before;
  Text account;
  std::string after;
};

TEST_F(AccountStore, SavingWithoutRememberBlanksThePasswordAndKeepsTheAccount) {
  const SaveCase cases[] = {
      {"new file", std::nullopt, "alice", "[alice]\r\n" + kKey + "=\r\n"},
      {"new account appended", "[alice]\r\n" + kKey + "=\r\n", "bob",
       "[alice]\r\n" + kKey + "=\r\n[bob]\r\n" + kKey + "=\r\n"},
      {"remembered password blanked in place",
       "[alice]\r\n" + kKey + "=QLPW1:xyz\r\n[bob]\r\n" + kKey + "=x\r\n", "ALICE",
       "[alice]\r\n" + kKey + "=\r\n[bob]\r\n" + kKey + "=x\r\n"},
      {"Chinese account name", std::nullopt, "\xD5\xC5\xC8\xFD", "[\xD5\xC5\xC8\xFD]\r\n" + kKey + "=\r\n"},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(file_);
    if (c.before) PutFile(*c.before);
    EXPECT_TRUE(Login(c.account, "typed", false));
    EXPECT_EQ(ReadFileBytes(file_), c.after);
  }
  EXPECT_FALSE(QFileInfo::exists(PasswordKeyPath())) << "no key needed when nothing is remembered";
}

TEST_F(AccountStore, RememberedPasswordIsStoredProtectedAndShownAtNextStart) {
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

TEST_F(AccountStore, PlainPasswordIsShownThenUpgraded) {
  const std::string plain = "[dave]\r\n" + kKey + "=plainpw\r\n";
  PutFile(plain);
  RecordingControls window = Start();
  EXPECT_EQ(window.ReadText(kPasswordBox), "plainpw");
  EXPECT_TRUE(window.IsTicked(kRemember));

  ASSERT_TRUE(SaveAccount(window, file_));
  const std::string bytes = ReadFileBytes(file_).value_or("");
  EXPECT_TRUE(bytes.starts_with("[dave]\r\n" + kKey + "=" + std::string(kProtectedMark))) << bytes;
  EXPECT_EQ(bytes.find("plainpw"), std::string::npos);
  EXPECT_EQ(Start().ReadText(kPasswordBox), "plainpw");
}

// Removing an account takes out its section (every one of its name, in any ASCII case) and nothing
// else: the other accounts keep their bytes and their remembered passwords.
TEST_F(AccountStore, RemovingAnAccountTakesOutItsSectionOnly) {
  const std::string bob = "[bob]\r\n" + kKey + "=x\r\n";
  const struct {
    const char* what;
    std::optional<std::string> before;
    Text account;
    RemoveResult result;
    std::optional<std::string> after;
  } cases[] = {
      {"in the middle, named in another case", "; note\r\n[alice]\r\n" + kKey + "=QLPW1:xyz\r\n\r\n" + bob,
       "ALICE", RemoveResult::kRemoved, "; note\r\n" + bob},
      {"the last, without a line end", bob + "[alice]\r\n" + kKey + "=", "alice", RemoveResult::kRemoved,
       bob},
      {"each section of the name", "[Alice]\r\n" + kKey + "=\r\n" + bob + "[alice]\r\n" + kKey + "=y\r\n",
       " alice", RemoveResult::kRemoved, bob},
      {"a two-byte name", "[\xD5\xC5\xC8\xFD]\r\n" + kKey + "=\r\n" + bob, "\xD5\xC5\xC8\xFD",
       RemoveResult::kRemoved, bob},
      {"no such account", bob, "carol", RemoveResult::kNotFound, bob},
      {"a name inside another", bob, "bo", RemoveResult::kNotFound, bob},
      {"no file: none made", std::nullopt, "alice", RemoveResult::kNotFound, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(file_);
    if (c.before) PutFile(*c.before);
    EXPECT_EQ(RemoveAccount(c.account, file_), c.result);
    EXPECT_EQ(ReadFileBytes(file_), c.after);
  }

  // A remembered password of another account still opens.
  QFile::remove(file_);
  ASSERT_TRUE(Login("alice", "alicepw", true));
  ASSERT_TRUE(Login("bob", "bobpw", true));
  EXPECT_EQ(RemoveAccount("Alice", file_), RemoveResult::kRemoved);
  EXPECT_EQ(ReadPassword("bob", file_), "bobpw");
  EXPECT_EQ(ReadAccountList(file_).names, TextList{"bob"});
  EXPECT_EQ(ModeOf(file_), 0600);
}

// The removal takes the lock every save takes, and never writes through a link.
TEST_F(AccountStore, RemovingWaitsForTheSavesLockAndNeverFollowsALink) {
  ASSERT_TRUE(Login("alice", "pw", true));
  const std::optional<std::string> before = ReadFileBytes(file_);
  {
    QLockFile other(file_ + QStringLiteral(u".lock"));
    ASSERT_TRUE(other.tryLock(0));
    EXPECT_EQ(RemoveAccount("alice", file_), RemoveResult::kLockBusy);
    EXPECT_EQ(ReadFileBytes(file_), before);
  }
  const QString target = file_ + QStringLiteral(u".real");
  ASSERT_TRUE(QFile::rename(file_, target));
  ASSERT_TRUE(QFile::link(target, file_));
  EXPECT_EQ(RemoveAccount("alice", file_), RemoveResult::kSymlink);
  EXPECT_EQ(ReadFileBytes(target), before);
  EXPECT_TRUE(QFileInfo(file_).isSymLink());
}

TEST_F(AccountStore, FileAndFolderAreOwnerOnly) {
  ASSERT_TRUE(Login("alice", "pw", true));
  EXPECT_EQ(ModeOf(file_), 0600);
  EXPECT_EQ(ModeOf(DataFolder()), 0700);

  // A file someone else made readable is made private again by the next save.
  ASSERT_TRUE(QFile::setPermissions(file_, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                               QFileDevice::ExeOwner));
  ASSERT_TRUE(Login("alice", "pw", false));
  EXPECT_EQ(ModeOf(file_), 0600);
}

// Two ways to make the save fail half-way: a folder that refuses new files (the temporary copy cannot
// be made), and a file-size limit that stops the write part of the way through (as a full disk or a
// crash would). Either way the old file must stay whole.
enum class Interruption { kReadOnlyFolder, kSizeLimit };

class InterruptedSave : public AccountStore, public ::testing::WithParamInterface<Interruption> {
 protected:
  void TearDown() override {
    QFile::setPermissions(DataFolder(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  // Folder permissions do not stop root; tell whether they stop us.
  static bool FolderRefusesFiles(const QString& folder) {
    QFile probe(folder + QStringLiteral(u"/probe"));
    if (!probe.open(QIODevice::WriteOnly)) return true;
    probe.remove();
    return false;
  }

  bool SaveUnderSizeLimit(rlim_t limit) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = limit;
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = Login("bob", "bobpw", true);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    return saved;
  }
};

TEST_P(InterruptedSave, OldFileStaysWhole) {
  ASSERT_TRUE(Login("alice", "alicepw", true));  // makes the key, so only the file write is at stake
  const std::optional<std::string> before = ReadFileBytes(file_);
  ASSERT_TRUE(before.has_value());

  bool saved = true;
  if (GetParam() == Interruption::kReadOnlyFolder) {
    ASSERT_TRUE(QFile::setPermissions(DataFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    if (!FolderRefusesFiles(DataFolder())) {
      GTEST_SKIP()
          << "running as root: a read-only folder does not stop writes (the size-limit case covers this)";
    }
    saved = Login("bob", "bobpw", true);
  } else {
    saved = SaveUnderSizeLimit(before->size() / 2);
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadFileBytes(file_), before);
  EXPECT_EQ(ModeOf(file_), 0600);

  TearDown();
  EXPECT_EQ(QDir(DataFolder()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary left behind";
  ASSERT_TRUE(Login("bob", "bobpw", true));
  RecordingControls window = Start();
  EXPECT_EQ(window.items[kAccountBox], (std::vector<Text>{"alice", "bob"}));
  EXPECT_EQ(window.ReadText(kPasswordBox), "alicepw");
}

INSTANTIATE_TEST_SUITE_P(Ways, InterruptedSave,
                         ::testing::Values(Interruption::kReadOnlyFolder, Interruption::kSizeLimit),
                         [](const ::testing::TestParamInfo<Interruption>& way) {
                           return way.param == Interruption::kReadOnlyFolder ? "ReadOnlyFolder" : "SizeLimit";
                         });

}  // namespace
}  // namespace qinglan
