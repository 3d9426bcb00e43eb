// Folding a reply's cookies into a cookie text: items name=value joined by "; ".
#pragma once

#include <string_view>

#include "text/text.h"

namespace qinglan {

// Merges returned into cookies: the reply's items first, in the reply's order, then the earlier
// items whose names the reply did not set; "=deleted" items dropped; exact repeats dropped. Both
// texts lose all their spaces first; cookies receives the merged text, which is also the result.
Text MergeCookies(Text& cookies, Text& returned);

// The text before the first "=", trimmed; an item without "=" is all name.
Text CookieName(std::string_view item);

bool HasCookieNamed(const TextList& items, std::string_view name);

// The items of text split at delimiter, first occurrences only, joined by delimiter again.
Text RemoveDuplicateItems(std::string_view text, std::string_view delimiter);

// 1-based index of the first item equal to text, or -1.
Pos IndexOfItem(const TextList& items, std::string_view text);

}  // namespace qinglan
