// qinglan-cli keys, the program itself against a real keyring of the test's own
// (tests/support/with-keyring); KeysWithoutKeyring runs with no session bus, as every other test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <optional>
#include <string>
#include <vector>

#include "account/account_store.h"
#include "account/key_store.h"
#include "account/private_home.h"
#include "account/protect.h"
#include "account/session_store.h"
#include "core/folders.h"
#include "support/qt_core_app.h"

QINGLAN_QT_CORE_APP_FOR_TESTS;

namespace qinglan {
namespace {

using test_support::PrivateHome;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;

constexpr int kTimeoutMs = 10000;
constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;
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
    // As the program leaves them: nothing for a run to make owner-only unless a case opens them up.
    ASSERT_TRUE(QFile::setPermissions(DataFolder(), kOwnerFolder));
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
    EXPECT_TRUE(QFile::setPermissions(AccountFilePath(), kOwnerFile));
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

// Looking moves nothing: the file key stays where it is until a use of the key moves it.
TEST_F(KeysCommand, ShowOnlyShows) {
  SaveSealed("practice");
  const std::optional<std::string> key = ReadFileBytes(key_file_);
  const Finished f = Keys({QStringLiteral("show")});
  EXPECT_EQ(f.code, 0);
  EXPECT_TRUE(Has(f.out, "key: in " + key_path_ + "\n")) << f.out;
  EXPECT_TRUE(Has(f.out, "choice: none")) << f.out;
  EXPECT_EQ(f.err, "");
  EXPECT_EQ(ReadFileBytes(key_file_), key);
  EXPECT_FALSE(KeyringBytes().has_value());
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

// Two keys (a run that could not reach the keyring made a file key beside it): either move reseals
// every password the other key opens under the kept one, checks them, and only then removes the
// other key; a password neither opens stays as it was.
TEST_F(KeysCommand, TwoKeysBecomeOneEitherWay) {
  const QString elsewhere = home_.root() + QStringLiteral(u"/elsewhere.key");
  const QString lost = home_.root() + QStringLiteral(u"/lost.key");
  for (const bool to_keyring : {true, false}) {
    SCOPED_TRACE(to_keyring ? "to-keyring" : "to-file");
    ASSERT_EQ(RemoveKeyringSecret(kEntry, kTimeoutMs), KeyringState::kAnswers);
    QFile::remove(key_file_);
    QFile::remove(elsewhere);
    QFile::remove(KeyPlaceChoicePath(key_file_));
    const Text by_file = ProtectPassword("from the file", key_file_).value_or("");
    const Text by_keyring = ProtectPassword("from the keyring", elsewhere).value_or("");
    const Text by_neither = ProtectPassword("from a lost key", lost).value_or("");
    const std::optional<std::string> keyring_key = ReadFileBytes(elsewhere);
    ASSERT_TRUE(keyring_key.has_value());
    ASSERT_EQ(WriteKeyringSecret(kEntry, SecureBuffer::Copy(*keyring_key), kTimeoutMs),
              KeyringState::kAnswers);
    ASSERT_TRUE(WriteFileBytes(AccountFilePath(), "[a]\r\n密码=" + by_file + "\r\n[b]\r\n密码=" + by_keyring +
                                                      "\r\n[c]\r\n密码=" + by_neither +
                                                      "\r\n[d]\r\n密码=\r\n"));
    ASSERT_TRUE(QFile::setPermissions(AccountFilePath(), kOwnerFile));
    // Kept sessions beside the passwords, one under each key: they follow the key as the passwords do.
    QFile::remove(SessionFilePath(AccountFilePath()));
    KeyStore file_only(FileKeyOptions(key_file_));
    KeyStore keyring_only(FileKeyOptions(elsewhere));
    ASSERT_EQ(KeepSession("a", "Pauth=by-the-file", file_only), KeepResult::kKept);
    ASSERT_EQ(KeepSession("b", "Pauth=by-the-keyring", keyring_only), KeepResult::kKept);

    const Finished f = Keys({QString::fromLatin1(to_keyring ? "to-keyring" : "to-file")});
    EXPECT_EQ(f.code, 0) << f.err;
    EXPECT_TRUE(Has(f.out, "2 password(s) the other key sealed were sealed again under it")) << f.out;
    EXPECT_TRUE(Has(f.out, "1 saved password(s) neither key opens stay as they are")) << f.out;
    EXPECT_EQ(QFileInfo::exists(key_file_), !to_keyring);
    EXPECT_EQ(KeyringBytes().has_value(), to_keyring);
    // A new run, with only the key kept, opens all that either key opened.
    KeyStore run(DefaultKeyStoreOptions());
    const std::vector<SealedValue> sealed = SealedValues();
    ASSERT_EQ(sealed.size(), 5U);
    EXPECT_EQ(UnprotectPassword(sealed[0].value, run), "from the file");
    EXPECT_EQ(UnprotectPassword(sealed[1].value, run), "from the keyring");
    EXPECT_EQ(sealed[2].value, by_neither) << "left as it was";
    EXPECT_EQ(KeptSession("a", run), "Pauth=by-the-file");
    EXPECT_EQ(KeptSession("b", run), "Pauth=by-the-keyring");
    EXPECT_EQ(run.OpeningKeys().size(), 1U);
    const Finished shown = Keys({QStringLiteral("show")});
    EXPECT_FALSE(Has(shown.out, "two different keys")) << shown.out;
  }
}

// A reseal that cannot be written (the account file is a link, never written through) removes no key.
TEST_F(KeysCommand, TwoKeysStayWhenTheResealCannotBeWritten) {
  SaveSealed("practice");
  const std::optional<std::string> file_key = ReadFileBytes(key_file_);
  ASSERT_EQ(WriteKeyringSecret(kEntry, SecureBuffer::Copy(std::string(32, 'k')), kTimeoutMs),
            KeyringState::kAnswers);
  const QString real = home_.root() + QStringLiteral(u"/real.ini");
  ASSERT_TRUE(QFile::rename(AccountFilePath(), real));
  ASSERT_TRUE(QFile::link(real, AccountFilePath()));
  const Finished f = Keys({QStringLiteral("to-keyring")});
  EXPECT_EQ(f.code, 1);
  EXPECT_TRUE(Has(f.err, "could not all be sealed again")) << f.err;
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

// Left open to others (by hand, or by an older version): whichever command meets the key or the
// account file makes them and their folders owner-only, and says so once.
TEST_F(KeysWithoutKeyring, EveryCommandMakesTheFilesOwnerOnlyAndSaysSoOnce) {
  const QFileDevice::Permissions open_file = kOwnerFile | QFileDevice::ReadGroup | QFileDevice::ReadOther;
  const QFileDevice::Permissions open_folder =
      open_file | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
  for (const char* command : {"accounts", "status", "run"}) {
    SCOPED_TRACE(command);
    SaveSealed("practice");
    ASSERT_TRUE(QFile::setPermissions(AccountFilePath(), open_file));
    ASSERT_TRUE(QFile::setPermissions(key_file_, open_file));
    ASSERT_TRUE(QFile::setPermissions(DataFolder(), open_folder));
    ASSERT_TRUE(QFile::setPermissions(ConfigFolder(), open_folder));
    QStringList arguments{QString::fromLatin1(command)};
    if (std::string(command) == "run") arguments << QStringLiteral("--dry-run");
    Finished f = Cli(arguments);
    EXPECT_EQ(Count(f.err, "made owner-only, since others could read them: "), 1U) << f.err;
    for (const QString& path : {AccountFilePath(), key_file_, DataFolder(), ConfigFolder()}) {
      EXPECT_TRUE(Has(f.err, QFile::encodeName(path).toStdString())) << f.err;
    }
    EXPECT_EQ(test_support::ModeOf(AccountFilePath()), 0600);
    EXPECT_EQ(test_support::ModeOf(key_file_), 0600);
    EXPECT_EQ(test_support::ModeOf(DataFolder()), 0700);
    EXPECT_EQ(test_support::ModeOf(ConfigFolder()), 0700);
    f = Cli(arguments);
    EXPECT_FALSE(Has(f.err, "made owner-only")) << f.err;
  }
}

// Without a keyring nothing moves into it; a key already in its file is where to-file asks, so that
// says so, succeeds and the choice sticks.
TEST_F(KeysWithoutKeyring, ShowSaysWhyNothingMovesAndToFileFindsTheKeyThere) {
  SaveSealed("practice");
  const std::optional<std::string> key = ReadFileBytes(key_file_);
  Finished f = Keys({QStringLiteral("show")});
  EXPECT_EQ(f.code, 0);
  EXPECT_TRUE(Has(f.out, "key: in " + key_path_ + "\n")) << f.out;
  EXPECT_TRUE(Has(f.out, "keyring: cannot be reached (no session bus)")) << f.out;
  f = Keys({QStringLiteral("to-keyring")});
  EXPECT_EQ(f.code, 1);
  EXPECT_TRUE(Has(f.err,
                  "qinglan-cli keys: the keyring cannot be reached (no session bus); the key stays where "
                  "it is\n"))
      << f.err;
  EXPECT_FALSE(QFileInfo::exists(KeyPlaceChoicePath(key_file_)));

  f = Keys({QStringLiteral("to-file")});
  EXPECT_EQ(f.code, 0) << f.err;
  EXPECT_EQ(f.out, "the key is already in " + key_path_ +
                       "; the keyring cannot be reached (no session bus), so it was not asked\n")
      << f.err;
  EXPECT_EQ(ReadFileBytes(key_file_), key);
  EXPECT_EQ(ReadFileBytes(KeyPlaceChoicePath(key_file_)), "file\n");

  // With no key at all there is nothing to find, and a keyring that cannot be asked may hold one.
  ASSERT_TRUE(QFile::remove(key_file_));
  f = Keys({QStringLiteral("to-file")});
  EXPECT_EQ(f.code, 1) << f.out;
}

}  // namespace
}  // namespace qinglan
