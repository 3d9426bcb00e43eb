// Logging in through the site's login service, its captcha picture, and logging out.
#pragma once

#include <string_view>

#include "core/services.h"
#include "core/session.h"

namespace qinglan {

// What the member typed for a login. captcha: the captcha form (the picture is shown), else the
// normal one. The texts go into the form body encoded, as code-page-936 bytes.
struct LoginForm {
  std::string_view account;
  std::string_view password;
  bool captcha = false;
  std::string_view captcha_answer;
};

// How a login request ended.
struct LoginResult {
  enum class Kind {
    kLoggedIn,  // neither marker: the session holds the reply's cookies and the preference cookies
    kRefused,   // the site's error callback; reason is its text as its bytes stand
    kCaptcha,   // the site asks for a captcha; the picture comes from FetchCaptchaPicture
    kNoReply,   // no reply at all (no connection, time-out, an empty body)
    kForeign,   // answered from another origin than the login service: nothing of it is kept
  };
  Kind kind = Kind::kNoReply;
  Text reason;
};

// The login request. Every reply sets the session's captcha id; the normal login's reply cookies
// replace the session's with their blanks removed, the captcha login's as the reply lists them.
LoginResult SendLogin(Session& session, const Services& services, const LoginForm& form);

// What the login's cookies say of the member: Puser, and Pnick URL-decoded from UTF-8 ("未知名称"
// when it is empty or "0").
struct MemberNames {
  Text account;
  Text nickname;
};
MemberNames LoggedInMember(const Session& session);

// The visit that follows a login; its reply is not used. False when nothing came back.
bool VisitAfterLogin(Session& session, const Services& services);

// A new captcha picture for the latest login reply's session id; its cookies become the session's.
// Empty bytes when nothing came back.
Bytes FetchCaptchaPicture(Session& session, const Services& services);

// Logging out forgets the session; nothing is sent.
inline void ForgetSession(Session& session) {
  session.cookies.clear();
}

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
