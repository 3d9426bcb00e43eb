// The saved-account file when things go wrong around it: damaged by someone else, in a folder we
// may not write, or the program killed while it writes. Start-up lists what it can, a login
// still succeeds, and what was saved stays whole.
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "account/account_list.h"
#include "account/account_store.h"
#include "account/fresh_keys.h"
#include "account/private_home.h"
#include "account/profile_file.h"
#include "account/protect.h"
#include "account/recording_controls.h"
#include "account/session_store.h"
#include "app/account_box.h"
#include "core/folders.h"
#include "drill_support.h"
#include "save_loop.h"
#include "site_window.h"
#include "support/child_process.h"

extern char** environ;

namespace qinglan {
namespace {

using test_support::FreshKeys;

using test_support::ReadFileBytes;
using test_support::WriteFileBytes;

constexpr char kUnprivilegedMark[] = "QINGLAN_DRILL_UNPRIVILEGED";

class AccountDrill : public testing::SiteWindowTest {
 protected:
  AccountDrill() { engine_limits_ = drills::kDrillLimits; }

  void TearDown() override {
    QFile::setPermissions(DataFolder(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SiteWindowTest::TearDown();
  }

  std::vector<Text> ListedAccounts() {
    auto* box = Window().findChild<QComboBox*>(testing::Unicode("登陆_账号"));
    std::vector<Text> items;
    for (int i = 0; box != nullptr && i < box->count(); ++i)
      items.push_back(Utf16ToAnsi(box->itemText(i).toStdU16String()));
    return items;
  }
  void LogIn(std::string_view account, std::string_view password, bool remember) {
    if (Enabled(Ctl::退出)) Click(Ctl::退出);
    Window().SetText(Ctl::登陆_账号, Text(account));
    Window().SetText(Ctl::登陆_密码, Text(password));
    Window().SetTicked(Ctl::记住密码, remember);
    Click(Ctl::登陆);
  }
  // The data folder's files other than the account file: temporaries left by a write.
  static QStringList Leftovers() {
    QStringList files = QDir(DataFolder()).entryList(QDir::Files | QDir::Hidden);
    files.removeAll(QFileInfo(AccountFilePath()).fileName());
    files.removeAll(QFileInfo(SessionFilePath()).fileName());  // the kept sessions, a file of their own
    return files;
  }
};

// --- Damaged files ----------------------------------------------------------------------------------

std::string RandomBytes(std::size_t n, bool zeros, unsigned seed) {
  std::mt19937 rng(seed);
  std::string bytes(n, '\0');
  for (char& b : bytes) b = static_cast<char>(zeros ? rng() % 256 : 1 + rng() % 255);
  return bytes;
}

struct DamagedFile {
  const char* name;
  std::string bytes;
  std::vector<Text> listed;  // empty: only the count of "]" is known
};

const DamagedFile kDamagedFiles[] = {
    {"CutInsideASectionHeader", "[alice]\r\n密码=\r\n[bo", {"alice"}},
    {"CutInsideAProtectedValue", "[alice]\r\n密码=QLPW1:AAAAbbbb", {"alice"}},
    {"PlainPasswordWithoutLineEnd", "[alice]\r\n密码=secret", {"alice"}},
    {"BareLfAndCrLines", "[alice]\n密码=a\r[bob]\r\n密码=b\n", {"alice", "bob"}},
    {"BracketsOutOfOrder", "]x[\r\n[a]]\r\n[", {}},
    {"BytesThatAreNotCodePage936", "[\x81]\r\n密码=\x80\r\n[\xFF\xFE]\r\n[ok]\r\n密码=\xFF\r\n", {}},
    {"EmptyFile", "", {}},
    {"OnlyZeroBytes", std::string(4096, '\0'), {}},
    {"BinaryWithZeroBytes", RandomBytes(64 << 10, true, 1), {}},
    {"BinaryWithoutZeroBytes", RandomBytes(256 << 10, false, 2), {}},
    {"AMegabyteOfClosingBrackets", std::string(1 << 20, ']'), {}},
};

class DamagedFileDrill : public AccountDrill, public ::testing::WithParamInterface<DamagedFile> {};

TEST_P(DamagedFileDrill, StartUpListsWhatItFindsAndALaterSaveKeepsTheOldBytes) {
  const DamagedFile& c = GetParam();
  site_.AddMember("新账号", "pw新", "x", 1);
  ASSERT_TRUE(EnsurePrivateFolder(DataFolder()));
  ASSERT_TRUE(WriteFileBytes(AccountFilePath(), c.bytes));
  ASSERT_TRUE(QFile::setPermissions(AccountFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));

  ASSERT_EQ(OnMainWindowCreated(Window(), session_, Svc()), StartupOutcome::kShowWindow);
  const std::vector<Text> listed = ListedAccounts();
  const auto walked = static_cast<std::size_t>(CountOccurrences(BytesToText(Bytes(c.bytes)), "]"));
  EXPECT_EQ(listed.size(), std::min(walked, kMaxListedNames));
  EXPECT_EQ(Window().StatusPart(1),
            walked > kMaxListedNames ? "账号文件过大或已损坏，只列出了前10000个账号" : "");
  if (!c.listed.empty()) {
    EXPECT_EQ(listed, c.listed);
  }

  LogIn("新账号", "pw新", true);
  ASSERT_EQ(Window().StatusPart(0), "辅助状态：登陆成功");
  const std::optional<std::string> after = ReadFileBytes(AccountFilePath());
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->substr(0, c.bytes.size()), c.bytes) << "the old bytes were not kept";
  EXPECT_EQ(ReadPassword("新账号", FreshKeys()), "pw新");
  EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFileDrill, ::testing::ValuesIn(kDamagedFiles),
                         [](const ::testing::TestParamInfo<DamagedFile>& f) {
                           return std::string(f.param.name);
                         });

// The file's size alone must not keep the window from coming up: the list stops at its bound and
// says so, and the window is usable (a login saves into the same file).
TEST_F(AccountDrill, TwoHundredMegabytesOfClosingBracketsStartInBoundsAndStillSave) {
  constexpr qint64 kSize = qint64{200} << 20;
  site_.AddMember("新账号", "pw新", "x", 1);
  ASSERT_TRUE(EnsurePrivateFolder(DataFolder()));
  {
    QFile file(AccountFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray chunk(1 << 20, ']');
    for (qint64 written = 0; written < kSize; written += chunk.size())
      ASSERT_EQ(file.write(chunk), chunk.size());
  }

  ASSERT_EQ(OnMainWindowCreated(Window(), session_, Svc()), StartupOutcome::kShowWindow);
  const std::vector<Text> listed = ListedAccounts();
  EXPECT_EQ(listed.size(), kMaxListedNames);
  EXPECT_TRUE(std::all_of(listed.begin(), listed.end(), [](const Text& name) { return name.empty(); }));
  EXPECT_EQ(Window().StatusPart(1), "账号文件过大或已损坏，只列出了前10000个账号");

  LogIn("新账号", "pw新", true);
  ASSERT_EQ(Window().StatusPart(0), "辅助状态：登陆成功");
  QFile file(AccountFilePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  ASSERT_GT(file.size(), kSize);
  ASSERT_TRUE(file.seek(kSize - 1));
  EXPECT_TRUE(file.read(64).startsWith("]\r\n[新账号]\r\n密码=QLPW1:"));
  file.close();
  EXPECT_EQ(ReadPassword("新账号", FreshKeys()), "pw新");
}

// --- Files and folders found loose, or pointed elsewhere --------------------------------------------

// A link in the account file's place: the save refuses and says why, and neither the link nor what
// it points to (which may not even be there) changes.
TEST_F(AccountDrill, AccountFileThatIsASymlinkIsNeverWrittenThrough) {
  const QString outside = home_dir_.filePath(QStringLiteral("outside.ini"));
  const std::string outside_bytes = "[x]\r\n密码=\r\n";
  ASSERT_TRUE(EnsurePrivateFolder(DataFolder()));
  for (const bool target_there : {true, false}) {
    SCOPED_TRACE(target_there ? "a link to a file" : "a dangling link");
    QFile::remove(outside);
    QFile::remove(AccountFilePath());
    if (target_there) {
      ASSERT_TRUE(WriteFileBytes(outside, outside_bytes));
      ASSERT_TRUE(QFile::setPermissions(outside, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }
    ASSERT_TRUE(QFile::link(outside, AccountFilePath()));
    Window().SetStatusPart(1, "");

    LogIn("qinglan", "practice", true);
    EXPECT_EQ(Window().StatusPart(0), "辅助状态：登陆成功");
    EXPECT_EQ(Window().StatusPart(1), "账号未保存：账号文件是符号链接");
    EXPECT_EQ(QFileInfo(AccountFilePath()).symLinkTarget(), outside);
    if (target_there) {
      EXPECT_EQ(ReadFileBytes(outside), outside_bytes);
      EXPECT_EQ(test_support::ModeOf(outside), 0644);
    } else {
      EXPECT_FALSE(QFileInfo::exists(outside));
    }
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(u' ').toStdString();
  }
}

// Folders and a key found open to others (made by hand, or by an older version) are made
// owner-only by the next save, and the key still opens what it sealed.
TEST_F(AccountDrill, FoldersAndKeyFoundOpenToOthersAreMadeOwnerOnly) {
  using test_support::ModeOf;
  LogIn("qinglan", "practice", true);
  ASSERT_EQ(ModeOf(PasswordKeyPath()), 0600);
  const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                   QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                   QFileDevice::ExeOther;
  ASSERT_TRUE(QFile::setPermissions(DataFolder(), all | QFileDevice::WriteGroup | QFileDevice::WriteOther));
  ASSERT_TRUE(QFile::setPermissions(ConfigFolder(), all));
  ASSERT_TRUE(QFile::setPermissions(PasswordKeyPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                           QFileDevice::ReadGroup | QFileDevice::ReadOther));
  Window().SetStatusPart(1, "");

  LogIn("qinglan", "practice", true);
  EXPECT_EQ(ModeOf(DataFolder()), 0700);
  EXPECT_EQ(ModeOf(ConfigFolder()), 0700);
  EXPECT_EQ(ModeOf(PasswordKeyPath()), 0600);
  EXPECT_EQ(ModeOf(AccountFilePath()), 0600);
  EXPECT_EQ(Window().StatusPart(1), "");
  EXPECT_EQ(ReadPassword("qinglan", FreshKeys()), "practice");
}

// Found open to others at start-up: the window makes them owner-only before it reads them, and its
// status line says so once.
TEST_F(AccountDrill, StartUpMakesTheAccountFileOwnerOnlyAndSaysSoOnce) {
  using test_support::ModeOf;
  ASSERT_TRUE(EnsurePrivateFolder(DataFolder()));
  ASSERT_TRUE(WriteFileBytes(AccountFilePath(), "[qinglan]\r\n密码=\r\n"));
  ASSERT_TRUE(QFile::setPermissions(AccountFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                           QFileDevice::ReadGroup | QFileDevice::ReadOther));
  ASSERT_TRUE(QFile::setPermissions(DataFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                      QFileDevice::ExeOther));
  ASSERT_EQ(OnMainWindowCreated(Window(), session_, Svc()), StartupOutcome::kShowWindow);
  EXPECT_EQ(ModeOf(AccountFilePath()), 0600);
  EXPECT_EQ(ModeOf(DataFolder()), 0700);
  EXPECT_EQ(Window().StatusPart(1), "已将这些文件改为只有自己可以读写：" +
                                        Utf16ToAnsi(QDir(DataFolder()).absolutePath().toStdU16String()) +
                                        "，" + Utf16ToAnsi(AccountFilePath().toStdU16String()));
  Window().SetStatusPart(1, "");
  ASSERT_EQ(OnMainWindowCreated(Window(), session_, Svc()), StartupOutcome::kShowWindow);
  EXPECT_EQ(Window().StatusPart(1), "") << "said once";
}

// A key that cannot seal the password: the account is recorded all the same, without a password,
// the status line says the password was not remembered, and the key file stays as it was found.
TEST_F(AccountDrill, KeyThatCannotSealStillRecordsTheAccountWithoutItsPassword) {
  const QString key = PasswordKeyPath();
  const QString elsewhere = home_dir_.filePath(QStringLiteral("elsewhere.key"));
  const std::string key_bytes(32, 'k');
  const auto plain_key = [&](QFileDevice::Permissions more) {
    return WriteFileBytes(key, key_bytes) &&
           QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner | more);
  };
  const struct {
    const char* what;
    std::function<bool()> make;
  } cases[] = {
      {"a folder", [&] { return QDir().mkpath(key); }},
      {"a link to a key elsewhere",
       [&] { return WriteFileBytes(elsewhere, key_bytes) && QFile::link(elsewhere, key); }},
      {"writable by its group", [&] { return plain_key(QFileDevice::ReadGroup | QFileDevice::WriteGroup); }},
      {"writable by anyone", [&] { return plain_key(QFileDevice::ReadOther | QFileDevice::WriteOther); }},
      {"another user's",
       [&] { return plain_key({}) && ::chown(QFile::encodeName(key).constData(), 65534, 65534) == 0; }},
  };
  ASSERT_TRUE(EnsurePrivateFolder(ConfigFolder()));
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(key).removeRecursively();
    QFile::remove(key);
    if (std::string_view(c.what) == "another user's" && geteuid() != 0)
      continue;  // only root can give it away
    ASSERT_TRUE(c.make());
    struct stat found {};
    ASSERT_EQ(::lstat(QFile::encodeName(key).constData(), &found), 0);
    const std::optional<std::string> found_bytes = ReadFileBytes(key);

    const Text account = "user" + std::to_string(n++);
    site_.AddMember(account, "pw-" + account, "x", 1);
    Window().SetStatusPart(1, "");
    LogIn(account, "pw-" + account, true);
    EXPECT_EQ(Window().StatusPart(0), "辅助状态：登陆成功");
    EXPECT_EQ(Window().StatusPart(1), "账号已保存，但密码未能记住");
    EXPECT_EQ(ReadProfileString(AccountFilePath(), account, "密码", "(no key)"), "")
        << "the account is not recorded";

    struct stat after {};
    ASSERT_EQ(::lstat(QFile::encodeName(key).constData(), &after), 0);
    EXPECT_EQ(after.st_mode, found.st_mode);
    EXPECT_EQ(after.st_uid, found.st_uid);
    EXPECT_EQ(ReadFileBytes(key), found_bytes);
  }
}

// --- A data folder we may not write -----------------------------------------------------------------

// Runs this test's own binary, filtered to one test, as the unprivileged user "nobody". The exit
// status, or -1 when the switch of user is not possible here.
int RunAsNobody(const std::string& test) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
  env_text.push_back(std::string(kUnprivilegedMark) + "=1");
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::string filter = "--gtest_filter=" + test;
  char* argv[] = {self.data(), filter.data(), nullptr};

  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // Only calls that are safe after a fork of a threaded process, until exec.
    close(ready[0]);
    const gid_t nogroup = 65534;
    const bool dropped = setgroups(1, &nogroup) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
    const char result = dropped ? 'y' : 'n';
    if (write(ready[1], &result, 1) != 1 || !dropped) _exit(126);
    close(ready[1]);
    execve("/proc/self/exe", argv, env.data());
    _exit(127);
  }
  close(ready[1]);
  char result = 'n';
  const bool told = read(ready[0], &result, 1) == 1;
  close(ready[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!told || result != 'y') return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(AccountDrill, ReadOnlyDataFolderFailsTheSaveQuietlyAndTheLoginStillSucceeds) {
  if (geteuid() == 0 && std::getenv(kUnprivilegedMark) == nullptr) {
    // Folder permissions do not stop root: the drill runs again as a user they do stop.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const int status = RunAsNobody(std::string(info->test_suite_name()) + "." + info->name());
    if (status == -1) GTEST_SKIP() << "running as root and cannot become nobody";
    EXPECT_EQ(status, 0) << "the drill failed as nobody; its output is above";
    return;
  }
  site_.AddMember("bob", "bobpw", "b", 5);
  LogIn("qinglan", "practice", true);
  ASSERT_EQ(Window().StatusPart(0), "辅助状态：登陆成功");
  const std::optional<std::string> before = ReadFileBytes(AccountFilePath());
  ASSERT_TRUE(before.has_value());

  ASSERT_TRUE(QFile::setPermissions(DataFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  QFile probe(DataFolder() + QStringLiteral(u"/probe"));
  ASSERT_FALSE(probe.open(QIODevice::WriteOnly)) << "the folder does not stop this user";

  for (const auto& [account, password] : {std::pair<Text, Text>{"bob", "bobpw"}, {"qinglan", "practice"}}) {
    SCOPED_TRACE(account);
    LogIn(account, password, true);
    EXPECT_EQ(Window().StatusPart(0), "辅助状态：登陆成功");
    EXPECT_TRUE(Enabled(Ctl::退出));
    EXPECT_EQ(Label(Ctl::信息_账号), account);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(ReadFileBytes(AccountFilePath()), before);
  }
  EXPECT_TRUE(Leftovers().isEmpty());
}

// --- Killed while saving ----------------------------------------------------------------------------

QStringList Leftovers(const QString& file) {
  QStringList files = QFileInfo(file).dir().entryList(QDir::Files | QDir::Hidden);
  files.removeAll(QFileInfo(file).fileName());
  return files;
}

// The saver as a process of its own, its reports read from a pipe.
class SaveLoop {
 public:
  SaveLoop(const QString& file, long first) {
    const char* program = std::getenv("QINGLAN_SAVE_LOOP");
    if (program == nullptr || pipe(out_) != 0) return;
    std::string file_arg = QFile::encodeName(file).toStdString();
    std::string first_arg = std::to_string(first);
    std::string name = program;
    char* argv[] = {name.data(), file_arg.data(), first_arg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out_[0]);
    if (posix_spawn(&pid_, program, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out_[1]);
  }
  ~SaveLoop() {
    Kill();
    if (out_[0] >= 0) close(out_[0]);
  }
  SaveLoop(const SaveLoop&) = delete;
  SaveLoop& operator=(const SaveLoop&) = delete;

  [[nodiscard]] bool running() const { return pid_ > 0; }

  // SIGKILL, then the last round it reported, or -1 when it reported none.
  long Kill() {
    if (pid_ <= 0) return last_;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    std::string reports;
    char buffer[4096];
    for (ssize_t n; (n = read(out_[0], buffer, sizeof buffer)) > 0;)
      reports.append(buffer, static_cast<std::size_t>(n));
    std::istringstream lines(reports);
    for (long round; lines >> round;) last_ = round;
    return last_;
  }

 private:
  pid_t pid_ = -1;
  int out_[2] = {-1, -1};
  long last_ = -1;
};

// True when the file is exactly what rounds 0..last leave: the sections in the order the rounds
// first saved them, each a header line and its one key line, holding the passwords those rounds
// saved, and nothing else.
bool FileIsRoundsUpTo(const QString& file, long last) {
  const std::optional<std::string> bytes = ReadFileBytes(file);
  if (!bytes || !bytes->ends_with("\r\n")) return false;
  const TextList lines = SplitText(bytes->substr(0, bytes->size() - 2), "\r\n");
  const long sections = std::min(last + 1, drills::kSaveLoopAccounts);
  if (static_cast<long>(lines.size()) != 2 * sections) return false;
  for (long k = 0; k < sections; ++k) {
    const Text& key_line = lines[static_cast<std::size_t>(2 * k + 1)];
    if (lines[static_cast<std::size_t>(2 * k)] != "[" + drills::SaveLoopAccount(k) + "]") return false;
    if (key_line.rfind("密码=", 0) != 0) return false;
    if (ReadPassword(drills::SaveLoopAccount(k), FreshKeys(), file) != drills::SaveLoopExpected(k, last))
      return false;
  }
  return true;
}

TEST(SaveKillDrill, FileIsAlwaysTheOldOrTheNewWholeFile) {
  const test_support::PrivateHome home;
  ASSERT_TRUE(home.valid());
  const QString file = AccountFilePath();
  // The first rounds in this process: every account exists and the password key is made.
  test_support::RecordingControls controls;
  for (long round = 0; round < drills::kSaveLoopAccounts; ++round) {
    controls.texts[Ctl::登陆_账号] = drills::SaveLoopAccount(round);
    controls.texts[Ctl::登陆_密码] = drills::SaveLoopPassword(round);
    controls.ticks[Ctl::记住密码] = drills::SaveLoopRemembers(round);
    ASSERT_TRUE(SaveAccount(controls, FreshKeys(), file));
  }
  long state = drills::kSaveLoopAccounts - 1;
  ASSERT_TRUE(FileIsRoundsUpTo(file, state));

  constexpr int kKills = 50;
  std::mt19937 rng(8);
  int caught_between = 0;  // kills that came after a save was on disk but before it was reported
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    SaveLoop loop(file, state + 1);
    ASSERT_TRUE(loop.running()) << "QINGLAN_SAVE_LOOP names no program";
    std::this_thread::sleep_for(std::chrono::microseconds(5000 + rng() % 60000));
    const long reported = std::max(loop.Kill(), state);
    if (FileIsRoundsUpTo(file, reported)) {
      state = reported;
    } else if (FileIsRoundsUpTo(file, reported + 1)) {
      state = reported + 1;
      ++caught_between;
    } else {
      FAIL() << "after round " << reported << " the file is neither that round's nor the next's:\n"
             << ReadFileBytes(file).value_or("(missing)");
    }
  }
  std::printf(
      "%d kills, %ld rounds saved, %d kills after a save reached the disk and before its report, "
      "%lld temporaries left\n",
      kKills, state + 1, caught_between, static_cast<long long>(Leftovers(file).size()));

  // What a kill leaves behind does not stand in the way of the next save or the next start.
  controls.texts[Ctl::登陆_账号] = "after";
  controls.ticks[Ctl::记住密码] = true;
  EXPECT_TRUE(SaveAccount(controls, FreshKeys(), file));
  test_support::RecordingControls start;
  LoadAccounts(start, FreshKeys(), file);
  std::vector<Text> names;
  for (long k = 0; k < drills::kSaveLoopAccounts; ++k) names.push_back(drills::SaveLoopAccount(k));
  names.push_back("after");
  EXPECT_EQ(start.items[Ctl::登陆_账号], names);
}

// --- Two copies of the program saving at once ------------------------------------------------------

// Two windows on one home each log in to their own accounts at the same time: every save reads the
// file, adds its section and replaces the file, so one copy must never replace what the other has
// just saved.
TEST(SaveRaceDrill, TwoCopiesSavingAtOnceKeepEveryAccount) {
  const test_support::PrivateHome home;
  ASSERT_TRUE(home.valid());
  const char* program = std::getenv("QINGLAN_SAVE_LOOP");
  ASSERT_NE(program, nullptr) << "QINGLAN_SAVE_LOOP names no program";
  const QString file = AccountFilePath();
  constexpr long kEach = 50;
  const std::string prefixes[] = {"first-", "second-"};

  test_support::StartGate gate;
  ASSERT_TRUE(gate.ready());
  std::vector<pid_t> copies;
  for (const std::string& prefix : prefixes) {
    const pid_t pid = gate.Spawn(
        {program, QFile::encodeName(file).toStdString(), "--accounts", prefix, std::to_string(kEach)});
    ASSERT_NE(pid, -1);
    copies.push_back(pid);
  }
  // Both are up and waiting: opening the gate starts them together.
  gate.Open();
  for (const pid_t pid : copies) {
    EXPECT_EQ(test_support::WaitForExit(pid), 0) << "a copy failed to save; its output is above";
  }

  std::vector<Text> lost;
  for (const std::string& prefix : prefixes) {
    for (long i = 0; i < kEach; ++i) {
      const Text account = prefix + std::to_string(i);
      if (ReadPassword(account, FreshKeys(), file) != drills::SaveRacePassword(account))
        lost.push_back(account);
    }
  }
  EXPECT_TRUE(lost.empty()) << lost.size() << " of " << 2 * kEach << " saves lost, " << lost.front()
                            << " first";
  test_support::RecordingControls window;
  LoadAccounts(window, FreshKeys(), file);
  EXPECT_EQ(window.items[Ctl::登陆_账号].size(), static_cast<std::size_t>(2 * kEach));
  EXPECT_TRUE(Leftovers(file).isEmpty()) << Leftovers(file).join(u' ').toStdString();
}

// A copy that holds the lock and does not let go: the login waits a bounded time, succeeds, and says
// the account was not saved; nothing in the file changes. Once the lock is free, saves work again.
TEST_F(AccountDrill, LockHeldByAnotherCopyFailsTheSaveInBoundedTimeAndSaysSo) {
  LogIn("qinglan", "practice", true);
  ASSERT_EQ(Window().StatusPart(0), "辅助状态：登陆成功");
  const std::optional<std::string> before = ReadFileBytes(AccountFilePath());
  ASSERT_TRUE(before.has_value());

  QLockFile other(AccountFilePath() + QStringLiteral(u".lock"));
  ASSERT_TRUE(other.tryLock(0));
  site_.AddMember("bob", "bobpw", "b", 5);
  LogIn("bob", "bobpw", true);
  EXPECT_EQ(Window().StatusPart(0), "辅助状态：登陆成功");
  EXPECT_EQ(Window().StatusPart(1), "账号未保存：另一个青岚助手正在写账号文件");
  EXPECT_EQ(Label(Ctl::信息_账号), "bob");
  EXPECT_EQ(ReadFileBytes(AccountFilePath()), before);

  other.unlock();
  LogIn("bob", "bobpw", true);
  EXPECT_EQ(ReadPassword("bob", FreshKeys()), "bobpw");
  EXPECT_EQ(ReadPassword("qinglan", FreshKeys()), "practice");
  EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(u' ').toStdString();
}

}  // namespace
}  // namespace qinglan
