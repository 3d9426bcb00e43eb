// Profile files (INI text in code page 936) and the per-user folders our private files live in.
//
// A line "[name]" starts a section: the name runs from "[" to the last "]" of the line found stepping
// by characters (so "[x]y]" names x]y, and a two-byte character whose trail byte is "]" is no "]"),
// blanks around it dropped; a "[" line without "]" names a section up to its end. A line "key=value" holds a
// key: the key is what stands before the first "=", blanks around it dropped. Section and key names match
// without regard to ASCII case, and blanks around a requested name are dropped too. Blanks are space,
// tab, vertical tab, form feed and carriage return. Lines end in CR LF; bare LF lines are read too.
// Lines before the first section and lines without "=" are kept but never match.
#pragma once

#include <QString>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace qinglan {

// The value of key in section: blanks around it dropped, then one pair of matching quotes (" or ')
// around the whole of it dropped. The first matching section that holds the key wins, and within it
// the first matching key. A missing file, section or key gives fallback. Like a buffer of size bytes
// that includes its terminator, at most size - 1 bytes come back (nothing when size is 0).
Text ReadProfileString(const QString& path, std::string_view section, std::string_view key,
                       std::string_view fallback = {}, std::size_t size = 10240);

// The value of key in each of sections, as ReadProfileString gives it for each in turn, from one
// read of the file and one pass over it.
std::vector<Text> ReadProfileStrings(const QString& path, const TextList& sections, std::string_view key,
                                     std::string_view fallback = {}, std::size_t size = 10240);

// The names of the file's sections in file order, as the readers above find them: each name once
// (its first spelling; a later section of the same name in another ASCII case is the same section),
// an empty name left out. Nothing when the file is missing or cannot be read.
TextList ReadProfileSectionNames(const QString& path);

// Sets key in section to value. An existing value is replaced in place (the bytes of its line up to
// the "=" and its line end stay); a missing key is added after the last non-blank line of the first
// matching section; a missing section is appended at the end with the key; a missing file is
// created, owner-only. Every other byte of the file stays as it was. The file is replaced atomically,
// so a failed or interrupted write leaves the old file whole. False, with nothing written, when path
// is a symbolic link (it is never written through), when the file exists but cannot be read, when
// the key is empty, when a name or the value holds a line break or a zero byte (it would reshape the
// file), or when the write fails.
bool WriteProfileString(const QString& path, std::string_view section, std::string_view key,
                        std::string_view value);

// Removes every section named section (matched as ReadProfileString matches it): its header line and
// every line up to the next section's header. Every other byte of the file stays as it was, and the
// file is replaced atomically. The number of sections removed (0, with nothing written, when none
// matches or there is no file); nothing when path is a symbolic link, the file cannot be read, the
// name is empty or holds a line break or a zero byte, or the write fails.
std::optional<int> RemoveProfileSection(const QString& path, std::string_view section);

// Creates folder and any missing parent, each new one owner-only (0700); parents that already exist
// keep their mode. An existing folder must be ours: one found open to others is made owner-only. A
// symbolic link in the folder's place is used as it is when it leads to a folder of ours that no one
// else may write. True when the folder exists afterwards and is fit for private files.
bool EnsurePrivateFolder(const QString& folder);

}  // namespace qinglan
