// qinglan-cli login and accounts add/remove: the program itself on a real pseudo-terminal against the
// practice site, the password typed without echo and the captcha answered there; the account then
// saved as the window's 记住密码 saves it. And the captcha picture's decoding and half-block drawing.
#include "account/login.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "account/account_store.h"
#include "account/fresh_keys.h"
#include "account/session_store.h"
#include "cli/answer_command.h"
#include "cli/captcha_picture.h"
#include "cli/daily_run.h"
#include "cli/login_command.h"
#include "core/run_lock.h"
#include "core/services.h"
#include "core/settings.h"
#include "history/history.h"
#include "practice-site/captcha_png.h"
#include "practice-site/site.h"
#include "support/scaled_pauses.h"
#include "text/codepage.h"

namespace qinglan::cli {
namespace {

using test_support::FreshKeys;

using practice::RecordedRequest;

constexpr auto kPatience = std::chrono::seconds(30);

// qinglan-cli on a pseudo-terminal of its own: its controlling terminal, standard input, output and
// error, as a person's terminal is.
class PtyProgram {
 public:
  PtyProgram(const QStringList& arguments, const QProcessEnvironment& environment) {
    // Everything the child needs is made before the fork: the test runs threads (the practice site).
    strings_.push_back(QINGLAN_CLI);
    for (const QString& a : arguments) strings_.push_back(a.toStdString());
    const std::size_t argc = strings_.size();
    for (const QString& e : environment.toStringList()) strings_.push_back(e.toStdString());
    for (std::size_t i = 0; i < argc; ++i) argv_.push_back(strings_[i].data());
    argv_.push_back(nullptr);
    for (std::size_t i = argc; i < strings_.size(); ++i) envp_.push_back(strings_[i].data());
    envp_.push_back(nullptr);
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 40;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      ::execve(argv_[0], argv_.data(), envp_.data());
      ::_exit(127);
    }
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;
  ~PtyProgram() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  [[nodiscard]] bool started() const { return pid_ > 0 && master_ >= 0; }
  [[nodiscard]] const std::string& Output() const { return output_; }

  // Reads until the output holds text at or after from; false when the program ended or time ran out.
  bool WaitFor(std::string_view text, std::size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (output_.find(text, from) == std::string::npos) {
      if (ended_ || std::chrono::steady_clock::now() > deadline) return false;
      ReadSome();
    }
    return true;
  }

  void Type(std::string_view line) {
    const std::string typed = std::string(line) + "\n";
    ASSERT_EQ(::write(master_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  }

  // Sends the program a signal, as a terminal's Ctrl-C or a kill does.
  void Signal(int signal_number) const { ::kill(pid_, signal_number); }

  // Reads to the end; the exit code, or -1 when it did not end by itself.
  int Finish() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!ended_ && std::chrono::steady_clock::now() < deadline) ReadSome();
    int status = 0;
    if (!ended_ || ::waitpid(pid_, &status, 0) != pid_) return -1;
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  void ReadSome() {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) return;
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) {
      ended_ = true;  // EIO: every end of the terminal's other side is closed
      return;
    }
    output_.append(buffer, static_cast<std::size_t>(n));
  }

  std::vector<std::string> strings_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  bool exited_ = false;
  std::string output_;
};

struct Finished {
  int code = -1;
  std::string out;
  std::string err;
};

std::optional<std::string> FileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll().toStdString();
}

class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    const QByteArray h = QFile::encodeName(home_.path());
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
      saved_env_.emplace_back(name, qgetenv(name));
    }
    qputenv("HOME", h);
    qputenv("XDG_CONFIG_HOME", h + "/config");
    qputenv("XDG_DATA_HOME", h + "/data");
    qputenv("XDG_STATE_HOME", h + "/state");
    ASSERT_TRUE(QDir().mkpath(home_.filePath(QStringLiteral("run"))));
    ASSERT_TRUE(QFile::setPermissions(home_.filePath(QStringLiteral("run")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", h + "/run");
    site_.AddMember("alice", "wonder", "Alice", 40);
    ASSERT_TRUE(site_.Start());
    WriteSettings(site_.SettingsIni(practice::PracticeSite::ServerInfo::kNone));
  }
  void TearDown() override {
    site_.Stop();
    for (const auto& [name, value] : saved_env_) qputenv(name, value);
  }

  void WriteSettings(const std::string& ini) {
    std::ofstream(settings_file_.toStdString(), std::ios::binary | std::ios::trunc) << ini;
    settings_ = ReadSettingsFile(settings_file_.toStdString());
  }

  // The environment of the program: this test's folders and the practice site.
  [[nodiscard]] QProcessEnvironment Environment(const char* colour_term = "") const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
      env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    }
    env.insert(QStringLiteral("QINGLAN_SETTINGS"), settings_file_);
    env.insert(QStringLiteral("COLORTERM"), QString::fromLatin1(colour_term));
    env.remove(QStringLiteral("COLUMNS"));
    return env;
  }

  // The command that answers alice's login, as the program under Environment() names it.
  [[nodiscard]] std::string Again() const {
    return (SettingsPrefix(Environment(), QDir::currentPath()) + QStringLiteral(u"qinglan-cli login alice"))
        .toStdString();
  }

  // The program without a terminal (a session of its own, none controlling it), input on a pipe.
  Finished Piped(const QStringList& arguments, const QByteArray& input) const {
    QProcess process;
    process.setProcessEnvironment(Environment());
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(QStringLiteral(QINGLAN_CLI), arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
  }

  // The login requests the site received, in order.
  [[nodiscard]] std::vector<RecordedRequest> LoginRequests() const {
    std::vector<RecordedRequest> logins;
    for (RecordedRequest& r : site_.Requests()) {
      if (r.method == "POST" && r.target.starts_with("/ptlogin/login.do")) logins.push_back(std::move(r));
    }
    return logins;
  }
  [[nodiscard]] std::size_t Pictures() const {
    std::size_t n = 0;
    for (const RecordedRequest& r : site_.Requests())
      n += r.target.starts_with("/ptlogin/captcha.do") ? 1 : 0;
    return n;
  }

  QTemporaryDir home_;
  QString settings_file_ = home_.filePath(QStringLiteral("site.ini"));
  std::vector<std::pair<const char*, QByteArray>> saved_env_;
  practice::PracticeSite site_;
  Settings settings_;
};

// The path the program said the picture is in, the last one it said.
QString PicturePath(const std::string& output) {
  const std::string said = "the picture is also in ";
  const std::size_t at = output.rfind(said);
  if (at == std::string::npos) return {};
  const std::size_t begin = at + said.size();
  return QString::fromStdString(output.substr(begin, output.find_first_of("\r\n", begin) - begin));
}

// A login typed on the terminal, as a person types it: the password without echo, each captcha read
// from the picture and answered, right or wrong; the account saved only when the site took it.
TEST_F(LoginTest, TypedOnATerminal) {
  constexpr const char* kRight = "(the picture's code)";
  const struct {
    const char* name;
    const char* captcha;        // the site's captcha switch
    const char* captcha_wrong;  // how it answers a wrong code
    const char* password;
    std::vector<const char*> answers;
    int exit_code;
    std::vector<std::string> said;
  } cases[] = {
      {"the right password",
       "",
       "",
       "wonder",
       {},
       kExitDone,
       {"logged in as alice (Alice); the password is remembered"}},
      {"a refused password",
       "",
       "",
       "wrong",
       {},
       kExitNeedsYou,
       {"qinglan-cli login: the site refused the password for alice: " + Utf8("密码错误") +
        "; nothing was saved"}},
      {"a wrong answer, a new picture, the right answer",
       "always",
       "",
       "wonder",
       {"9999", kRight},
       kExitDone,
       {"the captcha was not accepted\r\n", "the site asks for a captcha (2 of 3)",
        "logged in as alice (Alice)"}},
      {"a wrong code refused by the site, a new picture, the right answer",
       "always",
       "refuse",
       "wonder",
       {"9999", kRight},
       kExitDone,
       {"the captcha was not accepted: " + Utf8("验证码错误"), "logged in as alice (Alice)"}},
      {"three wrong answers",
       "always",
       "",
       "wonder",
       {"9999", "9999", "9999"},
       kExitNeedsYou,
       {"none of 3 captcha answers was taken; nothing was saved. Run `" + Again() + "` again"}},
      // Once in the captcha round, a refusal is answered with the site's reason and a new picture, as the
      // window stays in its captcha state: three answers at most.
      {"the right answer and a refused password",
       "always",
       "",
       "wrong",
       {kRight, kRight, kRight},
       kExitNeedsYou,
       {"the captcha was not accepted: " + Utf8("密码错误"), "the site asks for a captcha (3 of 3)",
        "none of 3 captcha answers was taken; nothing was saved"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveAccount("alice");
    site_.ClearRequests();
    site_.SetSwitch("captcha", c.captcha);
    site_.SetSwitch("captcha_wrong", c.captcha_wrong);
    std::string code = "1111";
    site_.SetSwitch("captcha_code", code);

    PtyProgram program({QStringLiteral("login"), QStringLiteral("alice")}, Environment());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.WaitFor("Password for alice: ")) << program.Output();
    program.Type(c.password);
    std::vector<std::string> pictures;
    for (std::size_t round = 0; round < c.answers.size(); ++round) {
      ASSERT_TRUE(program.WaitFor("Captcha: ", program.Output().rfind("the picture is also in ") + 1))
          << program.Output();
      const QString path = PicturePath(program.Output());
      const std::optional<std::string> picture = FileBytes(path);
      ASSERT_TRUE(picture.has_value()) << path.toStdString();
      EXPECT_TRUE(DecodeCaptcha(*picture, nullptr).has_value());
      struct stat st {};
      ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0600u) << "the picture file is the owner's alone";
      EXPECT_TRUE(path.startsWith(home_.filePath(QStringLiteral("run/qinglan/")))) << path.toStdString();
      for (const std::string& earlier : pictures) EXPECT_NE(*picture, earlier) << "the same picture again";
      pictures.push_back(*picture);
      // The next picture shows another code.
      const std::string shown = code;
      code = std::string(4, static_cast<char>('2' + round));
      site_.SetSwitch("captcha_code", code);
      program.Type(std::string(c.answers[round]) == kRight ? shown : c.answers[round]);
      if (round + 1 < c.answers.size()) {
        ASSERT_TRUE(program.WaitFor("Captcha: ", program.Output().rfind("Captcha: ") + 1))
            << program.Output();
      }
    }
    EXPECT_EQ(program.Finish(), c.exit_code) << program.Output();
    const std::string& out = program.Output();
    for (const std::string& part : c.said)
      EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
    EXPECT_EQ(out.find(c.password), std::string::npos) << "the password was echoed:\n" << out;
    EXPECT_EQ(Pictures(), c.answers.size());
    EXPECT_EQ(LoginRequests().size(), 1 + c.answers.size());
    if (!c.answers.empty()) {
      EXPECT_FALSE(QFileInfo::exists(PicturePath(out))) << "the picture file was left";
    }

    // Saved exactly when the site took the login: listed, and its password readable.
    const bool saved = c.exit_code == kExitDone;
    const std::vector<SavedAccount> accounts = SavedAccounts(FreshKeys());
    ASSERT_EQ(accounts.size(), saved ? 1u : 0u);
    if (saved) {
      EXPECT_EQ(accounts[0].name, "alice");
      EXPECT_EQ(accounts[0].password, SavedAccount::Password::kRemembered);
      EXPECT_EQ(ReadPassword("alice", FreshKeys()), "wonder");
      EXPECT_EQ(ReadAccountList().names, TextList{"alice"});
    }
  }
}

// Ctrl-C, SIGTERM or SIGHUP at the Captcha: prompt: the login ends at once, recorded interrupted with
// the signal's name, the picture removed, the lock let go, the exit status 128 + its number.
TEST_F(LoginTest, ASignalAtTheCaptchaPromptEndsTheLoginInterrupted) {
  site_.SetSwitch("captcha", "always");
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    PtyProgram program({QStringLiteral("login"), QStringLiteral("alice")}, Environment());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.WaitFor("Password for alice: ")) << program.Output();
    program.Type("wonder");
    ASSERT_TRUE(program.WaitFor("Captcha: ")) << program.Output();
    const QString picture = PicturePath(program.Output());
    ASSERT_TRUE(QFileInfo::exists(picture)) << picture.toStdString();
    program.Signal(signal_number);
    EXPECT_EQ(program.Finish(), 128 + signal_number) << program.Output();
    EXPECT_NE(program.Output().find("stopped by"), std::string::npos) << program.Output();
    EXPECT_FALSE(QFileInfo::exists(picture)) << "the picture file was left";
    EXPECT_TRUE(AccountRunLock::TryLock(QStringLiteral("alice")).has_value());
    std::optional<HistoryDb> history = HistoryDb::OpenToRead(HistoryFilePath(), nullptr);
    ASSERT_TRUE(history.has_value());
    const std::vector<RunRecord> runs = history->Runs(QStringLiteral("alice"), {});
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0].outcome, Outcome::kInterrupted);
    EXPECT_EQ(runs[0].reason, RunReason::kSignal);
  }
}

// The picture on a terminal that takes 24-bit colours: half blocks with the picture's colours, as
// wide as the picture (it fits in 100 columns); the escapes end with each line.
TEST_F(LoginTest, TheCaptchaIsDrawnInColourOnATrueColourTerminal) {
  site_.SetSwitch("captcha", "always");
  site_.SetSwitch("captcha_code", "1234");
  PtyProgram program({QStringLiteral("login"), QStringLiteral("alice")}, Environment("truecolor"));
  ASSERT_TRUE(program.WaitFor("Password for alice: ")) << program.Output();
  program.Type("wonder");
  ASSERT_TRUE(program.WaitFor("Captcha: ")) << program.Output();
  const std::string out = program.Output();
  std::size_t lines = 0;
  for (std::size_t at = out.find("\x1b[38;2;"); at != std::string::npos;
       at = out.find("\x1b[38;2;", at + 1)) {
    const std::size_t line_start = out.rfind('\n', at) + 1;
    if (line_start == at) ++lines;
  }
  EXPECT_EQ(lines, static_cast<std::size_t>(practice::kCaptchaHeight / 2)) << out;
  EXPECT_NE(out.find("\xE2\x96\x80\x1b[0m\r\n"), std::string::npos) << out;
  program.Type("1234");
  EXPECT_EQ(program.Finish(), kExitDone) << program.Output();
  EXPECT_EQ(ReadPassword("alice", FreshKeys()), "wonder");
}

// --password-stdin with standard input on a terminal: a person is typing, so the password is asked
// for and never echoed, as without the option.
TEST_F(LoginTest, PasswordStdinOnATerminalPromptsWithoutEcho) {
  PtyProgram program({QStringLiteral("login"), QStringLiteral("--password-stdin"), QStringLiteral("alice")},
                     Environment());
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.WaitFor("Password for alice: ")) << program.Output();
  program.Type("wonder");
  EXPECT_EQ(program.Finish(), kExitDone) << program.Output();
  EXPECT_EQ(program.Output().find("wonder"), std::string::npos) << "the password was echoed:\n"
                                                                << program.Output();
  EXPECT_EQ(ReadPassword("alice", FreshKeys()), "wonder");
}

// --password-stdin: the first line of standard input, its CR LF dropped, the rest left unread; a name
// given in another ASCII case means the saved account, whose password is now remembered. Without a
// terminal the program neither waits for one nor guesses: a captcha it cannot show is a
// login that needs a person.
TEST_F(LoginTest, PasswordOnStandardInput) {
  ASSERT_EQ(StoreAccount("alice", "", false, FreshKeys()), SaveResult::kSaved);
  ASSERT_EQ(SavedAccounts(FreshKeys()).at(0).password, SavedAccount::Password::kNone);
  Finished f = Piped({QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("--password-stdin"),
                      QStringLiteral("ALICE")},
                     "wonder\r\nsecond line\n");
  EXPECT_EQ(f.code, kExitDone) << f.err;
  EXPECT_EQ(f.out, "logged in as alice (Alice); the password is remembered\n");
  EXPECT_EQ(ReadPassword("alice", FreshKeys()), "wonder");
  ASSERT_EQ(SavedAccounts(FreshKeys()).size(), 1u);
  EXPECT_EQ(SavedAccounts(FreshKeys())[0].name, "alice") << "the saved spelling, not the one given";

  f = Piped({QStringLiteral("login"), QStringLiteral("alice")}, "wonder\n");
  EXPECT_EQ(f.code, kExitUsage);
  EXPECT_NE(
      f.err.find("no terminal to read the password from; give it on standard input with --password-stdin"),
      std::string::npos)
      << f.err;

  f = Piped({QStringLiteral("login"), QStringLiteral("--password-stdin"), QStringLiteral("alice")}, "");
  EXPECT_EQ(f.code, kExitUsage);
  EXPECT_NE(f.err.find("no password was given; nothing was sent"), std::string::npos) << f.err;

  site_.SetSwitch("captcha", "always");
  site_.ClearRequests();
  f = Piped({QStringLiteral("login"), QStringLiteral("--password-stdin"), QStringLiteral("qinglan")},
            "practice");
  EXPECT_EQ(f.code, kExitNeedsYou) << f.err;
  EXPECT_NE(f.err.find("the site asks for a captcha, and there is no terminal to answer it on"),
            std::string::npos)
      << f.err;
  EXPECT_EQ(Pictures(), 0u);
  EXPECT_EQ(ReadPassword("qinglan", FreshKeys()), "");
}

// qinglan-cli run at a terminal meets a captcha: it asks there, as login does, and the run goes on.
// The session that login leaves is kept, so the next run (piped, as the timer starts it) sends no
// login at all; logout forgets it, and without a terminal the captcha needs you, naming one command.
TEST_F(LoginTest, RunAtATerminalAnswersTheCaptchaThereAndKeepsTheSession) {
  WriteSettings(site_.SettingsIni(practice::PracticeSite::ServerInfo::kNone) + "AccountGap=0\n");
  ASSERT_EQ(StoreAccount("alice", "wonder", true, FreshKeys()), SaveResult::kSaved);
  site_.SetSwitch("captcha", "alice");
  site_.SetSwitch("captcha_code", "2468");
  const int before = site_.Points("alice");
  {
    PtyProgram program({QStringLiteral("run"), QStringLiteral("--tasks"), QStringLiteral("none")},
                       Environment());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.WaitFor("Captcha: ")) << program.Output();
    EXPECT_NE(program.Output().find("qinglan-cli run: the site asks for a captcha for alice (1 of 3)"),
              std::string::npos)
        << program.Output();
    const QString path = PicturePath(program.Output());
    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    program.Type("2468");
    EXPECT_EQ(program.Finish(), kExitDone) << program.Output();
    EXPECT_NE(program.Output().find("[1/1 alice] points"), std::string::npos) << program.Output();
    EXPECT_FALSE(QFileInfo::exists(path)) << "the picture file was left";
  }
  EXPECT_EQ(site_.Points("alice"), before + 1);
  EXPECT_EQ(LoginRequests().size(), 2u);
  EXPECT_EQ(Pictures(), 1u);

  site_.ClearRequests();
  site_.SetSwitch("day", "2099-01-02");  // the next day
  Finished f = Piped({QStringLiteral("run"), QStringLiteral("--tasks"), QStringLiteral("none")}, "");
  EXPECT_EQ(f.code, kExitDone) << f.err;
  EXPECT_TRUE(LoginRequests().empty()) << f.err;
  EXPECT_NE(f.err.find("the kept session holds"), std::string::npos) << f.err;

  f = Piped({QStringLiteral("logout"), QStringLiteral("Alice")}, "");
  EXPECT_EQ(f.code, kExitDone);
  EXPECT_EQ(f.out, "forgot the kept session of alice\n");
  site_.ClearRequests();
  site_.SetSwitch("day", "2099-01-03");
  f = Piped({QStringLiteral("run"), QStringLiteral("--tasks"), QStringLiteral("none")}, "");
  EXPECT_EQ(f.code, kExitNeedsYou) << f.err;
  EXPECT_EQ(Pictures(), 0u) << "no one to show a picture to";
  EXPECT_NE(f.err.find("needs you: the site asks for a captcha; run `"), std::string::npos) << f.err;
  EXPECT_NE(f.err.find(" qinglan-cli login alice`"), std::string::npos) << f.err;
}

// qinglan-cli login keeps the session it logged in with; a password the site refuses forgets it.
TEST_F(LoginTest, LoginKeepsItsSessionAndARefusedPasswordForgetsIt) {
  WriteSettings(site_.SettingsIni(practice::PracticeSite::ServerInfo::kNone) + "AccountGap=0\n");
  Finished f = Piped({QStringLiteral("login"), QStringLiteral("--password-stdin"), QStringLiteral("alice")},
                     "wonder\n");
  ASSERT_EQ(f.code, kExitDone) << f.err;
  const Text kept = KeptSession("alice", FreshKeys());
  EXPECT_NE(kept.find("Pauth="), std::string::npos);
  EXPECT_EQ((f.out + f.err).find(TextBetween(kept + ";", "Pauth=", ";")), std::string::npos);
  site_.ClearRequests();
  f = Piped({QStringLiteral("run"), QStringLiteral("--tasks"), QStringLiteral("none")}, "");
  EXPECT_EQ(f.code, kExitDone) << f.err;
  EXPECT_TRUE(LoginRequests().empty());

  f = Piped({QStringLiteral("login"), QStringLiteral("--password-stdin"), QStringLiteral("alice")},
            "changed\n");
  EXPECT_EQ(f.code, kExitNeedsYou) << f.err;
  EXPECT_TRUE(KeptSession("alice", FreshKeys()).empty());
  f = Piped({QStringLiteral("logout"), QStringLiteral("alice")}, "");
  EXPECT_EQ(f.out, "no session of alice was kept\n");
}

// Another run working on the account (a scheduled run, the window's task run): the login waits for
// no one, sends nothing and says who holds it.
TEST_F(LoginTest, AnAccountAnotherRunHoldsIsNotLoggedIn) {
  const auto held = AccountRunLock::TryLock(QStringLiteral("Alice"));
  ASSERT_TRUE(held);
  const Finished f = Piped(
      {QStringLiteral("login"), QStringLiteral("--password-stdin"), QStringLiteral("alice")}, "wonder\n");
  EXPECT_EQ(f.code, kExitSkipped) << f.err;
  EXPECT_NE(f.err.find("another run holds the account (cli_daily_run_test, pid "), std::string::npos)
      << f.err;
  EXPECT_NE(f.err.find("); try again when it has ended"), std::string::npos) << f.err;
  EXPECT_TRUE(LoginRequests().empty());
  EXPECT_TRUE(SavedAccounts(FreshKeys()).empty());
}

// No reply from the login service: a failure, and nothing saved.
TEST_F(LoginTest, NoReplyIsAFailureAndSavesNothing) {
  practice::PracticeSite gone;
  ASSERT_TRUE(gone.Start());
  const int dead_port = gone.port();
  gone.Stop();
  std::string ini = site_.SettingsIni(practice::PracticeSite::ServerInfo::kNone);
  const std::string login_host = "LoginHost=127.0.0.1:" + std::to_string(site_.port());
  ini.replace(ini.find(login_host), login_host.size(), "LoginHost=127.0.0.1:" + std::to_string(dead_port));
  WriteSettings(ini);
  const Finished f = Piped(
      {QStringLiteral("login"), QStringLiteral("--password-stdin"), QStringLiteral("alice")}, "wonder\n");
  EXPECT_EQ(f.code, kExitFailed) << f.err;
  EXPECT_NE(f.err.find("the login service did not answer; nothing was saved"), std::string::npos) << f.err;
  EXPECT_TRUE(SavedAccounts(FreshKeys()).empty());
}

// The login the program sends is the window's, byte for byte: the same request (target, headers,
// body) as SendLogin makes for the same account, the normal login and the captcha login alike.
TEST_F(LoginTest, TheRequestsAreTheWindowsLogin) {
  const auto same = [](const RecordedRequest& cli, const RecordedRequest& window) {
    EXPECT_EQ(cli.method, window.method);
    EXPECT_EQ(cli.target, window.target);
    EXPECT_EQ(cli.body, window.body);
    ASSERT_EQ(cli.headers.size(), window.headers.size());
    for (std::size_t i = 0; i < cli.headers.size(); ++i) {
      EXPECT_EQ(cli.headers[i].first, window.headers[i].first);
      // The captcha login's cookie is the picture's own key, a new one for each picture.
      if (cli.headers[i].first != "Cookie") {
        EXPECT_EQ(cli.headers[i].second, window.headers[i].second);
      }
    }
  };
  site_.AddMember("\xD5\xC5\xC8\xFD&x", "p&w=1 +", "z", 7);  // 张三&x, its password with the form's marks

  // The window's: SendLogin with the form of its boxes.
  testing::ScaledPauses pauses{0};
  const WebClient web;
  const Services services{settings_, web, pauses};
  Session session;
  ASSERT_EQ(SendLogin(session, services, LoginForm{"\xD5\xC5\xC8\xFD&x", "p&w=1 +", false, {}}).kind,
            LoginResult::Kind::kLoggedIn);
  const RecordedRequest window = LoginRequests().at(0);
  site_.ClearRequests();
  Finished f = Piped({QStringLiteral("login"), QStringLiteral("--password-stdin"), QStringLiteral(u"张三&x")},
                     "p&w=1 +\n");
  ASSERT_EQ(f.code, kExitDone) << f.err;
  ASSERT_EQ(LoginRequests().size(), 1u);
  same(LoginRequests()[0], window);
  EXPECT_NE(window.body.find("&username=%D5%C5%C8%FD%26x&password=p%26w%3D1%20%2B&autoLogin=on"),
            std::string::npos)
      << window.body;

  // The captcha login after a picture: the window's answer box sent as SendLogin sends it.
  site_.SetSwitch("captcha", "always");
  site_.SetSwitch("captcha_code", "1234");
  site_.ClearRequests();
  Session captcha_session;
  ASSERT_EQ(SendLogin(captcha_session, services, LoginForm{"alice", "wonder", false, {}}).kind,
            LoginResult::Kind::kCaptcha);
  ASSERT_FALSE(FetchCaptchaPicture(captcha_session, services).empty());
  ASSERT_EQ(SendLogin(captcha_session, services, LoginForm{"alice", "wonder", true, "1234"}).kind,
            LoginResult::Kind::kLoggedIn);
  const std::vector<RecordedRequest> window_logins = LoginRequests();
  site_.ClearRequests();
  PtyProgram program({QStringLiteral("login"), QStringLiteral("alice")}, Environment());
  ASSERT_TRUE(program.WaitFor("Password for alice: ")) << program.Output();
  program.Type("wonder");
  ASSERT_TRUE(program.WaitFor("Captcha: ")) << program.Output();
  program.Type("1234");
  ASSERT_EQ(program.Finish(), kExitDone) << program.Output();
  const std::vector<RecordedRequest> cli_logins = LoginRequests();
  ASSERT_EQ(cli_logins.size(), 2u);
  ASSERT_EQ(window_logins.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    same(cli_logins[i], window_logins[i]);
  }
  EXPECT_NE(cli_logins[1].Header("Cookie").find("captcha_key="), std::string::npos);
}

// After a login from the terminal the history says so: today's state no longer asks for one.
TEST_F(LoginTest, TheLoginIsRecordedAsTheWindowsIs) {
  site_.SetSwitch("captcha", "alice");
  // The daily run meets the captcha: alice needs a person, and the line says which command.
  ASSERT_EQ(Piped({QStringLiteral("login"), QStringLiteral("--password-stdin"), QStringLiteral("alice")},
                  "wonder\n")
                .code,
            kExitNeedsYou);
  Finished status = Piped({QStringLiteral("status")}, {});
  EXPECT_NE(status.out.find(
                "needs you: the site asks for a captcha, and there was no terminal to answer it on; run `" +
                Again() + "`"),
            std::string::npos)
      << status.out;

  PtyProgram program({QStringLiteral("login"), QStringLiteral("alice")}, Environment());
  ASSERT_TRUE(program.WaitFor("Password for alice: ")) << program.Output();
  site_.SetSwitch("captcha_code", "4321");
  program.Type("wonder");
  ASSERT_TRUE(program.WaitFor("Captcha: ")) << program.Output();
  program.Type("4321");
  ASSERT_EQ(program.Finish(), kExitDone) << program.Output();
  status = Piped({QStringLiteral("status")}, {});
  EXPECT_NE(status.out.find("alice\tnot signed in\ttasks 0\tpoints ?\n"), std::string::npos) << status.out;
  EXPECT_EQ(status.out.find("needs you"), std::string::npos) << status.out;
}

// accounts remove: the saved account goes, named in any ASCII case; the others and every history row
// stay. An unknown name or a missing one is a usage error.
// What a terminal showed of a stream: a carriage return goes back to the line's start, ESC[K clears
// to its end, a line break starts the next line. Each line as it stood before every carriage return
// and at the end, so a state a later write hid is seen too.
std::vector<std::string> Shown(const std::string& stream) {
  std::vector<std::string> shown;
  std::string line;
  std::size_t column = 0;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    if (stream[i] == '\r' || stream[i] == '\n') {
      if (!line.empty()) shown.push_back(line);
      column = 0;
      if (stream[i] == '\n') line.clear();
    } else if (stream.compare(i, 3, "\033[K") == 0) {
      line.resize(std::min(line.size(), column));
      i += 2;
    } else {
      if (column < line.size()) {
        line[column] = stream[i];
      } else {
        line += stream[i];
      }
      ++column;
    }
  }
  if (!line.empty()) shown.push_back(line);
  return shown;
}

// A run on a terminal draws its bar under the lines, and each new state of the bar covers the whole
// of the one before it: "3/3, done" after "2/3, 3s left" leaves nothing of the longer one behind.
TEST_F(LoginTest, TheProgressBarLeavesNothingOfTheOneBefore) {
  ASSERT_EQ(StoreAccount("alice", "wonder", true, FreshKeys()), SaveResult::kSaved);
  PtyProgram program({QStringLiteral("run"), QStringLiteral("--tasks"), QStringLiteral("b1")}, Environment());
  ASSERT_TRUE(program.started());
  EXPECT_EQ(program.Finish(), kExitDone) << program.Output();
  ASSERT_NE(program.Output().find(" left"), std::string::npos) << program.Output();
  bool done_shown = false;
  for (const std::string& line : Shown(program.Output())) {
    const std::size_t done = line.find("3/3, done");
    if (done == std::string::npos) continue;
    done_shown = true;
    EXPECT_EQ(line.substr(done), "3/3, done") << line;
  }
  EXPECT_TRUE(done_shown) << program.Output();
}

TEST_F(LoginTest, AccountsRemove) {
  ASSERT_EQ(StoreAccount("alice", "wonder", true, FreshKeys()), SaveResult::kSaved);
  ASSERT_EQ(StoreAccount("qinglan", "practice", true, FreshKeys()), SaveResult::kSaved);
  {
    HistoryOpening said;
    std::optional<HistoryDb> history = HistoryDb::Open(HistoryFilePath(), &said);
    ASSERT_TRUE(history.has_value()) << said.error.toStdString();
    RunWriter alice(&*history, QStringLiteral("alice"), FrontEnd::kCli);
    ASSERT_TRUE(alice.End({Outcome::kDone, {}, 40, 42, QStringLiteral(u"签到成功")}).written);
  }
  Finished f = Piped({QStringLiteral("accounts"), QStringLiteral("remove"), QStringLiteral("ALICE")}, {});
  EXPECT_EQ(f.code, kExitDone) << f.err;
  EXPECT_EQ(f.out, "removed alice and its remembered password; its history stays\n");
  const std::vector<SavedAccount> left = SavedAccounts(FreshKeys());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].name, "qinglan");
  EXPECT_EQ(ReadPassword("qinglan", FreshKeys()), "practice");
  EXPECT_EQ(ReadPassword("alice", FreshKeys()), "");
  {
    HistoryOpening said;
    std::optional<HistoryDb> history = HistoryDb::Open(HistoryFilePath(), &said);
    ASSERT_TRUE(history.has_value()) << said.error.toStdString();
    EXPECT_EQ(history->Runs(QStringLiteral("alice"), {}).size(), 1u);
  }

  const struct {
    QStringList arguments;
    const char* said;
  } refused[] = {
      {{QStringLiteral("accounts"), QStringLiteral("remove"), QStringLiteral("alice")},
       "qinglan-cli accounts remove: no saved account is named \"alice\""},
      {{QStringLiteral("accounts"), QStringLiteral("remove")},
       "qinglan-cli accounts remove: name the account"},
      {{QStringLiteral("accounts"), QStringLiteral("remove"), QStringLiteral("qinglan"), QStringLiteral("x")},
       "unexpected argument x"},
      {{QStringLiteral("login")}, "qinglan-cli login: name the account"},
      {{QStringLiteral("login"), QStringLiteral(u"eve\x1b[2J")}, "holds no control character"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.arguments.join(u' ').toStdString());
    f = Piped(c.arguments, {});
    EXPECT_EQ(f.code, kExitUsage);
    EXPECT_NE(f.err.find(c.said), std::string::npos) << f.err;
  }
  EXPECT_EQ(SavedAccounts(FreshKeys()).size(), 1u);
}

// --- The picture ----------------------------------------------------------------------------------

Picture Made(int width, int height, const std::vector<std::array<std::uint8_t, 3>>& pixels) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  for (const auto& p : pixels) picture.rgb.insert(picture.rgb.end(), p.begin(), p.end());
  return picture;
}

TEST(CaptchaPicture, HalfBlocksTable) {
  const std::array<std::uint8_t, 3> red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255},
      black{0, 0, 0};
  const struct {
    const char* name;
    Picture picture;
    Colours colours;
    std::string drawn;
  } cases[] = {
      {"2x2 in colour: the upper pixel the foreground, the lower the background",
       Made(2, 2, {red, green, blue, white}), Colours::kTrueColour,
       "\x1b[38;2;255;0;0;48;2;0;0;255m\xE2\x96\x80\x1b[38;2;0;255;0;48;2;255;255;255m\xE2\x96\x80\x1b[0m\n"},
      {"2x2 plain: the dark ones (red and blue) a full block", Made(2, 2, {red, green, blue, white}),
       Colours::kPlain, "\xE2\x96\x88 \n"},
      {"an odd last row in colour: the terminal's own background below", Made(1, 1, {red}),
       Colours::kTrueColour, "\x1b[38;2;255;0;0;49m\xE2\x96\x80\x1b[0m\n"},
      {"2x3 plain: upper and lower halves", Made(2, 3, {black, white, white, black, black, white}),
       Colours::kPlain, "\xE2\x96\x80\xE2\x96\x84\n\xE2\x96\x80 \n"},
      {"one colour plain: nothing dark", Made(2, 2, {white, white, white, white}), Colours::kPlain, "  \n"},
  };
  for (const auto& c : cases) EXPECT_EQ(HalfBlocks(c.picture, c.colours), c.drawn) << c.name;
}

TEST(CaptchaPicture, AWidePictureIsScaledToTheTerminal) {
  const std::array<std::uint8_t, 3> black{0, 0, 0}, white{255, 255, 255};
  // Each new pixel the mean of those it covers.
  Picture half = FitToWidth(Made(4, 2, {black, black, white, white, black, black, white, white}), 2);
  EXPECT_EQ(half.width, 2);
  EXPECT_EQ(half.height, 1);
  EXPECT_EQ(half.rgb, (std::vector<std::uint8_t>{0, 0, 0, 255, 255, 255}));
  EXPECT_EQ(FitToWidth(Made(2, 1, {black, white}), 1).rgb, (std::vector<std::uint8_t>{128, 128, 128}));

  std::string why;
  const std::optional<Picture> captcha = DecodeCaptcha(practice::CaptchaPng("1234"), &why);
  ASSERT_TRUE(captcha.has_value()) << why;
  EXPECT_EQ(captcha->width, practice::kCaptchaWidth);
  EXPECT_EQ(captcha->height, practice::kCaptchaHeight);
  EXPECT_EQ(FitToWidth(*captcha, 100).width, practice::kCaptchaWidth) << "a picture that fits stays";
  const Picture narrow = FitToWidth(*captcha, 40);
  EXPECT_EQ(narrow.width, 40);
  EXPECT_EQ(narrow.height, 23);  // 36 * 40 / 64, rounded
  const std::string drawn = HalfBlocks(narrow, Colours::kPlain);
  const std::size_t first_line = drawn.find('\n');
  ASSERT_NE(first_line, std::string::npos);
  EXPECT_EQ(QString::fromUtf8(drawn.substr(0, first_line)).size(), 40) << drawn;
}

// Only a picture of a captcha's size is unpacked: a header claiming more is refused before, and bytes
// that are no picture are refused.
TEST(CaptchaPicture, WhatIsNoCaptchaIsRefused) {
  // The header's width and height stand after the signature and the chunk's length and type.
  const auto claiming = [](const std::string& size) {
    return practice::CaptchaPng("1").replace(16, 8, size);
  };
  const std::string large = claiming(std::string("\x00\x00\x0F\xA0\x00\x00\x0F\xA0", 8));  // 4000 x 4000
  const std::string tall = claiming(std::string("\x00\x00\x00\x02\x00\x00\x08\x00", 8));   // 2 x 2048
  const std::string huge = claiming(std::string("\x00\x01\x86\xA0\x00\x01\x86\xA0", 8));   // 100000 x 100000
  std::string cut = practice::CaptchaPng("1");
  cut.resize(cut.size() / 2);
  const struct {
    const char* name;
    std::string bytes;
    const char* why;
  } cases[] = {
      {"nothing", "", "the picture is empty"},
      {"a page", "<html><body>busy</body></html>", "not a PNG, JPEG, GIF or BMP picture"},
      {"a header claiming 4000 x 4000", large, "its header claims 4000 x 4000 pixels"},
      {"a header claiming 2 x 2048, few pixels but a side no captcha has", tall, "claims 2 x 2048 pixels"},
      {"a header claiming 100000 x 100000", huge,
       "claims a picture far larger than a captcha; it was not unpacked"},
      {"a picture cut in half", cut, "damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_FALSE(DecodeCaptcha(c.bytes, &why).has_value());
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  EXPECT_EQ(PictureExtension(practice::CaptchaPng("1")), "png");
}

TEST(CaptchaPicture, TypedTextBecomesTheWindowsBytes) {
  EXPECT_EQ(TypedAsCodePage("abc 1&=").value().view(), "abc 1&=");
  EXPECT_EQ(TypedAsCodePage("\xE5\xBC\xA0\xE4\xB8\x89").value().view(), "\xD5\xC5\xC8\xFD");  // 张三
  EXPECT_FALSE(TypedAsCodePage("\xF0\x9F\x98\x80").has_value()) << "an emoji has no code page 936 bytes";
  EXPECT_FALSE(TypedAsCodePage(std::string_view("a\0b", 3)).has_value());
  EXPECT_FALSE(TypedAsCodePage("\xFF").has_value()) << "not UTF-8";
}

}  // namespace
}  // namespace qinglan::cli
