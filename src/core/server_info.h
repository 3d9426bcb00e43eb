// The start-up check of the maker's server-info text: version and announcement.
#pragma once

#include <array>

#include "core/controls.h"
#include "net/request.h"
#include "text/text.h"

namespace qinglan {

inline constexpr std::string_view kProgramVersion = "0.3";

enum class ServerInfoOutcome {
  Ended,   // no source gave a usable text: the program ends before its window shows
  Locked,  // another version: update page current, login buttons disabled
  Open,    // this version: the announcement shown
};

// Asks the sources in order: 1 and 2 count when their text has a version, 3 when the block under
// its heading is not empty. Shows the failure or mismatch message itself.
ServerInfoOutcome CheckServerInfo(Controls& controls, const WebClient& web,
                                  const std::array<Text, 3>& sources);

}  // namespace qinglan
