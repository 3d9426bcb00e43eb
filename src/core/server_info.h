// The start-up check of the maker's server-info text: version and announcement.
#pragma once

#include <array>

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

// What one source gave the check.
enum class SourceGave {
  kNotAsked,   // an earlier source gave a usable text
  kNotSet,     // no address set: not asked
  kNoReply,    // nothing came back
  kNoVersion,  // sources 1 and 2: a text without 版本【…】
  kNoBlock,    // source 3: a page without the block from 青岚游戏助手 to a row of 25 hyphens
  kText,       // the text the check took
};

// What the check found.
struct ServerInfo {
  ServerInfoOutcome outcome = ServerInfoOutcome::Ended;
  bool checked = false;  // false: no source set, so nothing was asked (and the outcome is Open)
  Text announcement;     // Open after a check: what 公告 shows
  std::array<SourceGave, 3> gave{SourceGave::kNotAsked, SourceGave::kNotAsked, SourceGave::kNotAsked};
};

// Asks the sources in order: 1 and 2 count when their text has a version, 3 when the block under
// its heading is not empty. A source that is not set counts as one that gave nothing, and is not
// asked.
ServerInfo ReadServerInfo(const WebClient& web, const std::array<Text, 3>& sources);

// The check as the front ends run it at start: with no source set it is skipped (not checked, and the
// outcome Open); with any source set it is ReadServerInfo.
ServerInfo StartupServerInfo(const WebClient& web, const Settings& settings);

// Whether any ServerInfoSource is set.
[[nodiscard]] bool HasServerInfoSource(const Settings& settings);

}  // namespace qinglan
