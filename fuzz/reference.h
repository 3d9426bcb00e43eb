// Slow, plain versions of the operations the fuzz targets check, written straight from their
// documented steps: every search walks the text one character at a time and tries a byte-by-byte
// comparison at each character start, every list is a vector scanned from the front. They share no
// code with the program's fast versions (no memmem, no hash sets, no memo), so an agreement means
// something. Quadratic in places: only for the short inputs of a fuzz run.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/text.h"

namespace qinglan::reference {

// Text primitives.
Pos FindText(std::string_view text, std::string_view sought, Pos start = 1, bool ignore_case = false);
Pos FindTextReverse(std::string_view text, std::string_view sought, std::optional<Pos> limit = std::nullopt,
                    bool ignore_case = false);
Pos CountOccurrences(std::string_view text, std::string_view sought, bool case_sensitive = false);
Text TextBetween(std::string_view text, std::string_view before, std::string_view after, Pos start = 1,
                 bool ignore_case = false);
Text LeftText(std::string_view text, Pos n);
Text RightText(std::string_view text, Pos n);
Text MidText(std::string_view text, Pos start, Pos n);
Text ReplaceText(std::string_view text, std::string_view sought, std::string_view replacement = {},
                 Pos start = 1, std::optional<Pos> count = std::nullopt, bool ignore_case = false);
TextList SplitText(std::string_view text, std::string_view delimiter);
Text TrimSpaces(std::string_view text);
Text RemoveSpaces(std::string_view text);
Text ToLowerText(std::string_view text);
Text ToUpperText(std::string_view text);
std::int32_t TextToInt(std::string_view text);
// The percent-decoding alone (no UTF-8 step).
Text UrlDecode(std::string_view text);

// The character starts of text, stepping from position 1 (0-based offsets).
bool IsCharacterStart(std::string_view text, std::size_t offset);

// URL parts.
Text UrlHost(std::string_view address, bool keep_port = false);
std::int32_t UrlPort(std::string_view address);
Text UrlPath(std::string_view address);

// Cookies.
Text CookieName(std::string_view item);
Text MergeCookies(Text& cookies, Text& returned);
Text ReturnedCookies(std::string_view returned_headers);

// Reply decoding: the preparation, the reading as a single-quoted script string, the script
// `unescape` and the finishing, each written out from its table. The code-page conversions are the
// program's own (they are the platform's part, not the decoding's).
Text UnescapeUnicode(std::string_view text);

// Page parsers.
Text ParsePoints(std::string_view page);
Text ExtractItemId(std::string_view page);

// The account walk over the whole file text: the names in the order they are listed.
TextList AccountNames(std::string_view file_text);
// Its first names, at most max_names of them and no more than max_bytes together; cut when the walk
// had more.
TextList AccountNames(std::string_view file_text, std::size_t max_names, std::size_t max_bytes, bool& cut);

}  // namespace qinglan::reference
