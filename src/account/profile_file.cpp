#include "account/profile_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <string>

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
  std::size_t i = 0;
  while (i < data.size()) {
    const std::size_t nl = data.find('\n', i);
    const std::size_t end = nl == npos ? data.size() : nl + 1;
    std::size_t content_end = nl == npos ? data.size() : nl;
    if (content_end > i && data[content_end - 1] == '\r') --content_end;
    const std::string_view line = data.substr(i, content_end - i);
    const std::string_view body = TrimBlanks(line);

    if (!body.empty() && body.front() == '[') {
      const std::string_view rest = body.substr(1);
      const Pos close = FindText(rest, "]");
      const std::string_view name =
          TrimBlanks(close == -1 ? rest : rest.substr(0, static_cast<std::size_t>(close - 1)));
      in_match = SameName(name, section);
      in_first_match = in_match && !place.section_found;
      if (in_first_match) {
        place.section_found = true;
        place.insert_at = end;
      }
    } else if (in_match) {
      const std::size_t eq = line.find('=');
      if (eq != npos && SameName(TrimBlanks(line.substr(0, eq)), key)) {
        place.key_found = true;
        place.value_begin = i + eq + 1;
        place.value_end = content_end;
        return place;
      }
      if (in_first_match && !body.empty()) place.insert_at = end;
    }
    i = end;
  }
  return place;
}

}  // namespace

Text ReadProfileString(const QString& path, std::string_view section, std::string_view key,
                       std::string_view fallback, std::size_t size) {
  if (size == 0) return {};
  Text value(fallback);
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    const std::string_view data(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const Place place = Locate(data, TrimBlanks(section), TrimBlanks(key));
    if (place.key_found) {
      std::string_view v = TrimBlanks(data.substr(place.value_begin, place.value_end - place.value_begin));
      if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\'')) {
        v = v.substr(1, v.size() - 2);
      }
      value.assign(v);
    }
  }
  if (value.size() > size - 1) value.resize(size - 1);
  return value;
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

  // Written beside the old file and renamed over it: a failure at any point leaves the old one whole.
  // Unbuffered, so a short write (full disk, size limit) shows in what write() returns; a buffered
  // one is flushed by commit(), which then renames the cut copy over the old file.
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
