#include "account/login.h"

#include <QByteArray>

#include "net/request.h"
#include "tasks/points.h"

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

void EnableLoginInputs(Controls& controls) {
  controls.SetEnabled(Ctl::登陆, true);
  controls.SetEnabled(Ctl::登陆_账号, true);
  controls.SetEnabled(Ctl::登陆_密码, true);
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

LoginOutcome Login(Controls& controls, Session& session, const Services& services,
                   const QString& account_file) {
  controls.SetEnabled(Ctl::登陆, false);
  const bool captcha = controls.IsShown(Ctl::图片框1);
  const Text account = FormEncode(controls.ReadText(Ctl::登陆_账号));
  const Text password = FormEncode(controls.ReadText(Ctl::登陆_密码));

  const Settings& settings = services.settings;
  RequestOptions options;
  options.method = Method::kPost;
  Text body;
  if (captcha) {
    body = CaptchaLoginBody(account, password, FormEncode(controls.ReadText(Ctl::验证码)));
  } else {
    body = NormalLoginBody(account, password);
    options.cookies = "";  // a cookie text of its own, so no Cookie line goes out
  }
  options.post_text = body;
  Reply whole = services.web.Send(settings.login_host + "/ptlogin/login.do?v=1 ", options);
  // A reply from anywhere but the login service is no answer to this login: nothing of it is kept.
  const bool foreign =
      !whole.body.empty() && AddressOrigin(whole.final_address) != AddressOrigin(settings.login_host);
  session.cookies = foreign ? Text() : std::move(whole.cookies);
  const LoginReply reply = foreign ? LoginReply{} : ReadLoginReply(whole.body.view());
  session.captcha_session_id = reply.captcha_session_id;

  switch (reply.kind) {
    case LoginReply::Kind::kNoReply:
      // No reply at all (no connection, time-out): a failure, not a login.
      controls.SetStatusPart(0, "辅助状态：登陆失败，请重新登陆。");
      controls.SetStatusPart(1, "网站没有回应,请检查网络");
      EnableLoginInputs(controls);
      return LoginOutcome::kNoReply;
    case LoginReply::Kind::kRefused:
      controls.SetStatusPart(0, "辅助状态：登陆失败，请重新登陆。");
      controls.SetStatusPart(1, reply.message);
      EnableLoginInputs(controls);
      return LoginOutcome::kRefused;
    case LoginReply::Kind::kCaptcha:
      controls.SetStatusPart(0, "辅助状态：登陆失败,请输入验证码");
      controls.SetStatusPart(1, "出现验证码");
      EnableLoginInputs(controls);
      FetchCaptcha(controls, session, services);
      return LoginOutcome::kCaptcha;
    case LoginReply::Kind::kLoggedIn:
      break;
  }

  controls.SetStatusPart(0, "辅助状态：登陆成功");
  SaveAccount(controls, account_file);
  controls.SetEnabled(Ctl::退出, true);
  session.cookies += kPreferenceCookies;
  controls.SetText(Ctl::信息_账号, TextBetween(session.cookies, "Puser=", ";"));
  Text nickname = UrlDecode(TextBetween(session.cookies, "Pnick=", ";"), true);
  if (nickname.empty() || nickname == "0") nickname = "未知名称";
  controls.SetText(Ctl::信息_名称, nickname);
  RefreshPoints(controls, session, services);
  services.web.FetchText(settings.community_host + "/jifen/ad-go-id-249 ", session.cookies);
  controls.SetEnabled(Ctl::验证码, false);
  controls.SetText(Ctl::验证码, "免验证码");
  controls.SetShown(Ctl::图片框1, false);
  if (controls.IsTicked(Ctl::自动_签到)) SignIn(controls, session, services);
  return LoginOutcome::kLoggedIn;
}

void FetchCaptcha(Controls& controls, Session& session, const Services& services) {
  // The id comes from the site's reply: encoded, so it stays one query value.
  Reply picture = services.web.Send(services.settings.login_host + "/ptlogin/captcha.do?captchaId=" +
                                    FormEncode(session.captcha_session_id));
  session.cookies = std::move(picture.cookies);
  controls.SetPicture(Ctl::图片框1, picture.body);
  controls.SetText(Ctl::验证码, "");
  controls.SetEnabled(Ctl::验证码, true);
  controls.SetShown(Ctl::图片框1, true);
}

void Logout(Controls& controls, Session& session) {
  controls.SetEnabled(Ctl::退出, false);
  controls.SetEnabled(Ctl::登陆, true);
  session.cookies.clear();
  SetStatus(controls, "已经退出当前账号,请重新登陆。");
}

}  // namespace qinglan
