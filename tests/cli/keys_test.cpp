// qinglan-cli keys, the program itself against a real keyring of the test's own
// (tests/support/with-keyring); KeysWithoutKeyring runs with no session bus, as every other test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <optional>
#include <string>

#include "account/account_store.h"
#include "account/key_store.h"
#include "account/private_home.h"
#include "account/protect.h"
#include "core/folders.h"
#include "support/qt_core_app.h"

QINGLAN_QT_CORE_APP_FOR_TESTS;

namespace qinglan {
namespace {

using test_support::PrivateHome;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;

constexpr int kTimeoutMs = 10000;
const KeyringEntry kEntry{QStringLiteral(u"Qinglan"), QStringLiteral(u"Qinglan password key")};

struct Finished {
  int code = -1;
  std::string out;
  std::string err;
};

// The program, in this test's folders (it inherits the environment).
Finished Cli(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral(QINGLAN_CLI), arguments);
  process.waitForFinished(60000);
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

Finished Keys(const QStringList& arguments) {
  return Cli(QStringList{QStringLiteral("keys")} + arguments);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::optional<std::string> KeyringBytes() {
  KeyringRead read = ReadKeyringSecret(kEntry, kTimeoutMs);
  if (read.state != KeyringState::kAnswers || !read.found) return std::nullopt;
  return std::string(read.secret.view());
}

class KeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.valid());
    ASSERT_TRUE(QDir().mkpath(DataFolder()));
    key_file_ = PasswordKeyPath();
    key_path_ = QFile::encodeName(key_file_).toStdString();
  }

  // Remembered passwords sealed as before the keyring, in the account file (qinglan's, and bob's
  // when given); gives qinglan's stored value.
  Text SaveSealed(const std::string& password, const std::string& bobs = {}) {
    const std::optional<Text> sealed = ProtectPassword(password, key_file_);
    EXPECT_TRUE(sealed.has_value());
    std::string text = "[qinglan]\r\n密码=" + sealed.value_or("") + "\r\n";
    if (!bobs.empty()) text += "[bob]\r\n密码=" + ProtectPassword(bobs, key_file_).value_or("") + "\r\n";
    EXPECT_TRUE(WriteFileBytes(AccountFilePath(), text));
    return sealed.value_or("");
  }

  PrivateHome home_;
  QString key_file_;
  std::string key_path_;
};

class KeysCommand : public KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    ASSERT_EQ(RemoveKeyringSecret(kEntry, kTimeoutMs), KeyringState::kAnswers);
  }
  void TearDown() override { RemoveKeyringSecret(kEntry, kTimeoutMs); }
};

TEST_F(KeysCommand, ShowToKeyringToFileAndAChoiceThatSticks) {
  const Text sealed = SaveSealed("practice");
  const std::optional<std::string> key = ReadFileBytes(key_file_);
  ASSERT_TRUE(key.has_value());

  // The member keeps the key in its file: nothing moves it into the keyring on its own after that.
  Finished f = Keys({QStringLiteral("to-file")});
  EXPECT_EQ(f.code, 0) << f.err;
  EXPECT_EQ(f.out, "the key is in " + key_path_ + "\n");
  f = Keys({QStringLiteral("show")});
  EXPECT_EQ(f.code, 0) << f.err;
  EXPECT_TRUE(Has(f.out, "key: in " + key_path_ + "\n")) << f.out;
  EXPECT_TRUE(Has(f.out, "keyring: answers\n")) << f.out;
  EXPECT_TRUE(Has(f.out, "choice: file")) << f.out;
  EXPECT_EQ(ReadFileBytes(key_file_), key);
  EXPECT_FALSE(KeyringBytes().has_value());

  f = Keys({QStringLiteral("to-keyring")});
  EXPECT_EQ(f.code, 0) << f.err;
  EXPECT_EQ(f.out, "the key is in the keyring\n");
  EXPECT_FALSE(QFileInfo::exists(key_file_));
  EXPECT_EQ(KeyringBytes(), key);
  f = Keys({QStringLiteral("show")});
  EXPECT_TRUE(Has(f.out, "key: in the keyring (service Qinglan, entry \"Qinglan password key\")\n")) << f.out;
  EXPECT_TRUE(Has(f.out, "choice: keyring")) << f.out;
  KeyStore run(DefaultKeyStoreOptions());
  EXPECT_EQ(UnprotectPassword(sealed, run), "practice");

  f = Keys({QStringLiteral("to-file")});
  EXPECT_EQ(f.code, 0) << f.err;
  EXPECT_EQ(ReadFileBytes(key_file_), key);
  EXPECT_EQ(test_support::ModeOf(key_file_), 0600);
  EXPECT_FALSE(KeyringBytes().has_value());
  EXPECT_EQ(ReadFileBytes(KeyPlaceChoicePath(key_file_)), "file\n");
  f = Keys({QStringLiteral("show")});
  EXPECT_TRUE(Has(f.out, "key: in " + key_path_ + "\n")) << f.out;
  EXPECT_TRUE(QFileInfo::exists(key_file_));
  EXPECT_EQ(UnprotectPassword(sealed, key_file_), "practice");
}

TEST_F(KeysCommand, AnAutomaticRunMovesTheFileKeyInAndSaysSo) {
  SaveSealed("practice");
  const Finished f = Keys({QStringLiteral("show")});
  EXPECT_EQ(f.code, 0);
  EXPECT_TRUE(Has(f.out, "key: in the keyring")) << f.out;
  EXPECT_TRUE(Has(f.out, "choice: none")) << f.out;
  EXPECT_EQ(f.err,
            "qinglan-cli: the key of remembered passwords moved from " + key_path_ + " into the keyring\n");
  EXPECT_FALSE(QFileInfo::exists(key_file_));
}

// The unattended run (a dry run: it opens every password and sends nothing) moves the key in, says so
// once, and still opens the passwords.
TEST_F(KeysCommand, AnUnattendedRunMovesTheKeyInAndSaysSoOnce) {
  SaveSealed("practice", "builder");
  const Finished f = Cli({QStringLiteral("run"), QStringLiteral("--dry-run")});
  EXPECT_EQ(f.code, 0) << f.err;
  EXPECT_EQ(Count(f.err, "qinglan-cli: the key of remembered passwords moved from " + key_path_ +
                             " into the keyring\n"),
            1U)
      << f.err;
  EXPECT_FALSE(Has(f.err + f.out, "cannot be opened")) << f.err << f.out;
  EXPECT_FALSE(QFileInfo::exists(key_file_));
}

TEST_F(KeysCommand, DifferentKeysAreNeitherMovedNorLost) {
  SaveSealed("practice");
  const std::optional<std::string> file_key = ReadFileBytes(key_file_);
  ASSERT_EQ(WriteKeyringSecret(kEntry, SecureBuffer::Copy(std::string(32, 'k')), kTimeoutMs),
            KeyringState::kAnswers);
  for (const char* action : {"to-keyring", "to-file"}) {
    const Finished f = Keys({QString::fromLatin1(action)});
    EXPECT_EQ(f.code, 1) << action;
    EXPECT_EQ(f.err, "qinglan-cli keys: the keyring and " + key_path_ +
                         " hold different keys; both are kept and both tried\n")
        << action;
  }
  const Finished f = Keys({QStringLiteral("show")});
  EXPECT_TRUE(Has(f.out, "key: two different keys")) << f.out;
  EXPECT_EQ(ReadFileBytes(key_file_), file_key);
  EXPECT_EQ(KeyringBytes(), std::string(32, 'k'));
}

TEST_F(KeysCommand, WrongArguments) {
  const QStringList wrong[] = {{},
                               {QStringLiteral("fly")},
                               {QStringLiteral("show"), QStringLiteral("more")},
                               {QStringLiteral("--bogus")}};
  for (const QStringList& args : wrong) EXPECT_EQ(Keys(args).code, 2) << args.join(u' ').toStdString();
  const Finished help = Keys({QStringLiteral("--help")});
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(Has(help.out, "Exit codes:")) << help.out;
}

class KeysWithoutKeyring : public KeysTest {};

TEST_F(KeysWithoutKeyring, AnUnattendedRunSaysOnceWhereTheKeyIs) {
  SaveSealed("practice", "builder");
  const Finished f = Cli({QStringLiteral("run"), QStringLiteral("--dry-run")});
  EXPECT_EQ(f.code, 0) << f.err;
  EXPECT_EQ(Count(f.err, "qinglan-cli: the key of remembered passwords is kept in " + key_path_ +
                             ": the keyring cannot be reached (no session bus)\n"),
            1U)
      << f.err;
  EXPECT_FALSE(Has(f.err + f.out, "cannot be opened")) << f.err << f.out;
  EXPECT_TRUE(QFileInfo::exists(key_file_));
}

TEST_F(KeysWithoutKeyring, ShowSaysWhyAndNothingMoves) {
  SaveSealed("practice");
  const std::optional<std::string> key = ReadFileBytes(key_file_);
  Finished f = Keys({QStringLiteral("show")});
  EXPECT_EQ(f.code, 0);
  EXPECT_TRUE(Has(f.out, "key: in " + key_path_ + "\n")) << f.out;
  EXPECT_TRUE(Has(f.out, "keyring: cannot be reached (no session bus)")) << f.out;
  for (const char* action : {"to-keyring", "to-file"}) {
    f = Keys({QString::fromLatin1(action)});
    EXPECT_EQ(f.code, 1) << action;
    EXPECT_TRUE(Has(f.err,
                    "qinglan-cli keys: the keyring cannot be reached (no session bus); the key stays where "
                    "it is\n"))
        << f.err;
  }
  EXPECT_EQ(ReadFileBytes(key_file_), key);
  EXPECT_FALSE(QFileInfo::exists(KeyPlaceChoicePath(key_file_)));
}

}  // namespace
}  // namespace qinglan
