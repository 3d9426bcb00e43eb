// The member's session: the only state the program keeps between handlers.
#pragma once

#include "text/text.h"

namespace qinglan {

struct Session {
  Text cookies;             // sent with every site request, merged with each reply's cookies
  Text captcha_session_id;  // names the captcha picture; set from every login reply
};

}  // namespace qinglan
