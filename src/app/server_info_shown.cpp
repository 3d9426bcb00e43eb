#include "app/server_info_shown.h"

namespace qinglan {

ServerInfoOutcome ShowServerInfo(Controls& controls, const ServerInfo& info, std::string* none_found) {
  switch (info.outcome) {
    case ServerInfoOutcome::Ended:
      if (none_found != nullptr) *none_found = info.none_found;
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
  return ShowServerInfo(controls, ReadServerInfo(web, sources), none_found);
}

ServerInfoOutcome StartupServerInfoCheck(Controls& controls, const WebClient& web, const Settings& settings,
                                         std::string* none_found) {
  return ShowServerInfo(controls, StartupServerInfo(web, settings), none_found);
}

}  // namespace qinglan
