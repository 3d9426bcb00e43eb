#include "tasks/points.h"

#include "net/request.h"
#include "tasks/reply.h"

namespace qinglan {

void SignIn(Controls& controls, Session& session, const Settings& settings) {
  Text returned;
  RequestOptions options;
  options.cookies = &session.cookies;
  options.returned_cookies = &returned;
  ShowReply(controls,
            BytesToText(WebRequest(settings.community_host + "/plugins/sign/set-t-1454395570821", options)));
}

void RefreshPoints(Controls& controls, Session& session, const Settings& settings) {
  Text returned;
  RequestOptions options;
  options.cookies = &session.cookies;
  options.returned_cookies = &returned;
  const Text page =
      BytesToText(WebRequest("http://" + settings.community_host + "/jifen/myProduct-scoreList", options));
  const Text points = ParsePoints(page);
  controls.SetText(Ctl::信息_积分, points.empty() ? Text("0") : points);
}

Text ParsePoints(std::string_view page) {
  const Pos row = FindText(page, " <tr class=\"odd\"> ");
  return TextBetween(page, " <td>", "</td>", row + 62);
}

}  // namespace qinglan
