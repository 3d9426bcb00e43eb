// The start-up check of the maker's server-info text: version and announcement.
#pragma once

#include <array>
#include <string>

#include "core/settings.h"
#include "net/request.h"
#include "text/text.h"

namespace qinglan {

inline constexpr std::string_view kProgramVersion = "0.3";

enum class ServerInfoOutcome {
  Ended,   // no source gave a usable text: the program ends before its window shows
  Locked,  // another version: update page current, login buttons disabled
  Open,    // this version: the announcement shown
};

// The messages of a check that fails.
inline constexpr std::string_view kServerInfoFailed = "获取服务器信息失败,请检查网络或重新打开";
inline constexpr std::string_view kOtherVersion = "发现不同版本,请检查更新。更新完成后才可以继续使用哦。";

// What the check found.
struct ServerInfo {
  ServerInfoOutcome outcome = ServerInfoOutcome::Ended;
  Text announcement;       // Open: what 公告 shows
  std::string none_found;  // Ended: each source and what it gave, in UTF-8, for stderr
};

// Asks the sources in order: 1 and 2 count when their text has a version, 3 when the block under
// its heading is not empty. A source that is not set counts as one that gave nothing, and is not
// asked.
ServerInfo ReadServerInfo(const WebClient& web, const std::array<Text, 3>& sources);

// The check as the front ends run it at start: with no source set it is skipped and the outcome is
// Open with ProjectAnnouncement; with any source set it is ReadServerInfo.
ServerInfo StartupServerInfo(const WebClient& web, const Settings& settings);

// Whether any ServerInfoSource is set.
[[nodiscard]] bool HasServerInfoSource(const Settings& settings);

// What 公告 shows when no source is set: this program's version and where its news is published.
[[nodiscard]] Text ProjectAnnouncement(const Settings& settings);

}  // namespace qinglan
