// The route catalogue of the practice site. Each group of pages adds one function returning its
// routes and one line to the list in site.cpp; the site records every request before the handler runs.
#pragma once

#include <httplib.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "practice-site/site.h"

namespace qinglan::practice {

using RouteHandler = std::function<void(const httplib::Request&, httplib::Response&, PracticeSite&)>;

struct Route {
  std::string method;   // "GET" (also serves HEAD) or "POST"
  std::string pattern;  // regular expression over the decoded path
  RouteHandler handler;
};

using RouteCatalogue = std::vector<Route> (*)();

// Pages the request-engine tests talk to: echo, cookies, redirects, slow and odd replies.
std::vector<Route> EngineRoutes();

// The maker's server-info texts, /serverinfo/1 to 3, steered by the switches "serverinfo1" to "serverinfo3".
std::vector<Route> ServerInfoRoutes();

// The login service: the login form post and the captcha picture.
std::vector<Route> LoginRoutes();

// Community pages: score list, daily sign-in, the visit after login, forum, book and profile pages,
// the mall and portal home pages.
std::vector<Route> CommunityRoutes();

// The task centre: goto, get and complete of the new-member, daily and special tasks.
std::vector<Route> TaskRoutes();

// Zone pages with comment inputs, and the actions the tasks send: comment, like, follow,
// favourite, group join and group sign-in.
std::vector<Route> ZoneRoutes();

// Pages that misbehave on purpose under /fault/<kind>/: cut off, looping, huge, oversized headers,
// a body chosen by switch, a picture that unpacks to a huge one.
std::vector<Route> FaultRoutes();

// The query of a raw target as name/value pairs in written order, values percent-decoded.
std::vector<std::pair<std::string, std::string>> QueryInOrder(std::string_view target);

}  // namespace qinglan::practice
