#include "cli/login_command.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "account/account_store.h"
#include "account/key_store.h"
#include "account/login.h"
#include "account/profile_file.h"
#include "account/session_store.h"
#include "cli/answer_command.h"
#include "cli/captcha_picture.h"
#include "cli/daily_run.h"
#include "cli/history_words.h"
#include "cli/keys.h"
#include "cli/output.h"
#include "cli/reasons.h"
#include "cli/setting_words.h"
#include "cli/terminal.h"
#include "core/services.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/stop_signals.h"
#include "history/history.h"
#include "runs/run_service.h"
#include "text/codepage.h"

namespace qinglan::cli {

namespace {

// A translated text with its arguments (UTF-8) filled in at once.
std::string Tr(const QString& text, const std::string& a = {}, const std::string& b = {}) {
  if (!text.contains(u'%')) return text.toStdString();
  if (!text.contains(QStringLiteral("%2"))) return text.arg(QString::fromStdString(a)).toStdString();
  return text.arg(QString::fromStdString(a), QString::fromStdString(b)).toStdString();
}

// One line on stderr, the command's name first.
void Say(const std::string& utf8, std::string_view command = "qinglan-cli login") {
  Err(std::string(command) + ": " + utf8);
}

}  // namespace

// The captcha picture as a file of its own, for a viewer when the terminal cannot show it well:
// owner-only, in a private folder, replaced whole for each new picture, removed when the login ends.
class PictureFile {
 public:
  PictureFile() = default;
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;
  ~PictureFile() { Remove(); }

  // The file's path, or empty when it could not be written.
  QString Write(std::string_view bytes) {
    const QString folder = CaptchaFolder();
    if (!EnsurePrivateFolder(folder)) return {};
    const QString path = folder + QStringLiteral(u"/captcha-%1.").arg(::getpid()) +
                         QString::fromLatin1(PictureExtension(bytes));
    if (path != path_) Remove();
    const QByteArray part = QFile::encodeName(path + QStringLiteral(u".part"));
    ::unlink(part.constData());
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return {};
    bool written = true;
    for (std::string_view left = bytes; written && !left.empty();) {
      const ssize_t n = ::write(fd, left.data(), left.size());
      if (n < 0 && errno == EINTR) continue;
      written = n > 0;
      if (written) left.remove_prefix(static_cast<std::size_t>(n));
    }
    written = ::close(fd) == 0 && written;
    // Renamed over the last picture: a viewer never reads half a file.
    if (!written || ::rename(part.constData(), QFile::encodeName(path).constData()) != 0) {
      ::unlink(part.constData());
      return {};
    }
    path_ = path;
    return path_;
  }

 private:
  void Remove() {
    if (!path_.isEmpty()) QFile::remove(path_);
    path_.clear();
  }

  QString path_;
};

namespace {

// Shows the picture on standard output and in its file; false, said why, when it cannot be shown.
bool ShowPicture(const Bytes& bytes, PictureFile& file, std::string_view command = "qinglan-cli login") {
  std::string why;
  const std::optional<Picture> picture = DecodeCaptcha(bytes.view(), &why);
  if (!picture) {
    Say(Tr(QCoreApplication::translate("qinglan-cli", "the captcha picture cannot be shown: %1"), why),
        command);
    return false;
  }
  const std::string lines = HalfBlocks(FitToWidth(*picture, TerminalColumns()), TerminalColours());
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  std::fflush(stdout);
  const QString path = file.Write(bytes.view());
  if (path.isEmpty()) {
    Say(Tr(QCoreApplication::translate("qinglan-cli", "the captcha picture could not be written to %1"),
           CaptchaFolder().toStdString()),
        command);
  } else {
    Say(Tr(QCoreApplication::translate("qinglan-cli", "the picture is also in %1"), path.toStdString()),
        command);
  }
  return true;
}

// The password: the first line of standard input, or typed on the terminal without echo.
std::optional<SecureBuffer> ReadPasswordFrom(const LoginRequest& request, std::optional<Terminal>& terminal,
                                             int* exit_code) {
  *exit_code = kExitUsage;
  SecureBuffer typed;
  LineRead read = LineRead::kFailed;
  const std::string prompt =
      Tr(QCoreApplication::translate("qinglan-cli", "Password for %1: "), Shown(Utf8(request.account)));
  if (request.password_stdin) {
    // Standard input that is a terminal is a person typing: a prompt, and no echo.
    std::optional<Terminal> typing = Terminal::OfStandardInput();
    read = typing ? typing->ReadSecret(prompt, &typed) : ReadFirstLine(STDIN_FILENO, &typed);
  } else if (terminal) {
    read = terminal->ReadSecret(prompt, &typed);
  } else {
    Say(Tr(QCoreApplication::translate(
        "qinglan-cli",
        "no terminal to read the password from; give it on standard input with --password-stdin")));
    return std::nullopt;
  }
  switch (read) {
    case LineRead::kRead:
      break;
    case LineRead::kEnd:
      Say(Tr(QCoreApplication::translate("qinglan-cli", "no password was given; nothing was sent")));
      return std::nullopt;
    case LineRead::kTooLong:
      Say(Tr(QCoreApplication::translate("qinglan-cli",
                                         "the password is longer than %1 bytes; nothing was sent"),
             std::to_string(kMaxTypedLine)));
      return std::nullopt;
    case LineRead::kFailed:
      Say(Tr(QCoreApplication::translate("qinglan-cli", "the password could not be read; nothing was sent")));
      *exit_code = kExitFailed;
      return std::nullopt;
  }
  if (typed.empty()) {
    Say(Tr(QCoreApplication::translate("qinglan-cli", "the password is empty; nothing was sent")));
    return std::nullopt;
  }
  std::optional<SecureBuffer> password = TypedAsCodePage(typed.view());
  if (!password) {
    Say(Tr(QCoreApplication::translate("qinglan-cli",
                                       "the password holds a character code page 936 lacks, which the site's "
                                       "form cannot carry; nothing was sent")));
  }
  return password;
}

// Says how saving went; the exit code.
int Saved(SaveResult result, const Text& account, const Session& session) {
  const std::string name = Utf8(account);
  switch (result) {
    case SaveResult::kSaved: {
      const std::string line =
          Tr(QCoreApplication::translate("qinglan-cli", "logged in as %1 (%2); the password is remembered"),
             name, Utf8(LoggedInMember(session).nickname));
      Out(line);
      std::fflush(stdout);
      return kExitDone;
    }
    case SaveResult::kLockBusy:
      Say(Tr(QCoreApplication::translate("qinglan-cli",
                                         "logged in, but %1 was not saved: another copy of Qinglan is "
                                         "writing the account file; try again"),
             name));
      return kExitFailed;
    case SaveResult::kSymlink:
      Say(Tr(QCoreApplication::translate(
                 "qinglan-cli", "logged in, but %1 was not saved: the account file %2 is a symbolic link"),
             name, AccountFilePath().toStdString()));
      return kExitFailed;
    case SaveResult::kPasswordNotKept:
      Say(Tr(QCoreApplication::translate("qinglan-cli",
                                         "logged in and saved %1, but its password could not be remembered "
                                         "(see `qinglan-cli keys show`)"),
             name));
      return kExitFailed;
    case SaveResult::kFailed:
      Say(Tr(QCoreApplication::translate(
                 "qinglan-cli", "logged in, but %1 was not saved: the account file %2 could not be written"),
             name, AccountFilePath().toStdString()));
      return kExitFailed;
  }
  return kExitFailed;
}

}  // namespace

TerminalCaptcha::TerminalCaptcha(Terminal terminal)
    : terminal_(std::move(terminal)), file_(std::make_unique<PictureFile>()) {}

TerminalCaptcha::~TerminalCaptcha() = default;

std::optional<SecureBuffer> TerminalCaptcha::Answer(const Text& account, const Bytes& picture, int round,
                                                    int rounds) {
  constexpr std::string_view kCommand = "qinglan-cli run";
  Say(QCoreApplication::translate("qinglan-cli", "the site asks for a captcha for %1 (%2 of %3)")
          .arg(QString::fromStdString(Utf8(account)))
          .arg(round)
          .arg(rounds)
          .toStdString(),
      kCommand);
  if (!ShowPicture(picture, *file_, kCommand)) return std::nullopt;
  std::string typed;
  if (terminal_.ReadLine(Tr(QCoreApplication::translate("qinglan-cli", "Captcha: ")), &typed) !=
      LineRead::kRead) {
    Say(Tr(QCoreApplication::translate("qinglan-cli", "no answer was typed")), kCommand);
    return std::nullopt;
  }
  std::optional<SecureBuffer> answer = TypedAsCodePage(typed);
  if (!answer) {
    Say(Tr(QCoreApplication::translate("qinglan-cli",
                                       "the answer holds a character the site's form cannot carry")),
        kCommand);
  }
  return answer;
}

std::optional<SecureBuffer> TypedAsCodePage(std::string_view utf8) {
  if (utf8.find('\0') != std::string_view::npos) return std::nullopt;
  bool ascii = true;
  for (const char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return SecureBuffer::Copy(utf8);
  // The copies on the way are wiped before they go.
  std::u16string utf16 = Utf8ToUtf16(utf8);
  std::string ansi = Utf16ToAnsi(utf16);
  std::u16string back = AnsiToUtf16(ansi);
  const bool same = back == utf16;
  std::optional<SecureBuffer> converted;
  if (same) converted = SecureBuffer::Copy(ansi);
  sodium_memzero(utf16.data(), utf16.size() * sizeof(char16_t));
  sodium_memzero(ansi.data(), ansi.size());
  sodium_memzero(back.data(), back.size() * sizeof(char16_t));
  return converted;
}

QString CaptchaFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QDir(runtime).exists()) {
    return runtime + QStringLiteral(u"/qinglan");
  }
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (state.isEmpty() || QDir::isRelativePath(state))
    state = QDir::homePath() + QStringLiteral(u"/.local/state");
  return state + QStringLiteral(u"/qinglan");
}

int LogIn(const LoginRequest& request) {
  const std::string name = Utf8(request.account);
  std::optional<Terminal> terminal = Terminal::Open();
  int code = kExitUsage;
  const std::optional<SecureBuffer> password = ReadPasswordFrom(request, terminal, &code);
  if (!password) return code;

  std::vector<SettingWarning> warnings;
  const Settings settings = LoadSettings(&warnings);
  for (const SettingWarning& warning : warnings) Say(SettingWarningWords(warning).toStdString());
  RunService service(HistoryFilePath(), FrontEnd::kCli);
  service.history_message = [](const HistoryOpening& said) { Say(HistoryOpeningWords(said).toStdString()); };
  // The window's login is a run of the account too: never while another run works on it.
  const std::unique_ptr<AccountRun> run = service.Begin(FromCodePage(request.account));
  if (run->Refused()) {
    const RunEnd& refusal = run->Refusal();
    Say(Tr(QCoreApplication::translate("qinglan-cli", "%1; try again when it has ended"),
           ReasonWords(refusal.reason, refusal.detail).toStdString()));
    return RowOf(refusal.outcome).exit_code;
  }

  // A session of its own, as an unattended run's: nothing of the window's or another account's.
  RealPauses pauses;
  const WebClient web(EngineLimits{});
  // Ctrl-C, SIGTERM or SIGHUP: the request under way is cancelled and the prompt given up; the run is
  // recorded interrupted, the picture removed and the lock let go on the way out, exit status 128+N.
  const StopSignals stop_signals([&web](int) { web.Cancel(); });
  const Services services{settings, web, pauses};
  Session session;
  const std::string_view account = request.account;
  LoginResult result = run->LogIn(session, services, LoginForm{account, password->view(), false, {}});
  const std::string again = "`" + AnswerCommand(FromCodePage(request.account)).toStdString() + "`";
  PictureFile picture_file;
  // Once the site asked for a captcha, a refusal is of the answer (验证码错误 and the like), as the
  // window stays in its captcha state after an error reply: a new picture and another answer.
  const bool captcha_round = result.kind == LoginResult::Kind::kCaptcha;
  int answers = 0;    // answers the site has judged
  bool said = false;  // the round's end is said
  while (captcha_round && StopSignals::Caught() == 0 &&
         (result.kind == LoginResult::Kind::kCaptcha || result.kind == LoginResult::Kind::kRefused)) {
    if (answers > 0) {
      const QString why = SiteText(result.reason).trimmed();
      Say(result.kind == LoginResult::Kind::kRefused && !why.isEmpty()
              ? Tr(QCoreApplication::translate("qinglan-cli", "the captcha was not accepted: %1"),
                   why.toStdString())
              : Tr(QCoreApplication::translate("qinglan-cli", "the captcha was not accepted")));
    }
    if (answers == kCaptchaRounds) {
      Say(Tr(QCoreApplication::translate(
                 "qinglan-cli",
                 "none of %1 captcha answers was taken; nothing was saved. Run %2 again for new pictures"),
             std::to_string(kCaptchaRounds), again));
      run->NeedsYou(RunReason::kCaptchaNotAnswered);
      said = true;
      break;
    }
    if (!terminal) {
      Say(Tr(QCoreApplication::translate(
                 "qinglan-cli",
                 "the site asks for a captcha, and there is no terminal to answer it on; "
                 "nothing was saved. Run %1 in a terminal"),
             again));
      run->NeedsYou(RunReason::kNoTerminal);
      said = true;
      break;
    }
    Say(Tr(QCoreApplication::translate("qinglan-cli", "the site asks for a captcha (%1 of %2)"),
           std::to_string(answers + 1), std::to_string(kCaptchaRounds)));
    const Bytes picture = run->CaptchaPicture(session, services);
    if (StopSignals::Caught() != 0) break;
    if (picture.empty()) {
      Say(Tr(QCoreApplication::translate("qinglan-cli", "no captcha picture came back; nothing was saved")));
      run->Fail(RunReason::kNoCaptchaPicture);
      said = true;
      break;
    }
    if (!ShowPicture(picture, picture_file)) {
      Say(Tr(QCoreApplication::translate("qinglan-cli", "nothing was saved")));
      run->Fail(RunReason::kNoCaptchaPicture);
      said = true;
      break;
    }
    std::string typed;
    if (terminal->ReadLine(Tr(QCoreApplication::translate("qinglan-cli", "Captcha: ")), &typed) !=
        LineRead::kRead) {
      if (StopSignals::Caught() != 0) break;
      Say(Tr(QCoreApplication::translate("qinglan-cli", "no answer was typed; nothing was saved")));
      run->NeedsYou(RunReason::kCaptchaNotAnswered);
      said = true;
      break;
    }
    const std::optional<SecureBuffer> answer = TypedAsCodePage(typed);
    if (!answer) {
      // Never sent: the form cannot carry it. The next picture comes for the same login.
      Say(Tr(QCoreApplication::translate("qinglan-cli",
                                         "the answer holds a character the site's form cannot carry")));
      ++answers;
      result = LoginResult{LoginResult::Kind::kCaptcha, {}};
      continue;
    }
    result = run->LogIn(session, services, LoginForm{account, password->view(), true, answer->view()});
    ++answers;
  }

  const int signal_number = StopSignals::Caught();
  if (signal_number != 0) {
    run->Interrupt(RunReason::kSignal, SignalName(signal_number));
    Say(Tr(QCoreApplication::translate("qinglan-cli", "stopped by %1; nothing was saved"),
           SignalName(signal_number).toStdString()));
    said = true;
  }
  const RunEnd decided = run->Decided();
  int exit_code = signal_number != 0 ? kExitSignalBase + signal_number : RowOf(decided.outcome).exit_code;
  if (signal_number == 0 && result.kind == LoginResult::Kind::kLoggedIn) {
    // Saved as the window saves a login with 记住密码 ticked.
    KeyStore keys(DefaultKeyStoreOptions());
    const int saved =
        Saved(StoreAccount(account, password->view(), /*remember=*/true, keys), request.account, session);
    SayKeyNotices(keys);
    if (saved != kExitDone) exit_code = saved;
    // The session is kept for the next run, which then needs no login while the site knows it.
    if (saved == kExitDone) KeepSession(account, session.cookies, keys);
  }
  if (decided.reason == RunReason::kPasswordRefused) ForgetKeptSession(account);
  if (result.kind != LoginResult::Kind::kLoggedIn && !said) {
    switch (decided.reason) {
      case RunReason::kPasswordRefused:
        Say(Tr(QCoreApplication::translate("qinglan-cli",
                                           "the site refused the password for %1: %2; nothing was saved"),
               name, SiteText(result.reason).toStdString()));
        break;
      default:
        Say(Tr(QCoreApplication::translate("qinglan-cli", "%1; nothing was saved"),
               ReasonWords(decided.reason, decided.detail).toStdString()));
        break;
    }
  }
  // Logged out as the window's 退出 logs out: the session is forgotten, nothing is sent.
  AccountRun::LogOut(session);
  run->End();
  return exit_code;
}

}  // namespace qinglan::cli
