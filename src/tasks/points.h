// The daily sign-in and the points refresh.
#pragma once

#include <string_view>

#include "core/controls.h"
#include "core/services.h"
#include "core/session.h"
#include "text/text.h"

namespace qinglan {

// Handler of 签到 (also run after a login when 自动_签到 is ticked): the sign-in request, its reply
// on the status line.
void SignIn(Controls& controls, Session& session, const Services& services);

// Handler of 刷新积分 (also run by every successful login): the score list's points into 信息_积分,
// "0" when none are found.
void RefreshPoints(Controls& controls, Session& session, const Services& services);

// The points cell of the score list page: the first " <td>…</td>" at or after 62 bytes past the
// first odd row marker (position 61 when there is none); empty when nothing is found.
Text ParsePoints(std::string_view page);

}  // namespace qinglan
