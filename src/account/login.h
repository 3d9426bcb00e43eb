// Logging in through the site's login service, its captcha picture, and logging out.
#pragma once

#include <QString>

#include "account/account_store.h"
#include "core/controls.h"
#include "core/services.h"
#include "core/session.h"

namespace qinglan {

// Handler of 登陆: the normal login, or the captcha login when the captcha picture is shown. Gives
// what the reply said (kLoggedIn when the member is logged in).
enum class LoginOutcome { kNoReply, kRefused, kCaptcha, kLoggedIn };
LoginOutcome Login(Controls& controls, Session& session, const Services& services,
                   const QString& account_file = AccountFilePath());

// A new captcha picture for the latest login reply's session id; the answer box cleared and enabled.
void FetchCaptcha(Controls& controls, Session& session, const Services& services);

// Handler of 退出: forgets the session; nothing is sent.
void Logout(Controls& controls, Session& session);

// What a login reply says. The markers are looked for in the whole body; the texts taken from it
// end at their first zero byte.
struct LoginReply {
  enum class Kind { kNoReply, kRefused, kCaptcha, kLoggedIn };
  Kind kind = Kind::kNoReply;
  Text message;             // kRefused: the site's reason
  Text captcha_session_id;  // the login form's session id, from any reply
};
LoginReply ReadLoginReply(std::string_view body);

// Form-encodes a value byte for byte: ASCII letters, digits and "-._~" as they are, every other
// byte as "%XX", so a value can neither add nor change a field.
Text FormEncode(std::string_view value);

// The two login bodies with the account, password and captcha answer already form-encoded.
Text NormalLoginBody(std::string_view account, std::string_view password);
Text CaptchaLoginBody(std::string_view account, std::string_view password, std::string_view answer);

}  // namespace qinglan
