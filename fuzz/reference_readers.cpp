#include "reference_readers.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

#include "reference.h"
#include "text/codepage.h"

namespace qinglan::reference {
namespace {

bool Blank(char16_t c) {
  return c == u' ' || c == u'\t';
}

std::u16string Trimmed(const std::u16string& s) {
  std::size_t first = 0;
  while (first < s.size() && Blank(s[first])) ++first;
  std::size_t last = s.size();
  while (last > first && Blank(s[last - 1])) --last;
  return s.substr(first, last - first);
}

bool Digits(const std::u16string& s) {
  if (s.empty()) return false;
  for (const char16_t c : s) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

// Bytes up to the first zero byte.
Text UpToZero(std::string_view bytes) {
  Text out;
  for (const char c : bytes) {
    if (c == '\0') break;
    out += c;
  }
  return out;
}

bool StartsWith(std::string_view t, std::string_view front) {
  if (t.size() < front.size()) return false;
  for (std::size_t i = 0; i < front.size(); ++i) {
    if (t[i] != front[i]) return false;
  }
  return true;
}

bool BlankOrControl(char16_t c) {
  const QChar q(c);
  return q.isSpace() || q.category() == QChar::Other_Control || q.category() == QChar::Other_Format;
}

bool SameLetters(const std::u16string& a, std::u16string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char16_t c = a[i] >= u'A' && a[i] <= u'Z' ? static_cast<char16_t>(a[i] - u'A' + u'a') : a[i];
    if (c != lower[i]) return false;
  }
  return true;
}

// Whether an address can be used: [http:// or https://] host [:port 1-65535], then anything from the
// first '/', '?' or '#'; no blank or control character before that.
bool UsableAddress(const std::u16string& address) {
  std::u16string rest = address;
  const std::size_t scheme_end = rest.find(u"://");
  if (scheme_end != std::u16string::npos) {
    const std::u16string scheme = rest.substr(0, scheme_end);
    if (!SameLetters(scheme, u"http") && !SameLetters(scheme, u"https")) return false;
    rest = rest.substr(scheme_end + 3);
  }
  std::u16string authority;
  for (const char16_t c : rest) {
    if (c == u'/' || c == u'?' || c == u'#') break;
    if (BlankOrControl(c)) return false;
    authority += c;
  }
  const std::size_t at = authority.rfind(u'@');
  if (at != std::u16string::npos) authority = authority.substr(at + 1);
  std::u16string host = authority;
  std::u16string port;
  bool has_port = false;
  if (!authority.empty() && authority[0] == u'[') {
    const std::size_t close = authority.find(u']');
    if (close == std::u16string::npos) return false;
    host = authority.substr(0, close + 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != u':') return false;
      has_port = true;
      port = authority.substr(close + 2);
    }
  } else if (const std::size_t colon = authority.find(u':'); colon != std::u16string::npos) {
    host = authority.substr(0, colon);
    has_port = true;
    port = authority.substr(colon + 1);
  }
  if (host.empty() || host == u"[]") return false;
  if (!has_port) return true;
  if (!Digits(port) || port.size() > 5) return false;
  int value = 0;
  for (const char16_t c : port) value = value * 10 + (c - u'0');
  return value >= 1 && value <= 65535;
}

bool IsHostKey(std::u16string_view key) {
  return key == u"CommunityHost" || key == u"LoginHost" || key == u"MallHost" || key == u"PortalHost";
}

}  // namespace

const std::vector<SettingKey>& SettingKeys() {
  static const std::vector<SettingKey> keys = {
      {u"CommunityHost", [](Settings& s) -> Text& { return s.community_host; }},
      {u"LoginHost", [](Settings& s) -> Text& { return s.login_host; }},
      {u"MallHost", [](Settings& s) -> Text& { return s.mall_host; }},
      {u"PortalHost", [](Settings& s) -> Text& { return s.portal_host; }},
      {u"ServerInfoSource1", [](Settings& s) -> Text& { return s.server_info_sources[0]; }},
      {u"ServerInfoSource2", [](Settings& s) -> Text& { return s.server_info_sources[1]; }},
      {u"ServerInfoSource3", [](Settings& s) -> Text& { return s.server_info_sources[2]; }},
      {u"MakerSite", [](Settings& s) -> Text& { return s.maker_site; }},
      {u"UpdateDiskLink1", [](Settings& s) -> Text& { return s.update_disk_link1; }},
      {u"UpdateDiskLink2", [](Settings& s) -> Text& { return s.update_disk_link2; }},
      {u"ProjectHome", [](Settings& s) -> Text& { return s.project_home; }},
  };
  return keys;
}

std::vector<SettingLine> TopLevelSettings(const std::string& path) {
  const QSettings ini(QString::fromStdString(path), QSettings::IniFormat);
  std::vector<SettingLine> pairs;
  for (const QString& key : ini.childKeys()) {
    const QString value = ini.value(key).toStringList().join(u',');
    pairs.push_back({Trimmed(key.toStdU16String()), Trimmed(value.toStdU16String())});
  }
  return pairs;
}

Settings ReadSettings(const std::string& path, Settings settings) {
  for (const SettingLine& p : TopLevelSettings(path)) {
    if (p.key == u"VisitedMemberIds") {
      // Exactly two numeric ids around the one comma.
      std::size_t comma = 0;
      std::size_t commas = 0;
      for (std::size_t i = 0; i < p.value.size(); ++i) {
        if (p.value[i] != u',') continue;
        if (commas++ == 0) comma = i;
      }
      if (commas != 1) continue;
      const std::u16string first = Trimmed(p.value.substr(0, comma));
      const std::u16string second = Trimmed(p.value.substr(comma + 1));
      if (Digits(first) && Digits(second))
        settings.visited_member_ids = {Utf16ToAnsi(first), Utf16ToAnsi(second)};
      continue;
    }
    for (const SettingKey& k : SettingKeys()) {
      if (p.key != k.key) continue;
      // A value is the text the program holds; when nothing of it is left, or it is not a usable
      // address, the default stays. A host loses one trailing "/".
      Text value = Utf16ToAnsi(p.value);
      if (value.empty() || !UsableAddress(AnsiToUtf16(value))) continue;
      if (IsHostKey(k.key) && value.size() >= 1 && value.back() == '/' &&
          !(value.size() >= 3 && value.compare(value.size() - 3, 3, "://") == 0)) {
        value.pop_back();
      }
      k.field(settings) = value;
    }
  }
  return settings;
}

LoginReply ReadLoginReply(std::string_view body) {
  const std::string_view error = "window.parent.unionLoginProps.__errorCallback";
  // onfocus="if(this.value==' then, in UTF-8, 点图片换一 and the first two bytes of 张.
  const std::string_view captcha =
      "onfocus=\"if(this.value=='\xE7\x82\xB9\xE5\x9B\xBE\xE7\x89\x87\xE6\x8D\xA2\xE4\xB8\x80\xE5\xBC";
  LoginReply r;
  r.captcha_session_id = UpToZero(TextBetween(body, "name=\"sessionId\" value=\"", "\""));
  if (body.empty() || body[0] == '\0') {
    r.kind = LoginReply::Kind::kNoReply;  // nothing before the first zero byte
  } else if (FindText(body, error) != -1) {
    r.kind = LoginReply::Kind::kRefused;
    r.message = UpToZero(TextBetween(body, std::string(error) + "('", "')"));
  } else if (FindText(body, captcha) != -1) {
    r.kind = LoginReply::Kind::kCaptcha;
  } else {
    r.kind = LoginReply::Kind::kLoggedIn;
  }
  return r;
}

std::string FinalReplyHeaders(const std::vector<std::string>& lines) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (StartsWith(lines[i], "HTTP/")) start = i;
  }
  std::string out;
  for (std::size_t i = start; i < lines.size(); ++i) {
    out += lines[i];
    if (lines[i] == "\r\n" || lines[i] == "\n") break;
  }
  return out;
}

bool IsHttps(std::string_view address) {
  return ToLowerText(LeftText(address, 6)) == "https:";
}

std::optional<RequestHop> NextHop(const RequestHop& hop, long status, std::string_view location,
                                  std::string_view first_origin) {
  const Text to = AddressOrigin(location);
  if (to.empty()) return std::nullopt;                        // not an http or https address
  if (IsHttps(hop.url) && !IsHttps(to)) return std::nullopt;  // never from https to http
  RequestHop next;
  next.url = std::string(location);
  next.send_cookie = to == first_origin;
  // What went without a body goes on without one.
  if (!hop.send_body) {
    next.post = hop.post;
    return next;
  }
  // 303, and 301 or 302 after a POST: a GET without the body.
  const bool to_get = status == 303 || (hop.post && (status == 301 || status == 302));
  if (to_get) return next;
  // Otherwise the body goes again, to its own origin only.
  if (to != AddressOrigin(hop.url)) return std::nullopt;
  next.send_body = true;
  next.post = hop.post;
  return next;
}

}  // namespace qinglan::reference
