// Decoding and showing the site's JSON-like replies.
#pragma once

#include <string_view>

#include "text/text.h"

namespace qinglan {

// Decodes a reply's \u escapes and other string escapes to code-page-936 text. A reply that does
// not read as one single-quoted script string (a bare CR or LF, a trailing lone backslash) gives
// the empty text.
Text UnescapeUnicode(std::string_view text);

// What a reply shows: its msg field, and its result field, or the template field when result is empty.
struct ShownReply {
  Text message;
  Text result;
};
ShownReply ReadShownReply(std::string_view reply);

}  // namespace qinglan
