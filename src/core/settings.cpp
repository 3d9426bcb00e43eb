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

// The maker's own servers are not known to this build: the .example addresses stand in until a
// settings file names the real ones.
constexpr const char* kDefaultServerInfoSources[3] = {
    "http://www.qinglan.example/serverinfo.txt",
    "http://update.qinglan.example/serverinfo.txt",
    "http://www.qinglan.example/news.html",
};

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

// "id1,id2": exactly two numeric ids, else the setting stays as it was.
void SetMemberIds(Settings& settings, const QStringList& parts) {
  if (parts.size() != 2) return;
  const QString first = Trimmed(parts[0]);
  const QString second = Trimmed(parts[1]);
  if (!AllDigits(first) || !AllDigits(second)) return;
  settings.visited_member_ids = {ToText(first), ToText(second)};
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
  return nullptr;
}

}  // namespace

Settings DefaultSettings() {
  Settings s;
  s.community_host = "my.4399.com";
  // The password travels in the login form: the login service is reached over TLS.
  s.login_host = "https://ptlogin.4399.com";
  s.mall_host = "mall.4399.com";
  s.portal_host = "www.4399.com";
  for (std::size_t i = 0; i < s.server_info_sources.size(); ++i)
    s.server_info_sources[i] = kDefaultServerInfoSources[i];
  s.maker_site = "www.qinglan.example";
  s.update_disk_link1 = "http://www.qinglan.example/download/ctfile";
  s.update_disk_link2 = "http://www.qinglan.example/download/lanzou";
  s.visited_member_ids = {"2000000001", "2000000002"};
  return s;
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

Settings ReadSettingsFile(const std::filesystem::path& file, Settings settings) {
  const QSettings ini(QString::fromStdString(file.string()), QSettings::IniFormat);
  for (const QString& key : ini.childKeys()) {
    const QVariant value = ini.value(key);
    // An unquoted value with commas reads as a list: the commas are put back.
    const QStringList parts = value.toStringList();
    if (key == u"VisitedMemberIds") {
      SetMemberIds(settings, parts.size() == 1 ? parts[0].split(u',') : parts);
    } else if (Text* field = TextField(settings, key)) {
      // The text ends at a zero byte: a value with nothing before one is empty and keeps the default.
      Text text = ToText(Trimmed(parts.join(u',')));
      if (!text.empty()) *field = std::move(text);
    }
  }
  return settings;
}

Settings LoadSettings() {
  const std::optional<std::filesystem::path> file = SettingsFilePath();
  return file ? ReadSettingsFile(*file) : DefaultSettings();
}

}  // namespace qinglan
