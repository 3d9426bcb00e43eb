#include "core/settings.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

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

std::u16string_view Trim(std::u16string_view s) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool AllDigits(std::u16string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// "id1,id2": exactly two numeric ids, else the setting stays as it was.
void SetMemberIds(Settings& settings, std::u16string_view value) {
  const std::size_t comma = value.find(u',');
  if (comma == std::u16string_view::npos) return;
  const std::u16string_view first = Trim(value.substr(0, comma));
  const std::u16string_view second = Trim(value.substr(comma + 1));
  if (!AllDigits(first) || !AllDigits(second)) return;
  settings.visited_member_ids = {Utf16ToAnsi(first), Utf16ToAnsi(second)};
}

Text* TextField(Settings& s, std::u16string_view key) {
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

void ApplyLine(Settings& settings, std::u16string_view line) {
  const std::size_t equals = line.find(u'=');
  if (equals == std::u16string_view::npos) return;
  const std::u16string_view key = Trim(line.substr(0, equals));
  const std::u16string_view value = Trim(line.substr(equals + 1));
  if (value.empty()) return;
  if (key == u"VisitedMemberIds") {
    SetMemberIds(settings, value);
  } else if (Text* field = TextField(settings, key)) {
    // The text ends at a zero byte: a value with nothing before one is empty and keeps the default.
    Text text = Utf16ToAnsi(value);
    if (!text.empty()) *field = std::move(text);
  }
}

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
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
  if (const char* file = NonEmptyEnv("QINGLAN_SETTINGS")) return std::filesystem::path(file);
  std::filesystem::path config;
  // A relative XDG_CONFIG_HOME is invalid and is ignored, as the base-directory rules ask.
  if (const char* xdg = NonEmptyEnv("XDG_CONFIG_HOME");
      xdg != nullptr && std::filesystem::path(xdg).is_absolute()) {
    config = xdg;
  } else if (const char* home = NonEmptyEnv("HOME")) {
    config = std::filesystem::path(home) / ".config";
  } else {
    return std::nullopt;
  }
  return config / "qinglan" / "settings.ini";
}

Settings ReadSettingsFile(const std::filesystem::path& file, Settings settings) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return settings;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::u16string utf16 = Utf8ToUtf16(bytes);
  std::u16string_view text = utf16;
  if (!text.empty() && text.front() == u'\xFEFF') text.remove_prefix(1);

  while (!text.empty()) {
    const std::size_t end = text.find(u'\n');
    std::u16string_view line = text.substr(0, end);
    text = end == std::u16string_view::npos ? std::u16string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    line = Trim(line);
    if (line.empty() || line.front() == u';' || line.front() == u'#') continue;
    if (line.front() == u'[') break;  // only the keys before the first section count
    ApplyLine(settings, line);
  }
  return settings;
}

Settings LoadSettings() {
  const std::optional<std::filesystem::path> file = SettingsFilePath();
  return file ? ReadSettingsFile(*file) : DefaultSettings();
}

}  // namespace qinglan
