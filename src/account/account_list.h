// The names of the account box's list: the walk over the saved-account file's text, bounded so that
// a damaged file can neither make the list huge nor the walk slow.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/text.h"

namespace qinglan {

// Far above any file of real accounts (one short section each), far below what makes the box slow.
inline constexpr std::size_t kMaxListedNames = 10000;
inline constexpr std::size_t kMaxListedBytes = std::size_t{1} << 20;

struct AccountList {
  TextList names;
  bool cut = false;  // the walk had more names than the bounds let through
};

// The walk gives one name for each "]" of text (a character, not the trail byte of one): the text
// between the first "[" at or after the first place the previous name occurs (the start of the text
// for the first name and after an empty one) and the first "]" behind that "[", empty when either is
// missing. For a file only we wrote it gives each section once, in order. The list holds the walk's
// first names: at most max_names of them, and it stops before a name that would take them past
// max_bytes together. text is taken whole; the caller ends it at a zero byte.
//
// One pass over the text and work bounded by max_names and max_bytes, however the names repeat or
// occur inside one another.
AccountList ListAccountNames(std::string_view text, std::size_t max_names = kMaxListedNames,
                             std::size_t max_bytes = kMaxListedBytes);

}  // namespace qinglan
