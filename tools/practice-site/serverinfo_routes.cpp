// The maker's server-info sources. Each serves the text of its switch byte for byte (code page 936);
// "!close" drops the connection unanswered, "!404" answers an empty 404. Unset, source 1 serves a
// text matching the program's version and sources 2 and 3 answer an empty 404.
#include <string>

#include "practice-site/replies.h"
#include "practice-site/routes.h"

namespace qinglan::practice {

namespace {

constexpr char kDefaultSource1[] = "版本【0.3】\r\n公告【欢迎来到青岚练习站：账号 qinglan，密码 practice。】";

void ServeSource(int source, const httplib::Request& req, httplib::Response& res, PracticeSite& site) {
  std::string text = site.Switch("serverinfo" + std::to_string(source));
  if (text.empty() && source == 1) text = kDefaultSource1;
  if (text == "!close" && DropConnection(req)) return;
  if (text.empty() || text == "!close" || text == "!404") {
    res.status = 404;
    res.set_content("", "text/plain");
    return;
  }
  res.set_content(std::move(text), "text/plain; charset=gbk");
}

}  // namespace

std::vector<Route> ServerInfoRoutes() {
  std::vector<Route> routes;
  for (int source = 1; source <= 3; ++source) {
    routes.push_back({"GET", "/serverinfo/" + std::to_string(source),
                      [source](const httplib::Request& req, httplib::Response& res, PracticeSite& site) {
                        ServeSource(source, req, res, site);
                      }});
  }
  return routes;
}

}  // namespace qinglan::practice
