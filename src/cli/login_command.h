// qinglan-cli login: one account logged in from the terminal exactly as the window logs it in (the
// same form, the same captcha login), the captcha picture shown in the terminal and answered there,
// and the account saved with its password remembered, as the window's 记住密码 saves it.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "account/secure_buffer.h"
#include "cli/terminal.h"
#include "runs/run_service.h"
#include "text/text.h"

namespace qinglan::cli {

struct LoginRequest {
  Text account;  // code page 936, as the account file and the site's form have it
  bool password_stdin = false;
};

// Logs in, saves, forgets the session; the exit code (kExitDone, kExitFailed: no reply, nothing
// saved; kExitUsage: no password to read; kExitNeedsYou: refused, or the captcha not answered).
int LogIn(const LoginRequest& request);

class PictureFile;

// The member at the terminal answering a captcha that qinglan-cli run meets, as qinglan-cli login
// asks it: the picture in the terminal and in a file of its own (removed when this goes), the
// answer read as typed.
class TerminalCaptcha final : public CaptchaAnswerer {
 public:
  explicit TerminalCaptcha(Terminal terminal);
  ~TerminalCaptcha() override;
  std::optional<SecureBuffer> Answer(const Text& account, const Bytes& picture, int round,
                                     int rounds) override;

 private:
  Terminal terminal_;
  std::unique_ptr<PictureFile> file_;
};

// Text typed on a terminal (UTF-8) as the code-page-936 bytes the window's boxes give for it;
// nothing when it holds a character the code page lacks, or a zero byte.
std::optional<SecureBuffer> TypedAsCodePage(std::string_view utf8);

// The private folder captcha pictures are written into: $XDG_RUNTIME_DIR/qinglan when the runtime
// folder is set, else $XDG_STATE_HOME/qinglan (~/.local/state/qinglan).
QString CaptchaFolder();

}  // namespace qinglan::cli
