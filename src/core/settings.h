// Hosts and addresses the program talks to or shows. Built-in defaults, overridden by the keys at the
// top of an INI file; the program never writes that file.
#pragma once

#include <array>
#include <filesystem>
#include <optional>

#include "text/text.h"

namespace qinglan {

struct Settings {
  // Addresses without a scheme; the request engine reads them as plain HTTP.
  Text community_host;
  Text login_host;
  Text mall_host;
  Text portal_host;
  // Full addresses, scheme included, tried in order at start-up.
  std::array<Text, 3> server_info_sources;
  Text maker_site;                         // shown in the title, opened by the third update link
  Text update_disk_link1;                  // opened by "城通网盘"
  Text update_disk_link2;                  // opened by "蓝奏网盘"
  std::array<Text, 2> visited_member_ids;  // numeric member ids whose pages a daily task visits
};

[[nodiscard]] Settings DefaultSettings();

// $QINGLAN_SETTINGS if set, else $XDG_CONFIG_HOME/qinglan/settings.ini (XDG_CONFIG_HOME defaulting to
// ~/.config); nothing when neither that variable nor HOME is set.
[[nodiscard]] std::optional<std::filesystem::path> SettingsFilePath();

// The defaults overridden by the file's top-level keys (those before the first section, and those of
// a [General] section), read as QSettings reads an INI file: UTF-8, quotes and escapes as it has them,
// the last of a repeated key counting. A missing or unreadable file changes nothing; so does an empty
// value (also one that leaves no text, such as one starting with a zero byte), an unknown key or any
// key inside another section.
[[nodiscard]] Settings ReadSettingsFile(const std::filesystem::path& file,
                                        Settings settings = DefaultSettings());

// What the program runs with: the defaults overridden by the file SettingsFilePath names.
[[nodiscard]] Settings LoadSettings();

}  // namespace qinglan
