// The kept sessions: sealed as passwords are, owner-only, read for their own account alone, and
// forgotten when the account goes or the key changes under them.
#include "account/session_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <string>

#include "account/account_store.h"
#include "account/private_home.h"
#include "account/profile_file.h"
#include "account/protect.h"

namespace qinglan {
namespace {

using test_support::ModeOf;
using test_support::PrivateHome;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;

const Text kAlice = "Puser=alice; Pnick=%E9%9D%92; Pauth=0123456789abcdef0123456789abcdef";
const Text kBob = "Puser=bob; Pauth=fedcba9876543210fedcba9876543210";

class SessionStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.valid());
    ASSERT_TRUE(EnsurePrivateFolder(home_.data_home()));
    account_file_ = home_.data_home() + QStringLiteral(u"/4399加密.ini");
  }
  QString KeyFile(const QString& name) const { return home_.config_home() + QStringLiteral(u"/") + name; }
  std::string SessionFileBytes() const { return ReadFileBytes(SessionFilePath(account_file_)).value_or(""); }

  PrivateHome home_;
  QString account_file_;
  KeyStore keys_{FileKeyOptions(KeyFile(QStringLiteral(u"password.key")))};
};

TEST_F(SessionStore, KeptSealedOwnerOnlyAndForItsOwnAccountAlone) {
  ASSERT_EQ(KeepSession("alice", kAlice, keys_, account_file_), KeepResult::kKept);
  ASSERT_EQ(KeepSession("bob", kBob, keys_, account_file_), KeepResult::kKept);
  EXPECT_EQ(SessionFilePath(account_file_), home_.data_home() + QStringLiteral(u"/sessions.ini"));
  EXPECT_EQ(ModeOf(SessionFilePath(account_file_)), 0600);

  const std::string bytes = SessionFileBytes();
  for (const char* secret : {"0123456789abcdef", "fedcba9876543210", "Pauth", "Puser", "%E9%9D%92"})
    EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
  EXPECT_EQ(ReadProfileString(SessionFilePath(account_file_), "alice", "session").rfind(kProtectedMark, 0),
            0u);

  EXPECT_EQ(KeptSession("alice", keys_, account_file_), kAlice);
  EXPECT_EQ(KeptSession("bob", keys_, account_file_), kBob);
  EXPECT_EQ(KeptSession("carol", keys_, account_file_), "");
  EXPECT_EQ(KeptSession("", keys_, account_file_), "");
  // Names are matched as the account file matches them: the same account, whatever its case.
  EXPECT_EQ(KeptSession("ALICE", keys_, account_file_), kAlice);

  // A later login replaces the session; empty cookies forget it.
  ASSERT_EQ(KeepSession("alice", "Pauth=new", keys_, account_file_), KeepResult::kKept);
  EXPECT_EQ(KeptSession("alice", keys_, account_file_), "Pauth=new");
  ASSERT_EQ(KeepSession("alice", "", keys_, account_file_), KeepResult::kKept);
  EXPECT_EQ(KeptSession("alice", keys_, account_file_), "");
  EXPECT_EQ(KeptSession("bob", keys_, account_file_), kBob);
}

TEST_F(SessionStore, NoSessionInTheClearAndNoneUnderAnotherKey) {
  // A hand-written value without the seal is never sent.
  ASSERT_TRUE(WriteFileBytes(SessionFilePath(account_file_), "[alice]\r\nsession=Pauth=planted\r\n"));
  EXPECT_EQ(KeptSession("alice", keys_, account_file_), "");

  ASSERT_EQ(KeepSession("alice", kAlice, keys_, account_file_), KeepResult::kKept);
  KeyStore other(FileKeyOptions(KeyFile(QStringLiteral(u"other.key"))));
  EXPECT_EQ(KeptSession("alice", other, account_file_), "");
}

TEST_F(SessionStore, NoKeyKeepsNothingAndForgetsTheOlderSession) {
  ASSERT_EQ(KeepSession("alice", kAlice, keys_, account_file_), KeepResult::kKept);
  // A key file that is a folder can be neither read nor made.
  const QString no_key = KeyFile(QStringLiteral(u"folder.key"));
  ASSERT_TRUE(QDir().mkpath(no_key));
  KeyStore broken(FileKeyOptions(no_key));
  EXPECT_EQ(KeepSession("alice", "Pauth=later", broken, account_file_), KeepResult::kNoKey);
  EXPECT_EQ(KeptSession("alice", keys_, account_file_), "");
  EXPECT_EQ(SessionFileBytes().find("later"), std::string::npos);
}

TEST_F(SessionStore, RemovingTheAccountForgetsItsSession) {
  ASSERT_EQ(StoreAccount("alice", "pw", true, keys_, account_file_), SaveResult::kSaved);
  ASSERT_EQ(StoreAccount("bob", "pw", true, keys_, account_file_), SaveResult::kSaved);
  ASSERT_EQ(KeepSession("alice", kAlice, keys_, account_file_), KeepResult::kKept);
  ASSERT_EQ(KeepSession("bob", kBob, keys_, account_file_), KeepResult::kKept);
  EXPECT_EQ(RemoveAccount("Alice", account_file_), RemoveResult::kRemoved);
  EXPECT_EQ(KeptSession("alice", keys_, account_file_), "");
  EXPECT_EQ(KeptSession("bob", keys_, account_file_), kBob);
  EXPECT_EQ(ForgetKeptSession("bob", account_file_), ForgetResult::kForgotten);
  EXPECT_EQ(KeptSession("bob", keys_, account_file_), "");
  EXPECT_EQ(ForgetKeptSession("bob", account_file_), ForgetResult::kNone);
}

}  // namespace
}  // namespace qinglan
