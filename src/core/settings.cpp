#include "core/settings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "core/folders.h"
#include "core/qt_text.h"
#include "text/codepage.h"

namespace qinglan {

namespace {

QString Trimmed(const QString& s) {
  qsizetype begin = 0;
  qsizetype end = s.size();
  const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
  while (begin < end && blank(s[begin])) ++begin;
  while (end > begin && blank(s[end - 1])) --end;
  return s.mid(begin, end - begin);
}

bool AllDigits(const QString& s) {
  return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// "id1,id2": exactly two numeric ids, else the setting stays as it was; false then.
bool SetMemberIds(Settings& settings, const QStringList& parts) {
  if (parts.size() != 2) return false;
  const QString first = Trimmed(parts[0]);
  const QString second = Trimmed(parts[1]);
  if (!AllDigits(first) || !AllDigits(second)) return false;
  settings.visited_member_ids = {ToCodePage(first), ToCodePage(second)};
  return true;
}

bool IsHostKey(const QString& key) {
  return key == u"CommunityHost" || key == u"LoginHost" || key == u"MallHost" || key == u"PortalHost";
}

Text* TextField(Settings& s, const QString& key) {
  if (key == u"CommunityHost") return &s.community_host;
  if (key == u"LoginHost") return &s.login_host;
  if (key == u"MallHost") return &s.mall_host;
  if (key == u"PortalHost") return &s.portal_host;
  if (key == u"ServerInfoSource1") return &s.server_info_sources[0];
  if (key == u"ServerInfoSource2") return &s.server_info_sources[1];
  if (key == u"ServerInfoSource3") return &s.server_info_sources[2];
  if (key == u"MakerSite") return &s.maker_site;
  if (key == u"UpdateDiskLink1") return &s.update_disk_link1;
  if (key == u"UpdateDiskLink2") return &s.update_disk_link2;
  if (key == u"ProjectHome") return &s.project_home;
  return nullptr;
}

bool IsBlankOrControl(QChar c) {
  return c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
}

// --- Notice keys --------------------------------------------------------------------------------

bool HasControl(const QString& s) {
  return std::any_of(s.begin(), s.end(), [](QChar c) {
    return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
  });
}

bool HasBlankOrControl(const QString& s) {
  return std::any_of(s.begin(), s.end(), IsBlankOrControl);
}

// A token that goes into an address as it is: letters, digits and the few marks that need no escape.
bool IsToken(const QString& s) {
  return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' ||
           u == u'_' || u == u'~' || u == u':' || u == u'-';
  });
}

// "alice@example.com": one "@" with text on both sides, no blank, control character or mark that
// would change the mail's header or envelope.
bool IsMailAddress(const QString& s) {
  const qsizetype at = s.indexOf(u'@');
  if (at <= 0 || at == s.size() - 1 || s.indexOf(u'@', at + 1) != -1) return false;
  return std::none_of(s.begin(), s.end(), [](QChar c) {
    return IsBlankOrControl(c) || QStringView(u"<>()[],;:\\\"").contains(c);
  });
}

// Why an http(s) address of a notice (scheme required) cannot be used; empty when it can.
SettingProblem NoticeAddressProblem(const QString& address) {
  if (!address.startsWith(u"http://", Qt::CaseInsensitive) &&
      !address.startsWith(u"https://", Qt::CaseInsensitive)) {
    return SettingProblem::kNotHttpAddress;
  }
  if (HasBlankOrControl(address)) return SettingProblem::kBlankInAddress;
  if (const SettingProblem problem = AddressProblem(address); problem != SettingProblem::kNone)
    return problem;
  const qsizetype start = address.indexOf(u"://") + 3;
  qsizetype end = start;
  while (end < address.size() && address[end] != u'/' && address[end] != u'?' && address[end] != u'#') ++end;
  if (address.mid(start, end - start).contains(u'@')) {
    return SettingProblem::kUserInAddress;
  }
  return SettingProblem::kNone;
}

// "127.0.0.1", "127.1.2.3", "[::1]", "localhost": this machine.
bool IsLoopbackHost(QStringView host) {
  if (host == u"[::1]" || host.compare(u"localhost", Qt::CaseInsensitive) == 0) return true;
  const QList<QStringView> parts = host.split(u'.');
  if (parts.size() != 4 || parts[0] != u"127") return false;
  return std::all_of(parts.begin(), parts.end(), [](QStringView part) {
    bool number = !part.isEmpty() && part.size() <= 3 && AllDigits(part.toString());
    return number && part.toInt(&number) <= 255 && number;
  });
}

// Why the address of a push service's server cannot be used; empty when it can.
SettingProblem PushServerProblem(const QString& address) {
  if (const SettingProblem problem = NoticeAddressProblem(address); problem != SettingProblem::kNone) {
    return problem;
  }
  if (address.contains(u'?') || address.contains(u'#')) {
    return SettingProblem::kQueryInServer;
  }
  if (address.startsWith(u"http://", Qt::CaseInsensitive)) {
    QStringView host = QStringView(address).mid(7);
    host = host.left(host.indexOf(u'/'));
    if (host.startsWith(u'[')) {
      host = host.left(host.indexOf(u']') + 1);
    } else if (const qsizetype colon = host.indexOf(u':'); colon != -1) {
      host = host.left(colon);
    }
    if (!IsLoopbackHost(host)) {
      return SettingProblem::kPlainHttpElsewhere;
    }
  }
  return SettingProblem::kNone;
}

// Why a mail server's address cannot be used; empty when it can.
SettingProblem SmtpAddressProblem(const QString& address) {
  QString rest;
  if (address.startsWith(u"smtps://", Qt::CaseInsensitive)) {
    rest = address.mid(8);
  } else if (address.startsWith(u"smtp://", Qt::CaseInsensitive)) {
    rest = address.mid(7);
  } else {
    return SettingProblem::kNotMailServer;
  }
  if (rest.endsWith(u'/')) rest.chop(1);
  if (rest.contains(u'@')) return SettingProblem::kUserInMailServer;
  if (rest.contains(u'/') || rest.contains(u'?') || rest.contains(u'#')) {
    return SettingProblem::kPathInMailServer;
  }
  return AddressProblem(rest);
}

enum class NoticeKey {
  kNone,
  kWhen,
  kDesktop,
  kAddress,  // an http(s) address that may hold a token
  kToken,    // a token that goes into an address or a body as it is
  kSecret,   // a secret used only to sign or log in: any text without control characters
  kChat,
  kSmtp,
  kUser,
  kMailFrom,
  kMailTo,
  kCaFile,
  kServer,  // where a push service is reached
};

struct NoticeKeyInfo {
  NoticeKey kind = NoticeKey::kNone;
  QString* field = nullptr;
  bool hidden = false;  // the value is, or may hold, a secret: never shown
};

NoticeKeyInfo NoticeKeyOf(NotifySettings& n, const QString& key) {
  if (key == u"Notify") return {NoticeKey::kWhen, nullptr, false};
  if (key == u"NotifyDesktop") return {NoticeKey::kDesktop, nullptr, false};
  if (key == u"NotifyWebhook") return {NoticeKey::kAddress, &n.webhook, true};
  if (key == u"NotifyNtfy") return {NoticeKey::kAddress, &n.ntfy, true};
  if (key == u"NotifyServerChan") return {NoticeKey::kToken, &n.server_chan, true};
  if (key == u"NotifyPushPlus") return {NoticeKey::kToken, &n.push_plus, true};
  if (key == u"NotifyWeCom") return {NoticeKey::kToken, &n.wecom, true};
  if (key == u"NotifyDingTalk") return {NoticeKey::kToken, &n.dingtalk, true};
  if (key == u"NotifyDingTalkSecret") return {NoticeKey::kSecret, &n.dingtalk_secret, true};
  if (key == u"NotifyTelegram") return {NoticeKey::kToken, &n.telegram, true};
  if (key == u"NotifyTelegramChat") return {NoticeKey::kChat, &n.telegram_chat, false};
  if (key == u"NotifySmtp") return {NoticeKey::kSmtp, &n.smtp, false};
  if (key == u"NotifySmtpUser") return {NoticeKey::kUser, &n.smtp_user, false};
  if (key == u"NotifySmtpPassword") return {NoticeKey::kSecret, &n.smtp_password, true};
  if (key == u"NotifyMailFrom") return {NoticeKey::kMailFrom, &n.mail_from, false};
  if (key == u"NotifyMailTo") return {NoticeKey::kMailTo, nullptr, false};
  if (key == u"NotifySmtpCaFile") return {NoticeKey::kCaFile, &n.smtp_ca_file, false};
  if (key == u"NotifyServerChanServer") return {NoticeKey::kServer, &n.servers.server_chan, false};
  if (key == u"NotifyPushPlusServer") return {NoticeKey::kServer, &n.servers.push_plus, false};
  if (key == u"NotifyWeComServer") return {NoticeKey::kServer, &n.servers.wecom, false};
  if (key == u"NotifyDingTalkServer") return {NoticeKey::kServer, &n.servers.dingtalk, false};
  if (key == u"NotifyTelegramServer") return {NoticeKey::kServer, &n.servers.telegram, false};
  return {};
}

// value: as written, or empty with hidden set when it is, or may hold, a secret.
using Warn = std::function<void(const QString& key, const QString& value, bool hidden,
                                const QString& fallback, SettingProblem problem)>;

// Says why a value is refused, and what stays in its place (nothing, unless fallback says).
using Refuse = std::function<void(SettingProblem problem, const QString& fallback)>;

void ReadWhen(NotifySettings::When& when, const QString& written, const Refuse& refuse) {
  const QString word = written.toLower();
  if (word == u"problems") {
    when = NotifySettings::When::kProblems;
  } else if (word == u"always") {
    when = NotifySettings::When::kAlways;
  } else if (word == u"never") {
    when = NotifySettings::When::kNever;
  } else {
    const char16_t* now = when == NotifySettings::When::kAlways  ? u"always"
                          : when == NotifySettings::When::kNever ? u"never"
                                                                 : u"problems";
    refuse(SettingProblem::kNotWhen, QString::fromUtf16(now));
  }
}

void ReadDesktop(bool& desktop, const QString& written, const Refuse& refuse) {
  const QString word = written.toLower();
  if (word == u"true" || word == u"yes" || word == u"on" || word == u"1") {
    desktop = true;
  } else if (word == u"false" || word == u"no" || word == u"off" || word == u"0") {
    desktop = false;
  } else {
    refuse(SettingProblem::kNotTrueOrFalse, desktop ? QStringLiteral(u"true") : QStringLiteral(u"false"));
  }
}

// Mail addresses with a comma between; one that is not a mail address refuses them all.
void ReadMailTo(QStringList& mail_to, const QString& written, const Refuse& refuse) {
  QStringList addresses;
  for (const QString& part : written.split(u',')) {
    const QString address = Trimmed(part);
    if (!IsMailAddress(address)) {
      refuse(SettingProblem::kNotMailAddresses, {});
      mail_to.clear();
      return;
    }
    addresses << address;
  }
  mail_to = addresses;
}

// A push service's address, without trailing slashes; refused, the service's own address stays.
void ReadServer(QString& server, const QString& written, const Refuse& refuse) {
  QString address = written;
  while (address.endsWith(u'/')) address.chop(1);
  if (const SettingProblem problem = PushServerProblem(address); problem != SettingProblem::kNone) {
    refuse(problem, server);
  } else {
    server = address;
  }
}

// A Telegram chat: its id (a number, maybe negative) or @channelname.
bool IsChatId(const QString& written) {
  const bool number = written.size() > (written.startsWith(u'-') ? 1 : 0) &&
                      AllDigits(written.startsWith(u'-') ? written.mid(1) : written);
  const bool name = written.size() > 1 && written.startsWith(u'@') &&
                    std::all_of(written.begin() + 1, written.end(), [](QChar c) {
                      return c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'_');
                    });
  return number || name;
}

// Why a value of a key that is taken as written cannot be taken; kNone when it can.
SettingProblem FieldProblem(NoticeKey kind, const QString& written) {
  switch (kind) {
    case NoticeKey::kAddress:
      return NoticeAddressProblem(written);
    case NoticeKey::kToken:
      return IsToken(written) ? SettingProblem::kNone : SettingProblem::kNotToken;
    case NoticeKey::kSecret:
    case NoticeKey::kUser:
      return HasControl(written) ? SettingProblem::kControlCharacter : SettingProblem::kNone;
    case NoticeKey::kChat:
      return IsChatId(written) ? SettingProblem::kNone : SettingProblem::kNotChat;
    case NoticeKey::kSmtp:
      return SmtpAddressProblem(written);
    case NoticeKey::kMailFrom:
      return IsMailAddress(written) ? SettingProblem::kNone : SettingProblem::kNotMailAddress;
    case NoticeKey::kCaFile: {
      const QFileInfo file(written);
      return file.isAbsolute() && file.isFile() && file.isReadable() ? SettingProblem::kNone
                                                                     : SettingProblem::kNotCertificateFile;
    }
    case NoticeKey::kNone:
    case NoticeKey::kWhen:
    case NoticeKey::kDesktop:
    case NoticeKey::kMailTo:
    case NoticeKey::kServer:
      return SettingProblem::kNone;  // not taken as written
  }
  return SettingProblem::kNone;
}

// Reads one notice key's value (trimmed, not empty); false when key is not a notice key.
bool ReadNoticeKey(NotifySettings& n, const QString& key, const QString& written, const Warn& warn) {
  const NoticeKeyInfo info = NoticeKeyOf(n, key);
  // A mail server's address written with a user and password before its host is hidden too.
  const bool hidden = info.hidden || (info.kind == NoticeKey::kSmtp && written.contains(u'@'));
  const Refuse refuse = [&](SettingProblem problem, const QString& fallback) {
    warn(key, hidden ? QString() : written, hidden, fallback, problem);
  };
  if (info.kind == NoticeKey::kNone) return false;
  if (written.isEmpty()) return true;  // the default stays
  switch (info.kind) {
    case NoticeKey::kNone:
      return false;
    case NoticeKey::kWhen:
      ReadWhen(n.when, written, refuse);
      return true;
    case NoticeKey::kDesktop:
      ReadDesktop(n.desktop, written, refuse);
      return true;
    case NoticeKey::kMailTo:
      ReadMailTo(n.mail_to, written, refuse);
      return true;
    case NoticeKey::kServer:
      ReadServer(*info.field, written, refuse);
      return true;
    case NoticeKey::kAddress:
    case NoticeKey::kToken:
    case NoticeKey::kSecret:
    case NoticeKey::kUser:
    case NoticeKey::kChat:
    case NoticeKey::kSmtp:
    case NoticeKey::kMailFrom:
    case NoticeKey::kCaFile:
      break;
  }
  // Taken as written; a value refused leaves the key unset.
  if (const SettingProblem problem = FieldProblem(info.kind, written); problem != SettingProblem::kNone) {
    refuse(problem, {});
    info.field->clear();
  } else {
    *info.field = written;
  }
  return true;
}

// Channels that need two keys: one set without the other is no channel, and is said so.
void CheckNoticePairs(NotifySettings& n, const Warn& warn) {
  if (!n.telegram.isEmpty() && n.telegram_chat.isEmpty()) {
    warn(QStringLiteral(u"NotifyTelegram"), {}, true, {}, SettingProblem::kNoTelegramChat);
    n.telegram.clear();
  }
  if (!n.smtp.isEmpty() && (n.mail_from.isEmpty() || n.mail_to.isEmpty())) {
    warn(QStringLiteral(u"NotifySmtp"), n.smtp, false, {}, SettingProblem::kNoMailEnds);
    n.smtp.clear();
  }
}

}  // namespace

bool NotifySettings::HoldsSecrets() const {
  for (const QString* value : {&webhook, &ntfy, &server_chan, &push_plus, &wecom, &dingtalk, &dingtalk_secret,
                               &telegram, &smtp_password}) {
    if (!value->isEmpty()) return true;
  }
  return false;
}

Settings DefaultSettings() {
  Settings s;
  s.community_host = "my.4399.com";
  // The password travels in the login form: the login service is reached over TLS.
  s.login_host = "https://ptlogin.4399.com";
  s.mall_host = "mall.4399.com";
  s.portal_host = "www.4399.com";
  // The maker's servers are not this program's to name: no server-info source, so no check at start
  // (a settings file may name sources, and then the check runs).
  s.server_info_sources = {};
  s.maker_site = "www.qinglan.example";
  s.update_disk_link1 = "http://www.qinglan.example/download/ctfile";
  s.update_disk_link2 = "http://www.qinglan.example/download/lanzou";
  s.visited_member_ids = {"2000000001", "2000000002"};
  s.project_home = Text(kProjectHome);
  return s;
}

SettingProblem AddressProblem(const QString& address) {
  QStringView rest(address);
  if (const qsizetype colon_slashes = rest.indexOf(u"://"); colon_slashes != -1) {
    const QStringView scheme = rest.left(colon_slashes);
    if (scheme.compare(u"http", Qt::CaseInsensitive) != 0 &&
        scheme.compare(u"https", Qt::CaseInsensitive) != 0) {
      return SettingProblem::kNotHttpScheme;
    }
    rest = rest.mid(colon_slashes + 3);
  }
  qsizetype end = 0;
  while (end < rest.size() && rest[end] != u'/' && rest[end] != u'?' && rest[end] != u'#') ++end;
  QStringView authority = rest.left(end);
  if (std::any_of(authority.begin(), authority.end(), IsBlankOrControl)) {
    return SettingProblem::kBlankInHost;
  }
  if (const qsizetype at = authority.lastIndexOf(u'@'); at != -1) authority = authority.mid(at + 1);
  QStringView port;
  bool has_port = false;
  if (authority.startsWith(u'[')) {  // an IPv6 address
    const qsizetype close = authority.indexOf(u']');
    if (close == -1) return SettingProblem::kOpenIpv6;
    has_port = close + 1 < authority.size();
    if (has_port && authority[close + 1] != u':') return SettingProblem::kAfterIpv6;
    port = authority.mid(close + 2);
    authority = authority.left(close + 1);
  } else if (const qsizetype colon = authority.indexOf(u':'); colon != -1) {
    has_port = true;
    port = authority.mid(colon + 1);
    authority = authority.left(colon);
  }
  if (authority.isEmpty() || authority == u"[]") return SettingProblem::kNoHost;
  if (has_port) {
    bool number = port.size() <= 5 &&
                  std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const int value = number ? port.toInt(&number) : 0;
    if (!number || value < 1 || value > 65535) return SettingProblem::kBadPort;
  }
  return SettingProblem::kNone;
}

std::optional<std::filesystem::path> SettingsFilePath() {
  if (const QString file = qEnvironmentVariable("QINGLAN_SETTINGS"); !file.isEmpty()) {
    return std::filesystem::path(file.toStdString());
  }
  // Without a home nor a configuration folder there is no file of the user's to read.
  if (qEnvironmentVariableIsEmpty("HOME") && qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")) {
    return std::nullopt;
  }
  return std::filesystem::path((ConfigFolder() + QStringLiteral(u"/settings.ini")).toStdString());
}

Settings ReadSettingsFile(const std::filesystem::path& file, Settings settings,
                          std::vector<SettingWarning>* warnings) {
  const QString path = QString::fromStdString(file.string());
  const QSettings ini(path, QSettings::IniFormat);
  const auto warn = [&](const QString& key, const QString& value, bool hidden, const QString& fallback,
                        SettingProblem problem) {
    if (warnings != nullptr) warnings->push_back({path, key, value, hidden, fallback, problem});
  };
  for (const QString& key : ini.childKeys()) {
    const QVariant value = ini.value(key);
    // An unquoted value with commas reads as a list: the commas are put back.
    const QStringList parts = value.toStringList();
    if (key == u"VisitedMemberIds") {
      const QString written = Trimmed(parts.join(u','));
      if (!SetMemberIds(settings, parts.size() == 1 ? parts[0].split(u',') : parts) && !written.isEmpty()) {
        warn(key, written, false,
             FromCodePage(settings.visited_member_ids[0]) + u',' +
                 FromCodePage(settings.visited_member_ids[1]),
             SettingProblem::kNotMemberIds);
      }
    } else if (key == u"HistoryKeepDays") {
      const QString written = Trimmed(parts.join(u','));
      bool number = false;
      const int days = written.toInt(&number);
      if (number && days >= 1 && days <= 36500) {
        settings.history_keep_days = days;
      } else if (!written.isEmpty()) {
        warn(key, written, false, QString::number(settings.history_keep_days), SettingProblem::kNotKeepDays);
      }
    } else if (key == u"AccountGap") {
      const QString written = Trimmed(parts.join(u','));
      bool number = false;
      const int seconds = written.toInt(&number);
      if (number && seconds >= 0 && seconds <= 3600) {
        settings.account_gap_seconds = seconds;
      } else if (!written.isEmpty()) {
        warn(key, written, false, QString::number(settings.account_gap_seconds),
             SettingProblem::kNotAccountGap);
      }
    } else if (ReadNoticeKey(settings.notify, key, Trimmed(parts.join(u',')), warn)) {
      // A notice key, read and checked above; an empty value keeps the default.
    } else if (Text* field = TextField(settings, key)) {
      // The text ends at a zero byte: a value with nothing before one is empty and keeps the default.
      Text text = ToCodePage(Trimmed(parts.join(u',')));
      if (text.empty()) continue;
      const QString written = FromCodePage(text);
      if (const SettingProblem problem = AddressProblem(written); problem != SettingProblem::kNone) {
        warn(key, written, false, FromCodePage(*field), problem);
        continue;
      }
      // A host has a path put after it: "https://my.example/" means "https://my.example".
      if (IsHostKey(key) && text.ends_with('/') && !text.ends_with("://")) text.pop_back();
      *field = std::move(text);
    }
  }
  CheckNoticePairs(settings.notify, warn);
  return settings;
}

Settings LoadSettings(std::vector<SettingWarning>* warnings) {
  const std::optional<std::filesystem::path> file = SettingsFilePath();
  return file ? ReadSettingsFile(*file, DefaultSettings(), warnings) : DefaultSettings();
}

}  // namespace qinglan
