// Where the password key lives, against a real keyring: these cases run under
// tests/support/with-keyring (a session bus and gnome-keyring of their own), the NoKeyring ones with
// a session bus address that leads nowhere, as every other test runs.
#include "account/key_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "account/account_store.h"
#include "account/private_home.h"
#include "account/protect.h"
#include "core/folders.h"
#include "support/qt_core_app.h"

QINGLAN_QT_CORE_APP_FOR_TESTS;

namespace qinglan {
namespace {

using test_support::ModeOf;
using test_support::PrivateHome;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;

constexpr int kTimeoutMs = 10000;
const KeyringEntry kEntry{QStringLiteral(u"Qinglan"), QStringLiteral(u"Qinglan password key")};
const QString kSecrets = QStringLiteral(u"org.freedesktop.secrets");
const QString kSecretsPath = QStringLiteral(u"/org/freedesktop/secrets");
const QString kService = QStringLiteral(u"org.freedesktop.Secret.Service");

std::optional<std::string> KeyringBytes() {
  KeyringRead read = ReadKeyringSecret(kEntry, kTimeoutMs);
  if (read.state != KeyringState::kAnswers || !read.found) return std::nullopt;
  return std::string(read.secret.view());
}

bool PutInKeyring(const std::string& bytes) {
  return WriteKeyringSecret(kEntry, SecureBuffer::Copy(bytes), kTimeoutMs) == KeyringState::kAnswers;
}

// What a run has to tell about the key, in order (the files it made owner-only left out).
std::vector<std::pair<KeyNotice::Kind, KeyringState>> Told(KeyStore& run) {
  std::vector<std::pair<KeyNotice::Kind, KeyringState>> told;
  for (const KeyNotice& notice : run.TakeNotices()) {
    if (notice.kind != KeyNotice::Kind::kMadePrivate) told.emplace_back(notice.kind, notice.keyring);
  }
  return told;
}
using Notices = std::vector<std::pair<KeyNotice::Kind, KeyringState>>;

bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  return done();
}

class KeyStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.valid());
    ASSERT_TRUE(QDir().mkpath(DataFolder()));
  }

  // One start of a front end: a store of its own, as each run of a program has.
  static std::unique_ptr<KeyStore> Run() { return std::make_unique<KeyStore>(DefaultKeyStoreOptions()); }

  // The account file with these accounts' stored values.
  static bool WriteAccounts(const std::vector<std::pair<std::string, std::string>>& accounts) {
    std::string text;
    for (const auto& [name, value] : accounts) text += "[" + name + "]\r\n密码=" + value + "\r\n";
    return WriteFileBytes(AccountFilePath(), text);
  }

  // A password sealed under a file key of its own at path, and that key's bytes.
  static std::pair<Text, std::string> SealedUnder(const QString& path, const std::string& password) {
    const std::optional<Text> sealed = ProtectPassword(password, path);
    return {sealed.value_or(Text()), ReadFileBytes(path).value_or(std::string())};
  }

  PrivateHome home_;
};

// --- With a keyring --------------------------------------------------------------------------------

class WithKeyring : public KeyStoreTest {
 protected:
  void SetUp() override {
    KeyStoreTest::SetUp();
    ASSERT_EQ(RemoveKeyringSecret(kEntry, kTimeoutMs), KeyringState::kAnswers);
  }
  void TearDown() override { RemoveKeyringSecret(kEntry, kTimeoutMs); }
};

TEST_F(WithKeyring, FirstUseKeepsTheKeyInTheKeyringAndWritesNoKeyFile) {
  std::optional<Text> sealed;
  {
    auto run = Run();
    EXPECT_EQ(run->Places().keyring, KeyringState::kAnswers);
    sealed = ProtectPassword("hunter2", *run);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(UnprotectPassword(*sealed, *run), "hunter2");
    EXPECT_EQ(Told(*run), Notices{}) << "nothing to tell: the key is where it belongs";
  }
  EXPECT_FALSE(QFileInfo::exists(PasswordKeyPath()));
  const std::optional<std::string> key = KeyringBytes();
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->size(), 32U);

  // The next run opens it with the keyring's key and seals with it again, still without a file.
  auto next = Run();
  EXPECT_EQ(UnprotectPassword(*sealed, *next), "hunter2");
  const std::optional<Text> again = ProtectPassword("again", *next);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(KeyringBytes(), key);
  EXPECT_FALSE(QFileInfo::exists(PasswordKeyPath()));
  EXPECT_EQ(UnprotectPasswordSecure(*again, *next).view(), "again");
}

TEST_F(WithKeyring, AFileKeyMovesInAndItsFileGoesOnlyOnceTheKeyringsCopyWorks) {
  const QString other_key = home_.root() + QStringLiteral(u"/other.key");
  const struct {
    const char* what;
    bool own_password;    // the account file holds a password the file key sealed
    bool other_password;  // ... and one another key sealed, which the file key cannot open
  } cases[] = {
      {"a password the file key sealed", true, false},
      {"another key's password before it", true, true},
      {"only another key's password: the copy must read back equal", false, true},
      {"no sealed password at all", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(RemoveKeyringSecret(kEntry, kTimeoutMs), KeyringState::kAnswers);
    QFile::remove(PasswordKeyPath());
    QFile::remove(other_key);
    // Sealed as the program did before it used the keyring.
    const auto [mine, file_key] = SealedUnder(PasswordKeyPath(), "practice");
    const auto [theirs, unused] = SealedUnder(other_key, "elsewhere");
    ASSERT_EQ(file_key.size(), 32U);
    std::vector<std::pair<std::string, std::string>> accounts{{"alice", ""}};
    if (c.other_password) accounts.emplace_back("carol", theirs);
    if (c.own_password) accounts.emplace_back("qinglan", mine);
    ASSERT_TRUE(WriteAccounts(accounts));

    auto run = Run();
    EXPECT_EQ(UnprotectPassword(mine, *run), "practice");
    EXPECT_FALSE(QFileInfo::exists(PasswordKeyPath()));
    EXPECT_EQ(KeyringBytes(), file_key);
    EXPECT_EQ(Told(*run), (Notices{{KeyNotice::Kind::kMovedIntoKeyring, KeyringState::kAnswers}}));
    EXPECT_EQ(Told(*run), Notices{});
    EXPECT_EQ(UnprotectPassword(mine, *Run()), "practice") << "and so in the next run";
  }
}

TEST_F(WithKeyring, KeyringAndFileKeysThatDifferAreBothKeptAndBothTried) {
  const QString elsewhere = home_.root() + QStringLiteral(u"/elsewhere.key");
  const auto [by_file, file_key] = SealedUnder(PasswordKeyPath(), "from the file");
  const auto [by_keyring, keyring_key] = SealedUnder(elsewhere, "from the keyring");
  ASSERT_TRUE(PutInKeyring(keyring_key));
  ASSERT_TRUE(WriteAccounts({{"bob", by_file}, {"qinglan", by_keyring}}));

  auto run = Run();
  EXPECT_EQ(UnprotectPassword(by_file, *run), "from the file");
  EXPECT_EQ(UnprotectPassword(by_keyring, *run), "from the keyring");
  const KeyPlaces places = run->Places();
  EXPECT_TRUE(places.in_keyring);
  EXPECT_TRUE(places.in_file);
  EXPECT_TRUE(places.differ);
  EXPECT_EQ(ReadFileBytes(PasswordKeyPath()), file_key);
  EXPECT_EQ(KeyringBytes(), keyring_key);
  // New passwords are sealed with the keyring's key.
  const std::optional<Text> fresh = ProtectPassword("fresh", *run);
  ASSERT_TRUE(fresh.has_value());
  EXPECT_EQ(UnprotectPassword(*fresh, elsewhere), "fresh");
  EXPECT_EQ(UnprotectPassword(*fresh, PasswordKeyPath()), "");
}

TEST_F(WithKeyring, TheKeyStaysInTheFileTheMemberChose) {
  const auto [sealed, file_key] = SealedUnder(PasswordKeyPath(), "practice");
  ASSERT_TRUE(WriteAccounts({{"qinglan", sealed}}));
  ASSERT_TRUE(WriteFileBytes(KeyPlaceChoicePath(PasswordKeyPath()), "file\n"));

  auto run = Run();
  EXPECT_EQ(UnprotectPassword(sealed, *run), "practice");
  const std::optional<Text> fresh = ProtectPassword("fresh", *run);
  ASSERT_TRUE(fresh.has_value());
  EXPECT_EQ(UnprotectPassword(*fresh, PasswordKeyPath()), "fresh");
  EXPECT_EQ(ReadFileBytes(PasswordKeyPath()), file_key);
  EXPECT_FALSE(KeyringBytes().has_value());
  EXPECT_EQ(Told(*run), Notices{});
}

// The keyring's daemon stopped (SIGSTOP) for the time of the case: there, but silent.
class SilentKeyring {
 public:
  SilentKeyring() {
    const QDBusConnectionInterface* names = QDBusConnection::sessionBus().interface();
    if (names != nullptr) pid_ = static_cast<pid_t>(names->servicePid(kSecrets).value());
    stopped_ = pid_ > 0 && ::kill(pid_, SIGSTOP) == 0;
  }
  ~SilentKeyring() { Resume(); }
  SilentKeyring(const SilentKeyring&) = delete;
  SilentKeyring& operator=(const SilentKeyring&) = delete;
  [[nodiscard]] bool stopped() const { return stopped_; }
  void Resume() {
    if (stopped_) ::kill(pid_, SIGCONT);
    stopped_ = false;
  }

 private:
  pid_t pid_ = 0;
  bool stopped_ = false;
};

TEST_F(WithKeyring, NoAnswerWithinTheTimeCountsAsNoKeyringAndIsSaidOnce) {
  const auto [sealed, file_key] = SealedUnder(PasswordKeyPath(), "practice");
  KeyStoreOptions options = DefaultKeyStoreOptions();
  options.timeout_ms = 300;
  {
    SilentKeyring silent;
    ASSERT_TRUE(silent.stopped());
    KeyStore run(options);
    EXPECT_EQ(UnprotectPassword(sealed, run), "practice");
    EXPECT_EQ(run.Places().keyring, KeyringState::kTimedOut);
    EXPECT_EQ(Told(run), (Notices{{KeyNotice::Kind::kKeptInFile, KeyringState::kTimedOut}}));
    EXPECT_EQ(Told(run), Notices{});
    EXPECT_EQ(ReadFileBytes(PasswordKeyPath()), file_key) << "the key file stays while nothing took it";

    // A QtKeychain call cut short by the time limit is left to end on its own.
    EXPECT_EQ(ReadKeyringSecret(kEntry, 300).state, KeyringState::kTimedOut);
  }
  // The daemon answers again: the call left behind ends and deletes itself, and the calls queued
  // behind it go through.
  EXPECT_EQ(RemoveKeyringSecret(kEntry, kTimeoutMs), KeyringState::kAnswers);
  EXPECT_EQ(UnprotectPassword(sealed, *Run()), "practice");
  EXPECT_FALSE(QFileInfo::exists(PasswordKeyPath())) << "moved in once the keyring answers";
}

// --- A locked keyring --------------------------------------------------------------------------

// Stands in for gnome-keyring's prompter on the test's bus and counts what the keyring asks of it:
// an unlock prompt goes there.
class PrompterStandIn : public QDBusVirtualObject {
 public:
  bool Register() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.registerService(QStringLiteral(u"org.gnome.keyring.SystemPrompter")) &&
           bus.registerVirtualObject(QStringLiteral(u"/org/gnome/keyring/Prompter"), this,
                                     QDBusConnection::SubPath);
  }
  QString introspect(const QString& /*path*/) const override { return {}; }
  bool handleMessage(const QDBusMessage& /*message*/, const QDBusConnection& /*connection*/) override {
    ++calls_;
    return false;
  }
  [[nodiscard]] int calls() const { return calls_; }

 private:
  int calls_ = 0;
};

QDBusMessage CallSecrets(const QString& path, const QString& interface, const QString& method,
                         const QList<QVariant>& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(kSecrets, path, interface, method);
  call.setArguments(arguments);
  return QDBusConnection::sessionBus().call(call, QDBus::Block, kTimeoutMs);
}

QDBusObjectPath DefaultCollection() {
  const QDBusMessage alias =
      CallSecrets(kSecretsPath, kService, QStringLiteral(u"ReadAlias"), {QStringLiteral(u"default")});
  return alias.arguments().isEmpty() ? QDBusObjectPath()
                                     : qdbus_cast<QDBusObjectPath>(alias.arguments().at(0));
}

QVariant Paths(const QDBusObjectPath& path) {
  return QVariant::fromValue(QList<QDBusObjectPath>{path});
}

// The member made the in-memory session collection the default: what goes there is gone when the
// session ends, so the key never goes there, and a key an older version put there is copied out.
class SessionCollectionDefault {
 public:
  SessionCollectionDefault() : login_(DefaultCollection()) {
    ok_ = SetDefault(QStringLiteral(u"/org/freedesktop/secrets/collection/session"));
  }
  ~SessionCollectionDefault() { SetDefault(login_.path()); }
  SessionCollectionDefault(const SessionCollectionDefault&) = delete;
  SessionCollectionDefault& operator=(const SessionCollectionDefault&) = delete;
  [[nodiscard]] bool ok() const { return ok_ && !login_.path().isEmpty(); }

 private:
  static bool SetDefault(const QString& path) {
    return CallSecrets(kSecretsPath, kService, QStringLiteral(u"SetAlias"),
                       {QStringLiteral(u"default"), QVariant::fromValue(QDBusObjectPath(path))})
               .type() == QDBusMessage::ReplyMessage;
  }
  QDBusObjectPath login_;
  bool ok_ = false;
};

TEST_F(WithKeyring, TheKeyNeverGoesWhereItDoesNotLast) {
  const auto [sealed, file_key] = SealedUnder(PasswordKeyPath(), "practice");
  ASSERT_TRUE(WriteAccounts({{"qinglan", sealed}}));
  {
    SessionCollectionDefault session;
    ASSERT_TRUE(session.ok());
    auto run = Run();
    EXPECT_EQ(UnprotectPassword(sealed, *run), "practice");
    const std::optional<Text> fresh = ProtectPassword("fresh", *run);
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(UnprotectPassword(*fresh, PasswordKeyPath()), "fresh") << "sealed with the file key";
    EXPECT_EQ(ReadFileBytes(PasswordKeyPath()), file_key) << "the file key stays";
    EXPECT_FALSE(KeyringBytes().has_value()) << "nothing put where it does not last";
    EXPECT_EQ(Told(*run), (Notices{{KeyNotice::Kind::kKeptInFile, KeyringState::kNotLasting}}));
  }
  // Back to a default that lasts: the next run moves the key in.
  EXPECT_EQ(UnprotectPassword(sealed, *Run()), "practice");
  EXPECT_FALSE(QFileInfo::exists(PasswordKeyPath()));
  EXPECT_EQ(KeyringBytes(), file_key);
}

TEST_F(WithKeyring, AKeyKeptOnlyForTheSessionIsCopiedIntoTheFile) {
  const auto [sealed, key] = SealedUnder(PasswordKeyPath(), "practice");
  ASSERT_TRUE(WriteAccounts({{"qinglan", sealed}}));
  SessionCollectionDefault session;
  ASSERT_TRUE(session.ok());
  ASSERT_TRUE(PutInKeyring(key));  // where an older version put it, its file removed
  ASSERT_TRUE(QFile::remove(PasswordKeyPath()));
  auto run = Run();
  EXPECT_EQ(UnprotectPassword(sealed, *run), "practice");
  EXPECT_EQ(ReadFileBytes(PasswordKeyPath()), key);
  EXPECT_EQ(ModeOf(PasswordKeyPath()), 0600);
  const Notices told = Told(*run);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.front(), std::make_pair(KeyNotice::Kind::kCopiedToFile, KeyringState::kNotLasting));
}

// Opened up by hand or by an older version: a use of the key makes them the member's alone again,
// and says so once.
TEST_F(WithKeyring, KeyAndAccountFileAreMadeOwnerOnlyAndItIsSaidOnce) {
  const auto [sealed, key] = SealedUnder(PasswordKeyPath(), "practice");
  ASSERT_TRUE(WriteAccounts({{"qinglan", sealed}}));
  const QFileDevice::Permissions open_file =
      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
  const QFileDevice::Permissions open_folder =
      open_file | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
  for (const QString& file : {PasswordKeyPath(), AccountFilePath()})
    ASSERT_TRUE(QFile::setPermissions(file, open_file));
  for (const QString& folder : {ConfigFolder(), DataFolder()})
    ASSERT_TRUE(QFile::setPermissions(folder, open_folder));
  auto run = Run();
  EXPECT_EQ(UnprotectPassword(sealed, *run), "practice");
  std::vector<KeyNotice> notices = run->TakeNotices();
  const auto made = std::find_if(notices.begin(), notices.end(),
                                 [](const KeyNotice& n) { return n.kind == KeyNotice::Kind::kMadePrivate; });
  ASSERT_NE(made, notices.end());
  EXPECT_EQ(made->paths.size(), 4);
  EXPECT_EQ(ModeOf(AccountFilePath()), 0600);
  EXPECT_EQ(ModeOf(DataFolder()), 0700);
  EXPECT_EQ(ModeOf(ConfigFolder()), 0700);
  EXPECT_EQ(Told(*Run()), Notices{}) << "nothing more to say";
}

class KeyringLocked : public WithKeyring {};

TEST_F(KeyringLocked, CountsAsNoKeyringWithNoPromptAndIsSaidOnce) {
  PrompterStandIn prompter;
  ASSERT_TRUE(prompter.Register());
  const std::optional<Text> in_keyring = ProtectPassword("kept in the keyring", *Run());
  ASSERT_TRUE(in_keyring.has_value());
  ASSERT_TRUE(KeyringBytes().has_value());
  const QDBusObjectPath collection = DefaultCollection();
  ASSERT_FALSE(collection.path().isEmpty());
  ASSERT_EQ(CallSecrets(kSecretsPath, kService, QStringLiteral(u"Lock"), {Paths(collection)}).type(),
            QDBusMessage::ReplyMessage);

  auto run = Run();
  // The keyring's key cannot be had without its password, so its passwords wait for a run that has it.
  EXPECT_EQ(UnprotectPassword(*in_keyring, *run), "");
  const std::optional<Text> in_file = ProtectPassword("kept in the file", *run);
  ASSERT_TRUE(in_file.has_value());
  EXPECT_EQ(UnprotectPassword(*in_file, *run), "kept in the file");
  EXPECT_EQ(ModeOf(PasswordKeyPath()), 0600);
  EXPECT_EQ(run->Places().keyring, KeyringState::kLocked);
  EXPECT_EQ(Told(*run), (Notices{{KeyNotice::Kind::kKeptInFile, KeyringState::kLocked}}));
  EXPECT_EQ(Told(*run), Notices{});
  EXPECT_FALSE(WaitFor([&] { return prompter.calls() > 0; }, 500))
      << "the run asked for the keyring's password";

  // The stand-in does hear a prompt when one is asked for: an unlock asks.
  const QDBusMessage unlock =
      CallSecrets(kSecretsPath, kService, QStringLiteral(u"Unlock"), {Paths(collection)});
  ASSERT_EQ(unlock.arguments().size(), 2);
  const QDBusObjectPath prompt = qdbus_cast<QDBusObjectPath>(unlock.arguments().at(1));
  ASSERT_NE(prompt.path(), QStringLiteral(u"/"));
  QDBusMessage show = QDBusMessage::createMethodCall(
      kSecrets, prompt.path(), QStringLiteral(u"org.freedesktop.Secret.Prompt"), QStringLiteral(u"Prompt"));
  show.setArguments({QString()});
  QDBusConnection::sessionBus().asyncCall(show);
  EXPECT_TRUE(WaitFor([&] { return prompter.calls() > 0; }, 5000));
}

// --- No keyring ------------------------------------------------------------------------------------

class NoKeyring : public KeyStoreTest {};

TEST_F(NoKeyring, TheFileKeyServesAsBeforeAndItIsSaidOnceWhereItLives) {
  auto run = Run();
  const std::optional<Text> sealed = ProtectPassword("practice", *run);
  ASSERT_TRUE(sealed.has_value());
  EXPECT_EQ(UnprotectPassword(*sealed, *run), "practice");
  EXPECT_EQ(UnprotectPassword(*sealed, PasswordKeyPath()), "practice");
  EXPECT_EQ(ModeOf(PasswordKeyPath()), 0600);
  EXPECT_EQ(run->Places().keyring, KeyringState::kNoBus);

  EXPECT_EQ(Told(*run), (Notices{{KeyNotice::Kind::kKeptInFile, KeyringState::kNoBus}}));
  EXPECT_EQ(Told(*run), Notices{});
  (void)ProtectPassword("again", *run);
  EXPECT_EQ(Told(*run), Notices{}) << "once a run";
}

// Each front end makes its own store, and says itself whether a locked keyring may prompt: the
// window may, a command line run never. A store tells its notices once; the next program's store
// (another run) tells its own.
TEST_F(NoKeyring, EachFrontEndMakesItsOwnStoreAndSaysWhetherItMayPrompt) {
  EXPECT_FALSE(DefaultKeyStoreOptions().may_ask_unlock);
  EXPECT_TRUE(DefaultKeyStoreOptions(/*may_ask_unlock=*/true).may_ask_unlock);
  std::optional<Text> sealed;
  {
    KeyStore window(DefaultKeyStoreOptions(/*may_ask_unlock=*/true));
    sealed = ProtectPassword("practice", window);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(UnprotectPassword(*sealed, window), "practice");
    EXPECT_EQ(Told(window), (Notices{{KeyNotice::Kind::kKeptInFile, KeyringState::kNoBus}}));
    EXPECT_EQ(Told(window), Notices{});
  }
  KeyStore command_line(DefaultKeyStoreOptions());
  EXPECT_EQ(UnprotectPassword(*sealed, command_line), "practice");
  EXPECT_EQ(Told(command_line), (Notices{{KeyNotice::Kind::kKeptInFile, KeyringState::kNoBus}}));
}

TEST_F(NoKeyring, NothingIsSaidWhenTheMemberChoseTheFile) {
  ASSERT_TRUE(QDir().mkpath(ConfigFolder()));
  ASSERT_TRUE(WriteFileBytes(KeyPlaceChoicePath(PasswordKeyPath()), "file\n"));
  auto run = Run();
  ASSERT_TRUE(ProtectPassword("practice", *run).has_value());
  EXPECT_EQ(Told(*run), Notices{});
}

}  // namespace
}  // namespace qinglan
