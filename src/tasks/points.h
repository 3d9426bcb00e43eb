// The daily sign-in and the points refresh.
#pragma once

#include <string_view>

#include "text/text.h"

namespace qinglan {

// The points cell of the score list page: the first " <td>…</td>" at or after 62 bytes past the
// first odd row marker (position 61 when there is none); empty when nothing is found.
Text ParsePoints(std::string_view page);

}  // namespace qinglan
