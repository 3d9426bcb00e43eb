// The saved-account store alone: saving, reading, removing, the file's place and mode, and a save
// cut short. No window library: the build without the window runs these too. How the window's
// account box uses the store is tests/account/account_box_test.cpp.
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
#include "account/key_store.h"
#include "account/private_home.h"
#include "account/profile_file.h"
#include "account/protect.h"
#include "core/folders.h"

namespace qinglan {
namespace {

using namespace std::string_literals;
using test_support::ModeOf;
using test_support::PrivateHome;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;

const std::string kKey = "密码";

class AccountStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.valid());
    file_ = AccountFilePath();
  }

  // A successful login's save: the account, and its password when it is to be remembered.
  bool Login(const Text& account, const Text& password, bool remember) {
    return StoreAccount(account, password, remember, keys_, file_) == SaveResult::kSaved;
  }

  void PutFile(const std::string& bytes) {
    ASSERT_TRUE(EnsurePrivateFolder(DataFolder()));
    ASSERT_TRUE(WriteFileBytes(file_, bytes));
  }

  PrivateHome home_;
  // The store a front end makes for this test's folders.
  KeyStore keys_{DefaultKeyStoreOptions()};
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

TEST_F(AccountStore, ReadPasswordSkipsLeadingBlanksAndControls) {
  PutFile("[alice]\r\n" + kKey + "=pw\r\n");
  EXPECT_EQ(ReadPassword("alice", keys_, file_), "pw");
  EXPECT_EQ(ReadPassword("\x01\t ALICE", keys_, file_), "pw");
  EXPECT_EQ(ReadPassword(" \x1F", keys_, file_), "");
  EXPECT_EQ(ReadPassword("bob", keys_, file_), "");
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
  EXPECT_EQ(ReadPassword("bob", keys_, file_), "bobpw");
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
  EXPECT_EQ(SavedAccountNames(file_), (TextList{"alice", "bob"}));
  EXPECT_EQ(ReadPassword("alice", keys_, file_), "alicepw");
  EXPECT_EQ(ReadPassword("bob", keys_, file_), "bobpw");
}

INSTANTIATE_TEST_SUITE_P(Ways, InterruptedSave,
                         ::testing::Values(Interruption::kReadOnlyFolder, Interruption::kSizeLimit),
                         [](const ::testing::TestParamInfo<Interruption>& way) {
                           return way.param == Interruption::kReadOnlyFolder ? "ReadOnlyFolder" : "SizeLimit";
                         });

}  // namespace
}  // namespace qinglan
