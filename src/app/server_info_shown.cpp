#include "app/server_info_shown.h"

#include "qinglan_version.h"
#include "text/codepage.h"

namespace qinglan {

Text ProjectAnnouncement(const Settings& settings) {
  return "青岚助手 " QINGLAN_VERSION "：公告与更新发布在 " + settings.project_home;
}

std::string NoneFound(const ServerInfo& info, const std::array<Text, 3>& sources) {
  std::string said;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    std::string what;
    switch (info.gave[i]) {
      case SourceGave::kNotAsked:
      case SourceGave::kText:
        continue;
      case SourceGave::kNotSet:
        what = "not set";
        break;
      case SourceGave::kNoReply:
        what = "no reply";
        break;
      case SourceGave::kNoVersion:
        what = AnsiToUtf8("a text without 版本【…】");
        break;
      case SourceGave::kNoBlock:
        what = AnsiToUtf8("a page without the block from 青岚游戏助手 to a row of 25 hyphens");
        break;
    }
    if (!said.empty()) said += "; ";
    said += "ServerInfoSource" + std::to_string(i + 1);
    if (!sources[i].empty()) said += " " + AnsiToUtf8(sources[i]);
    said += ": ";
    said += what;
  }
  return "no server-info text from " + said;
}

ServerInfoOutcome ShowServerInfo(Controls& controls, const ServerInfo& info,
                                 const std::array<Text, 3>& sources, std::string* none_found) {
  switch (info.outcome) {
    case ServerInfoOutcome::Ended:
      if (none_found != nullptr) *none_found = NoneFound(info, sources);
      controls.ShowMessage(Text(kServerInfoFailed));
      break;
    case ServerInfoOutcome::Locked:
      controls.ShowMessage(Text(kOtherVersion));
      controls.SelectPage(Ctl::高级选择夹1, 3);
      controls.SetEnabled(Ctl::登陆, false);
      controls.SetEnabled(Ctl::退出, false);
      break;
    case ServerInfoOutcome::Open:
      controls.SetText(Ctl::公告, info.announcement);
      break;
  }
  return info.outcome;
}

ServerInfoOutcome CheckServerInfo(Controls& controls, const WebClient& web,
                                  const std::array<Text, 3>& sources, std::string* none_found) {
  return ShowServerInfo(controls, ReadServerInfo(web, sources), sources, none_found);
}

ServerInfoOutcome StartupServerInfoCheck(Controls& controls, const WebClient& web, const Settings& settings,
                                         std::string* none_found) {
  ServerInfo info = StartupServerInfo(web, settings);
  if (!info.checked) info.announcement = ProjectAnnouncement(settings);
  return ShowServerInfo(controls, info, settings.server_info_sources, none_found);
}

}  // namespace qinglan
