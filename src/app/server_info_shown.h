// The start-up check's findings as the window shows them.
#pragma once

#include <string>

#include "app/controls.h"
#include "core/server_info.h"

namespace qinglan {

// The messages of a check that fails.
inline constexpr std::string_view kServerInfoFailed = "获取服务器信息失败,请检查网络或重新打开";
inline constexpr std::string_view kOtherVersion = "发现不同版本,请检查更新。更新完成后才可以继续使用哦。";

// What 公告 shows when no source is set: this program's version and where its news is published.
[[nodiscard]] Text ProjectAnnouncement(const Settings& settings);

// Each source the check asked and what it gave, in UTF-8, for stderr: "no server-info text from
// ServerInfoSource1 http://...: no reply; ...".
[[nodiscard]] std::string NoneFound(const ServerInfo& info, const std::array<Text, 3>& sources);

// Shows what the check found in the window: a message box for a failure or another version (the
// update page then current and the login buttons disabled), else the announcement in 公告.
ServerInfoOutcome ShowServerInfo(Controls& controls, const ServerInfo& info,
                                 const std::array<Text, 3>& sources, std::string* none_found = nullptr);

// Asks the sources in order: 1 and 2 count when their text has a version, 3 when the block under
// its heading is not empty. Shows the failure or mismatch message itself. When no source gave a
// text, *none_found (when given) names each source and what it gave, in UTF-8, for stderr. A source
// that is not set counts as one that gave nothing, and is not asked.
ServerInfoOutcome CheckServerInfo(Controls& controls, const WebClient& web,
                                  const std::array<Text, 3>& sources, std::string* none_found = nullptr);

// The check as the front ends run it at start: with no source set it is skipped and the outcome is
// Open, 公告 showing ProjectAnnouncement; with any source set it is CheckServerInfo.
ServerInfoOutcome StartupServerInfoCheck(Controls& controls, const WebClient& web, const Settings& settings,
                                         std::string* none_found = nullptr);

}  // namespace qinglan
