#include "account/login.h"

#include <QByteArray>

#include "net/request.h"

namespace qinglan {
namespace {

// Appended to the session's cookies after a successful login.
constexpr std::string_view kPreferenceCookies =
    "; ptusertype=my.4399_login; Qnick=; Pnickset=1; zone_guide_limit=-1; zone_guide=-1; Pnick=0; ";

constexpr std::string_view kErrorMarker = "window.parent.unionLoginProps.__errorCallback";

// The captcha input's focus script: ASCII, then 点图片换一 and the first two bytes of 张 in UTF-8.
constexpr std::string_view kCaptchaPromptMarker =
    "onfocus=\"if(this.value=='"
    "\xE7\x82\xB9\xE5\x9B\xBE\xE7\x89\x87\xE6\x8D\xA2\xE4\xB8\x80"
    "\xE5\xBC";

// Text ends at its first zero byte.
Text UpToZero(std::string_view bytes) {
  return Text(bytes.substr(0, bytes.find('\0')));
}

}  // namespace

Text FormEncode(std::string_view value) {
  // Qt's unreserved set is the form's: ASCII letters, digits and "-._~"; every other byte as %XX.
  const QByteArray encoded =
      QByteArray::fromRawData(value.data(), static_cast<qsizetype>(value.size())).toPercentEncoding();
  return Text(encoded.constData(), static_cast<std::size_t>(encoded.size()));
}

LoginReply ReadLoginReply(std::string_view body) {
  LoginReply reply;
  reply.captcha_session_id = UpToZero(TextBetween(body, "name=\"sessionId\" value=\"", "\""));
  if (UpToZero(body).empty()) {
    reply.kind = LoginReply::Kind::kNoReply;
  } else if (FindText(body, kErrorMarker) != -1) {
    reply.kind = LoginReply::Kind::kRefused;
    reply.message = UpToZero(TextBetween(body, "window.parent.unionLoginProps.__errorCallback('", "')"));
  } else if (FindText(body, kCaptchaPromptMarker) != -1) {
    reply.kind = LoginReply::Kind::kCaptcha;
  } else {
    reply.kind = LoginReply::Kind::kLoggedIn;
  }
  return reply;
}

Text NormalLoginBody(std::string_view account, std::string_view password) {
  return "loginFrom=uframe&postLoginHandler=refreshParent&layoutSelfAdapting=true&externalLogin=qq"
         "&displayMode=popup&layout=vertical&appId=huodong&gameId=&css=&redirectUrl=&sessionId="
         "&mainDivId=popup_login_div&includeFcmInfo=false&username=" +
         Text(account) + "&password=" + Text(password) + "&autoLogin=on";
}

Text CaptchaLoginBody(std::string_view account, std::string_view password, std::string_view answer) {
  return "loginFrom=uframe&postLoginHandler=&layoutSelfAdapting=true&externalLogin=&displayMode="
         "&layout=vertical&appId=&gameId=&css=&redirectUrl=&sessionId=captchaReqa1b2c3d4e5f6a7b8c9d"
         "&mainDivId=embed_login_div&includeFcmInfo=false&username=" +
         Text(account) + "&password=" + Text(password) + "&inputCaptcha=" + Text(answer);
}

LoginResult SendLogin(Session& session, const Services& services, const LoginForm& form) {
  const Text account = FormEncode(form.account);
  const Text password = FormEncode(form.password);
  const Settings& settings = services.settings;
  RequestOptions options;
  options.method = Method::kPost;
  Text body;
  if (form.captcha) {
    body = CaptchaLoginBody(account, password, FormEncode(form.captcha_answer));
  } else {
    body = NormalLoginBody(account, password);
    options.cookies = "";  // a cookie text of its own, so no Cookie line goes out
  }
  options.post_text = body;
  Reply whole = services.web.Send(settings.login_host + "/ptlogin/login.do?v=1 ", options);
  // A reply from anywhere but the login service is no answer to this login: nothing of it is kept.
  const bool foreign =
      !whole.body.empty() && AddressOrigin(whole.final_address) != AddressOrigin(settings.login_host);
  // The normal login hands a cookie text of its own to the merge, which takes the blanks out of the
  // reply's list as it reads it; the captcha login passes none, so its list stays as it came.
  if (foreign) {
    session.cookies.clear();
  } else if (form.captcha) {
    session.cookies = std::move(whole.cookies);
  } else {
    session.cookies = RemoveSpaces(whole.cookies);
  }
  const LoginReply reply = foreign ? LoginReply{} : ReadLoginReply(whole.body.view());
  session.captcha_session_id = reply.captcha_session_id;

  LoginResult result;
  switch (reply.kind) {
    case LoginReply::Kind::kNoReply:
      result.kind = foreign ? LoginResult::Kind::kForeign : LoginResult::Kind::kNoReply;
      break;
    case LoginReply::Kind::kRefused:
      result.kind = LoginResult::Kind::kRefused;
      result.reason = reply.message;
      break;
    case LoginReply::Kind::kCaptcha:
      result.kind = LoginResult::Kind::kCaptcha;
      break;
    case LoginReply::Kind::kLoggedIn:
      result.kind = LoginResult::Kind::kLoggedIn;
      session.cookies += kPreferenceCookies;
      break;
  }
  return result;
}

MemberNames LoggedInMember(const Session& session) {
  MemberNames names;
  names.account = TextBetween(session.cookies, "Puser=", ";");
  names.nickname = UrlDecode(TextBetween(session.cookies, "Pnick=", ";"), true);
  if (names.nickname.empty() || names.nickname == "0") names.nickname = "未知名称";
  return names;
}

bool VisitAfterLogin(Session& session, const Services& services) {
  return !services.web.FetchText(services.settings.community_host + "/jifen/ad-go-id-249 ", session.cookies)
              .empty();
}

Bytes FetchCaptchaPicture(Session& session, const Services& services) {
  // The id comes from the site's reply: encoded, so it stays one query value.
  Reply picture = services.web.Send(services.settings.login_host + "/ptlogin/captcha.do?captchaId=" +
                                    FormEncode(session.captcha_session_id));
  session.cookies = std::move(picture.cookies);
  return std::move(picture.body);
}

}  // namespace qinglan
