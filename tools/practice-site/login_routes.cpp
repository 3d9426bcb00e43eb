// The login service. Its pages are UTF-8, like the real service's, except the error text inside the
// error callback, which is code page 936 so the program's status line shows it as it stands.
// Switches: "captcha" = "always" asks for a captcha on every normal login, "captcha" = an account
// name on every normal login of that account; "captcha_code" fixes
// the code every picture shows; "captcha_wrong" = "refuse" answers a wrong captcha code with the
// error callback "验证码错误" instead of asking for a captcha again; "captcha_share" = P (percent)
// asks for a captcha on P in a hundred normal logins, drawn from "captcha_seed" (default 1) so that
// a run can be repeated.
#include <string>

#include "practice-site/captcha_png.h"
#include "practice-site/members.h"
#include "practice-site/replies.h"
#include "practice-site/routes.h"

namespace qinglan::practice {

namespace {

std::string PageHead() {
  return Utf8(
      u8"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>4399用户登录</title></head>\n<body>\n");
}

std::string SessionField(const std::string& session_id) {
  return "<input type=\"hidden\" name=\"sessionId\" value=\"" + session_id + "\">\n";
}

std::string FormStart() {
  return "<form id=\"login_form\" method=\"post\" action=\"/ptlogin/login.do?v=1\">\n";
}

std::string ErrorPage(const std::string& error_cp936) {
  return PageHead() + FormStart() + SessionField("S" + RandomHex(32)) +
         Utf8(
             u8"<input type=\"text\" name=\"username\">\n<input type=\"password\" "
             u8"name=\"password\">\n</form>\n") +
         "<script>window.parent.unionLoginProps.__errorCallback('" + error_cp936 +
         "');</script>\n</body></html>\n";
}

std::string CaptchaPage() {
  const std::string session_id = "S" + RandomHex(32);
  return PageHead() + FormStart() + SessionField(session_id) +
         Utf8(
             u8"<input type=\"text\" name=\"username\">\n<input type=\"password\" name=\"password\">\n"
             u8"<p class=\"tip\">请输入验证码</p>\n"
             u8"<input type=\"text\" name=\"inputCaptcha\" "
             u8"onfocus=\"if(this.value=='点图片换一张')this.value=''\">\n") +
         "<img class=\"captcha\" src=\"/ptlogin/captcha.do?captchaId=" + session_id +
         "\">\n</form>\n</body></html>\n";
}

std::string SuccessPage() {
  return PageHead() +
         Utf8(u8"<p>登录成功，正在返回……</p>\n<script>window.parent.location.reload();</script>\n") +
         "</body></html>\n";
}

void LoginPost(const httplib::Request& req, httplib::Response& res, PracticeSite& site) {
  const Fields fields = FormFields(req.body);
  MemberTable::LoginForm form;
  if (const std::string* v = FindField(fields, "username")) form.username = *v;
  if (const std::string* v = FindField(fields, "password")) form.password = *v;
  if (const std::string* v = FindField(fields, "inputCaptcha")) form.captcha_answer = *v;
  form.captcha_key = CookieValue(req, "captcha_key");

  using Kind = MemberTable::LoginOutcome::Kind;
  const std::string captcha = site.Switch("captcha");
  const bool asked = captcha == "always" || (!captcha.empty() && captcha == form.username) ||
                     (!form.captcha_answer && site.DrawsCaptcha());
  MemberTable::LoginOutcome outcome = site.members().Login(form, asked, Today(site));
  if (outcome.kind == Kind::kCaptcha && form.captcha_answer && site.Switch("captcha_wrong") == "refuse") {
    SendUtf8Page(res, ErrorPage("验证码错误"));
    return;
  }
  switch (outcome.kind) {
    case Kind::kError:
      SendUtf8Page(res, ErrorPage(outcome.error));
      return;
    case Kind::kCaptcha:
      SendUtf8Page(res, CaptchaPage());
      return;
    case Kind::kSuccess:
      res.headers.emplace("Set-Cookie", "Puser=" + outcome.account + "; Path=/");
      res.headers.emplace("Set-Cookie", "Pnick=" + PercentEncode(outcome.nickname_utf8) + "; Path=/");
      res.headers.emplace("Set-Cookie", "Pauth=" + outcome.token + "; Path=/; HttpOnly");
      SendUtf8Page(res, SuccessPage());
      return;
  }
}

void CaptchaPicture(const httplib::Request&, httplib::Response& res, PracticeSite& site) {
  std::string code = site.Switch("captcha_code");
  if (code.empty()) code = RandomCaptchaCode();
  std::string picture = CaptchaPng(code);
  const std::string key = site.members().NewCaptcha(std::move(code));
  res.headers.emplace("Set-Cookie", "captcha_key=" + key + "; Path=/");
  res.headers.emplace("Cache-Control", "no-cache");
  res.set_content(std::move(picture), "image/png");
}

}  // namespace

std::vector<Route> LoginRoutes() {
  return {
      {"POST", "/ptlogin/login\\.do", LoginPost},
      {"GET", "/ptlogin/captcha\\.do", CaptchaPicture},
  };
}

}  // namespace qinglan::practice
