// Host, port and object name of an address. An address without a scheme is read as plain HTTP.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/text.h"

namespace qinglan {

// The lower-cased host; with keep_port, the ":port" written after it too.
Text UrlHost(std::string_view address, bool keep_port = false);

// The written port, else 443 for an address beginning with "https" (any case), else 80.
std::int32_t UrlPort(std::string_view address);

// Whether the address begins with "http://" or "https://", in any letter case.
bool HasWebScheme(std::string_view address);

// From the first "/" after the host to the end, query included, letter case kept; "/" when none.
Text UrlPath(std::string_view address);

}  // namespace qinglan
