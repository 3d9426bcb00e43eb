#include "core/server_info.h"

#include <algorithm>

#include "net/request.h"

namespace qinglan {
namespace {

Text Version(std::string_view text) {
  return TextBetween(text, "版本【", "】");
}

// The body of source i (0-based), noting what it gave; an unset source is not asked and gives nothing.
Text Ask(const WebClient& web, const std::array<Text, 3>& sources, std::size_t i, ServerInfo& result) {
  if (sources[i].empty()) {
    result.gave[i] = SourceGave::kNotSet;
    return {};
  }
  Text body = BytesToText(web.Send(sources[i]).body);
  result.gave[i] = body.empty() ? SourceGave::kNoReply : SourceGave::kText;
  return body;
}

}  // namespace

ServerInfo ReadServerInfo(const WebClient& web, const std::array<Text, 3>& sources) {
  ServerInfo result;
  result.checked = true;
  Text info = Ask(web, sources, 0, result);
  if (!info.empty() && Version(info).empty()) result.gave[0] = SourceGave::kNoVersion;
  if (Version(info).empty()) {
    info = Ask(web, sources, 1, result);
    if (!info.empty() && Version(info).empty()) result.gave[1] = SourceGave::kNoVersion;
  }
  if (Version(info).empty()) {
    const Text page = Ask(web, sources, 2, result);
    info = TextBetween(page, "青岚游戏助手", "-------------------------");
    if (!page.empty() && info.empty()) result.gave[2] = SourceGave::kNoBlock;
  }
  if (info.empty()) {
    result.outcome = ServerInfoOutcome::Ended;
  } else if (Version(info) != kProgramVersion) {
    result.outcome = ServerInfoOutcome::Locked;
  } else {
    result.outcome = ServerInfoOutcome::Open;
    result.announcement = TextBetween(info, "公告【", "】");
  }
  return result;
}

ServerInfo StartupServerInfo(const WebClient& web, const Settings& settings) {
  if (!HasServerInfoSource(settings)) return ServerInfo{ServerInfoOutcome::Open, false, {}, {}};
  return ReadServerInfo(web, settings.server_info_sources);
}

bool HasServerInfoSource(const Settings& settings) {
  return std::any_of(settings.server_info_sources.begin(), settings.server_info_sources.end(),
                     [](const Text& source) { return !source.empty(); });
}

}  // namespace qinglan
