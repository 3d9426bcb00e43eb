#include "core/server_info.h"

#include "net/request.h"

namespace qinglan {
namespace {

Text Version(std::string_view text) {
  return TextBetween(text, "版本【", "】");
}

}  // namespace

ServerInfoOutcome CheckServerInfo(Controls& controls, const WebClient& web,
                                  const std::array<Text, 3>& sources) {
  Text info = BytesToText(web.Send(sources[0]).body);
  if (Version(info).empty()) info = BytesToText(web.Send(sources[1]).body);
  if (Version(info).empty()) {
    const Text page = BytesToText(web.Send(sources[2]).body);
    info = TextBetween(page, "青岚游戏助手", "-------------------------");
  }
  if (info.empty()) {
    controls.ShowMessage("获取服务器信息失败,请检查网络或重新打开");
    return ServerInfoOutcome::Ended;
  }
  if (Version(info) != kProgramVersion) {
    controls.ShowMessage("发现不同版本,请检查更新。更新完成后才可以继续使用哦。");
    controls.SelectPage(Ctl::高级选择夹1, 3);
    controls.SetEnabled(Ctl::登陆, false);
    controls.SetEnabled(Ctl::退出, false);
    return ServerInfoOutcome::Locked;
  }
  controls.SetText(Ctl::公告, TextBetween(info, "公告【", "】"));
  return ServerInfoOutcome::Open;
}

}  // namespace qinglan
