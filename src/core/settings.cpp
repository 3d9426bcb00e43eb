#include "core/settings.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "core/folders.h"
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

Text ToText(const QString& s) {
  return Utf16ToAnsi(
      std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())));
}

QString ToQt(const Text& text) {
  const std::u16string wide = AnsiToUtf16(text);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

// "id1,id2": exactly two numeric ids, else the setting stays as it was; false then.
bool SetMemberIds(Settings& settings, const QStringList& parts) {
  if (parts.size() != 2) return false;
  const QString first = Trimmed(parts[0]);
  const QString second = Trimmed(parts[1]);
  if (!AllDigits(first) || !AllDigits(second)) return false;
  settings.visited_member_ids = {ToText(first), ToText(second)};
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

}  // namespace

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

QString Describe(const SettingWarning& w) {
  return w.file + QStringLiteral(u": ") + w.key + u'=' + w.value + QStringLiteral(u" cannot be used (") +
         w.why +
         (w.fallback.isEmpty() ? QStringLiteral(u"); it stays unset")
                               : QStringLiteral(u"); the default stays: ") + w.fallback);
}

QString AddressProblem(const QString& address) {
  QStringView rest(address);
  if (const qsizetype colon_slashes = rest.indexOf(u"://"); colon_slashes != -1) {
    const QStringView scheme = rest.left(colon_slashes);
    if (scheme.compare(u"http", Qt::CaseInsensitive) != 0 &&
        scheme.compare(u"https", Qt::CaseInsensitive) != 0) {
      return QStringLiteral(u"only http:// and https:// addresses are understood");
    }
    rest = rest.mid(colon_slashes + 3);
  }
  qsizetype end = 0;
  while (end < rest.size() && rest[end] != u'/' && rest[end] != u'?' && rest[end] != u'#') ++end;
  QStringView authority = rest.left(end);
  if (std::any_of(authority.begin(), authority.end(), IsBlankOrControl)) {
    return QStringLiteral(u"a host holds no blank or control character");
  }
  if (const qsizetype at = authority.lastIndexOf(u'@'); at != -1) authority = authority.mid(at + 1);
  QStringView port;
  bool has_port = false;
  if (authority.startsWith(u'[')) {  // an IPv6 address
    const qsizetype close = authority.indexOf(u']');
    if (close == -1) return QStringLiteral(u"an IPv6 address is written in [ ]");
    has_port = close + 1 < authority.size();
    if (has_port && authority[close + 1] != u':') return QStringLiteral(u"only :port may follow [ ]");
    port = authority.mid(close + 2);
    authority = authority.left(close + 1);
  } else if (const qsizetype colon = authority.indexOf(u':'); colon != -1) {
    has_port = true;
    port = authority.mid(colon + 1);
    authority = authority.left(colon);
  }
  if (authority.isEmpty() || authority == u"[]") return QStringLiteral(u"no host");
  if (has_port) {
    bool number = port.size() <= 5 &&
                  std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const int value = number ? port.toInt(&number) : 0;
    if (!number || value < 1 || value > 65535) return QStringLiteral(u"a port is a number from 1 to 65535");
  }
  return {};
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
  const auto warn = [&](const QString& key, const QString& value, const QString& fallback,
                        const QString& why) {
    if (warnings != nullptr) warnings->push_back({path, key, value, fallback, why});
  };
  for (const QString& key : ini.childKeys()) {
    const QVariant value = ini.value(key);
    // An unquoted value with commas reads as a list: the commas are put back.
    const QStringList parts = value.toStringList();
    if (key == u"VisitedMemberIds") {
      const QString written = Trimmed(parts.join(u','));
      if (!SetMemberIds(settings, parts.size() == 1 ? parts[0].split(u',') : parts) && !written.isEmpty()) {
        warn(key, written, ToQt(settings.visited_member_ids[0]) + u',' + ToQt(settings.visited_member_ids[1]),
             QStringLiteral(u"two member ids, each a number, with a comma between"));
      }
    } else if (key == u"HistoryKeepDays") {
      const QString written = Trimmed(parts.join(u','));
      bool number = false;
      const int days = written.toInt(&number);
      if (number && days >= 1 && days <= 36500) {
        settings.history_keep_days = days;
      } else if (!written.isEmpty()) {
        warn(key, written, QString::number(settings.history_keep_days),
             QStringLiteral(u"a whole number of days from 1 to 36500"));
      }
    } else if (Text* field = TextField(settings, key)) {
      // The text ends at a zero byte: a value with nothing before one is empty and keeps the default.
      Text text = ToText(Trimmed(parts.join(u',')));
      if (text.empty()) continue;
      const QString written = ToQt(text);
      if (const QString problem = AddressProblem(written); !problem.isEmpty()) {
        warn(key, written, ToQt(*field), problem);
        continue;
      }
      // A host has a path put after it: "https://my.example/" means "https://my.example".
      if (IsHostKey(key) && text.ends_with('/') && !text.ends_with("://")) text.pop_back();
      *field = std::move(text);
    }
  }
  return settings;
}

Settings LoadSettings(std::vector<SettingWarning>* warnings) {
  const std::optional<std::filesystem::path> file = SettingsFilePath();
  return file ? ReadSettingsFile(*file, DefaultSettings(), warnings) : DefaultSettings();
}

}  // namespace qinglan
