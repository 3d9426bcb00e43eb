#include "account/profile_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qinglan {
namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view TrimBlanks(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  // Blanks are below 0x40, so none of them can be the trail byte of a two-byte character.
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Equal but for the case of one-byte ASCII letters; two-byte characters must match exactly, so a
// trail byte in the letter range never folds.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    if (static_cast<unsigned char>(a[i]) >= 0x80 && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      i += 2;
    } else {
      if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
      ++i;
    }
  }
  return true;
}

bool HasLineBreakOrZero(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != npos;
}

// Where the last "]" of a section line's rest stands, stepping by characters so that the trail byte
// of a two-byte character is never taken for one; the rest's size when there is none. A name may
// hold "]" itself ("[x]y]" is the section x]y), and taking the first would make it another
// section's name.
std::size_t LastClose(std::string_view rest) {
  std::size_t last = rest.size();
  for (std::size_t i = 0; i < rest.size();) {
    if (static_cast<unsigned char>(rest[i]) >= 0x80 && i + 1 < rest.size()) {
      i += 2;
    } else {
      if (rest[i] == ']') last = i;
      ++i;
    }
  }
  return last;
}

// One line of a profile text: where it ends, its bytes without the line end, and the section it
// names when it is a section line.
struct Line {
  std::size_t end = 0;          // just after its line end
  std::size_t content_end = 0;  // before its line end
  std::string_view text;        // without the line end
  std::string_view body;        // without blanks around it
  bool names_section = false;
  std::string_view section;  // the name, blanks around it dropped
};

// The line that starts at offset i of data (i < data.size()).
Line LineAt(std::string_view data, std::size_t i) {
  Line line;
  const std::size_t nl = data.find('\n', i);
  line.end = nl == npos ? data.size() : nl + 1;
  line.content_end = nl == npos ? data.size() : nl;
  if (line.content_end > i && data[line.content_end - 1] == '\r') --line.content_end;
  line.text = data.substr(i, line.content_end - i);
  line.body = TrimBlanks(line.text);
  if (!line.body.empty() && line.body.front() == '[') {
    const std::string_view rest = line.body.substr(1);
    line.names_section = true;
    line.section = TrimBlanks(rest.substr(0, LastClose(rest)));
  }
  return line;
}

// Where the value of a key line starts (just after its "="), or npos when the line holds no key
// named key.
std::size_t ValueOf(const Line& line, std::string_view key) {
  const std::size_t eq = line.text.find('=');
  return eq != npos && SameName(TrimBlanks(line.text.substr(0, eq)), key) ? eq + 1 : npos;
}

// A value as it is read: blanks around it dropped, then one pair of matching quotes around the
// whole of it.
std::string_view ValueText(std::string_view v) {
  v = TrimBlanks(v);
  if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\'')) {
    v = v.substr(1, v.size() - 2);
  }
  return v;
}

// What a buffer of size bytes, its terminator included, takes of text.
Text Fitted(std::string_view text, std::size_t size) {
  return size == 0 ? Text() : Text(text.substr(0, size - 1));
}

// Where a key stands in a profile text, found in one pass.
struct Place {
  bool key_found = false;
  std::size_t value_begin = 0;  // just after the "="
  std::size_t value_end = 0;    // before the line end
  bool section_found = false;
  std::size_t insert_at = 0;  // just after the last non-blank line of the first matching section
};

Place Locate(std::string_view data, std::string_view section, std::string_view key) {
  Place place;
  bool in_match = false;
  bool in_first_match = false;
  for (std::size_t i = 0; i < data.size();) {
    const Line line = LineAt(data, i);
    if (line.names_section) {
      in_match = SameName(line.section, section);
      in_first_match = in_match && !place.section_found;
      if (in_first_match) {
        place.section_found = true;
        place.insert_at = line.end;
      }
    } else if (in_match) {
      if (const std::size_t value = ValueOf(line, key); value != npos) {
        place.key_found = true;
        place.value_begin = i + value;
        place.value_end = line.content_end;
        return place;
      }
      if (in_first_match && !line.body.empty()) place.insert_at = line.end;
    }
    i = line.end;
  }
  return place;
}

// A name as SameName compares it: one-byte ASCII letters in small case, two-byte characters as they
// are. Two names are the same exactly when these are equal.
std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (std::size_t i = 0; i < folded.size(); ++i) {
    if (static_cast<unsigned char>(folded[i]) >= 0x80 && i + 1 < folded.size()) {
      ++i;
    } else {
      folded[i] = FoldAscii(folded[i]);
    }
  }
  return folded;
}

QByteArray ReadWhole(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes out as the whole of path: beside the old file, then renamed over it, so a failure at any
// point leaves the old one whole. A new file is owner-only. Unbuffered, so a short write (full disk,
// size limit) shows in what write() returns; a buffered one is flushed by commit(), which then
// renames the cut copy over the old file.
bool ReplaceFile(const QString& path, const std::string& out, bool existed) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
  if (!existed) file.setPermissions(kOwnerFile);
  const auto length = static_cast<qint64>(out.size());
  if (file.write(out.data(), length) != length) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace

Text ReadProfileString(const QString& path, std::string_view section, std::string_view key,
                       std::string_view fallback, std::size_t size) {
  if (size == 0) return {};
  const QByteArray bytes = ReadWhole(path);
  const std::string_view data(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  const Place place = Locate(data, TrimBlanks(section), TrimBlanks(key));
  if (!place.key_found) return Fitted(fallback, size);
  return Fitted(ValueText(data.substr(place.value_begin, place.value_end - place.value_begin)), size);
}

std::vector<Text> ReadProfileStrings(const QString& path, const TextList& sections, std::string_view key,
                                     std::string_view fallback, std::size_t size) {
  std::vector<Text> values(sections.size(), Fitted(fallback, size));
  if (size == 0 || sections.empty()) return values;
  // Each asked name once, folded, with the places of values it fills; a section line is then one
  // look-up, and the first value of each name is the one that counts.
  std::unordered_map<std::string, std::vector<std::size_t>> wanted;
  for (std::size_t s = 0; s < sections.size(); ++s) wanted[FoldedName(TrimBlanks(sections[s]))].push_back(s);
  const QByteArray bytes = ReadWhole(path);
  const std::string_view data(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  const std::string_view wanted_key = TrimBlanks(key);
  std::size_t left = wanted.size();
  auto current = wanted.end();  // the asked name whose section the walk is in, if any
  for (std::size_t i = 0; i < data.size() && left > 0;) {
    const Line line = LineAt(data, i);
    if (line.names_section) {
      current = wanted.find(FoldedName(line.section));
    } else if (current != wanted.end()) {
      if (const std::size_t value = ValueOf(line, wanted_key); value != npos) {
        const Text read = Fitted(ValueText(line.text.substr(value)), size);
        for (const std::size_t s : current->second) values[s] = read;
        wanted.erase(current);  // found: later sections of the same name do not count
        current = wanted.end();
        --left;
      }
    }
    i = line.end;
  }
  return values;
}

TextList ReadProfileSectionNames(const QString& path) {
  const QByteArray bytes = ReadWhole(path);
  const std::string_view data(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  TextList names;
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < data.size();) {
    const Line line = LineAt(data, i);
    if (line.names_section && !line.section.empty() && seen.insert(FoldedName(line.section)).second) {
      names.emplace_back(line.section);
    }
    i = line.end;
  }
  return names;
}

bool WriteProfileString(const QString& path, std::string_view section, std::string_view key,
                        std::string_view value) {
  if (TrimBlanks(key).empty() || HasLineBreakOrZero(section) || HasLineBreakOrZero(key) ||
      HasLineBreakOrZero(value)) {
    return false;
  }
  // The new file would be written where the link points, outside our folder perhaps.
  if (QFileInfo(path).isSymLink()) return false;

  QByteArray old;
  const bool existed = QFileInfo::exists(path);
  if (existed) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return false;
    old = in.readAll();
    if (in.error() != QFileDevice::NoError) return false;
  }
  const std::string_view data(old.constData(), static_cast<std::size_t>(old.size()));
  const Place place = Locate(data, TrimBlanks(section), TrimBlanks(key));

  std::string out;
  out.reserve(data.size() + section.size() + key.size() + value.size() + 8);
  if (place.key_found) {
    out.append(data.substr(0, place.value_begin));
    out.append(value);
    out.append(data.substr(place.value_end));
  } else if (place.section_found) {
    out.append(data.substr(0, place.insert_at));
    if (place.insert_at > 0 && data[place.insert_at - 1] != '\n') out.append("\r\n");
    out.append(key).append("=").append(value).append("\r\n");
    out.append(data.substr(place.insert_at));
  } else {
    out.append(data);
    if (!data.empty() && data.back() != '\n') out.append("\r\n");
    out.append("[").append(section).append("]\r\n");
    out.append(key).append("=").append(value).append("\r\n");
  }

  return ReplaceFile(path, out, existed);
}

std::optional<int> RemoveProfileSection(const QString& path, std::string_view section) {
  const std::string_view name = TrimBlanks(section);
  if (name.empty() || HasLineBreakOrZero(section)) return std::nullopt;
  if (QFileInfo(path).isSymLink()) return std::nullopt;
  if (!QFileInfo::exists(path)) return 0;
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray old = in.readAll();
  if (in.error() != QFileDevice::NoError) return std::nullopt;
  const std::string_view data(old.constData(), static_cast<std::size_t>(old.size()));

  // Every line from a matching section's header up to the next section's header goes; every other
  // byte stays as it was.
  std::string out;
  out.reserve(data.size());
  int removed = 0;
  bool in_match = false;
  for (std::size_t i = 0; i < data.size();) {
    const Line line = LineAt(data, i);
    if (line.names_section) {
      in_match = SameName(line.section, name);
      if (in_match) ++removed;
    }
    if (!in_match) out.append(data.substr(i, line.end - i));
    i = line.end;
  }
  if (removed == 0) return 0;
  if (!ReplaceFile(path, out, /*existed=*/true)) return std::nullopt;
  return removed;
}

bool EnsurePrivateFolder(const QString& folder) {
  const QString target = QDir::cleanPath(QDir(folder).absolutePath());
  const QByteArray name = QFile::encodeName(target);
  struct stat st {};
  if (::lstat(name.constData(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      // A link is the user's own arrangement (dotfiles, another disk) and is left as it is, unless
      // what it leads to is no folder of ours, or a folder in which others could swap our files.
      return ::stat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
             (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    // Found open to others (made by hand, or by an older version): ours alone from now on.
    return (st.st_mode & (S_IRWXG | S_IRWXO)) == 0 || ::chmod(name.constData(), st.st_mode & S_IRWXU) == 0;
  }
  // Create from the outermost missing folder inwards, each one owner-only.
  QString path;
  for (const QString& part : target.split(u'/', Qt::SkipEmptyParts)) {
    path += u'/' + part;
    if (QFileInfo(path).isDir()) continue;
    if (QDir().mkdir(path, kOwnerFolder)) {
      QFile::setPermissions(path, kOwnerFolder);
    } else if (!QFileInfo(path).isDir()) {
      return false;
    }
  }
  return true;
}

}  // namespace qinglan
