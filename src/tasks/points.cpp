#include "tasks/points.h"

#include "net/url.h"
#include "tasks/reply.h"

namespace qinglan {

void SignIn(Controls& controls, Session& session, const Services& services) {
  ShowReply(controls,
            services.web.FetchText(services.settings.community_host + "/plugins/sign/set-t-1454395570821",
                                   session.cookies));
}

void RefreshPoints(Controls& controls, Session& session, const Services& services) {
  // A host written with its scheme keeps it: "http://" goes only before a bare host.
  const Text& host = services.settings.community_host;
  const Text page = services.web.FetchText(
      (HasWebScheme(host) ? host : "http://" + host) + "/jifen/myProduct-scoreList", session.cookies);
  const Text points = ParsePoints(page);
  controls.SetText(Ctl::信息_积分, points.empty() ? Text("0") : points);
}

Text ParsePoints(std::string_view page) {
  const Pos row = FindText(page, " <tr class=\"odd\"> ");
  return TextBetween(page, " <td>", "</td>", row + 62);
}

}  // namespace qinglan
