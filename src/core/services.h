// What the handlers work with besides the controls and the member's session. The front end makes
// each part once and hands the bundle to every handler: the window its real pauses and the web
// client with the normal limits, a test its scaled pauses and short limits.
#pragma once

#include "core/delay.h"
#include "core/settings.h"
#include "net/request.h"

namespace qinglan {

struct Services {
  const Settings& settings;
  const WebClient& web;
  Pauses& pauses;
};

}  // namespace qinglan
