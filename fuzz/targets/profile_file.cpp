// The profile-file reader and writer over any file content: read, write, read again. A written
// value reads back (blanks around it and one pair of quotes dropped, as the reader does), the
// value read and written back reads the same, a refused write leaves the file's bytes alone, no
// other section's keys change (a name holding "]" included), and the section written is listed. Reading many
// sections at once gives what reading each one does. Also the password protection on the values: any stored
// value opens or gives a value without failing, and a protected password opens to itself.
#include "account/profile_file.h"

#include <QString>
#include <string>
#include <vector>

#include "account/protect.h"
#include "fuzz_input.h"
#include "scratch_dir.h"

namespace {

using qinglan::Text;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names match without regard to the case of one-byte ASCII letters, blanks around them dropped;
// two-byte characters match exactly.
bool SameName(std::string_view a, std::string_view b) {
  a = TrimBlanks(a);
  b = TrimBlanks(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (static_cast<unsigned char>(a[i]) >= 0x80 && i + 1 < a.size()) {
      if (a.substr(i, 2) != b.substr(i, 2)) return false;
      ++i;
    } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
      return false;
    }
  }
  return true;
}

bool HasLineBreakOrZero(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos;
}

// What the reader gives back for a value written as v.
Text AsRead(std::string_view v) {
  v = TrimBlanks(v);
  if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\''))
    v = v.substr(1, v.size() - 2);
  return Text(v.substr(0, 10239));
}

// Where the last "]" of text stands, stepping by characters; npos when there is none.
std::size_t LastCloseByCharacters(std::string_view text) {
  std::size_t last = text.npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size()) {
      ++i;
    } else if (text[i] == ']') {
      last = i;
    }
  }
  return last;
}

// Names that a written file can hold at all: the section's header must close right after the name
// (a "]" inside it is the name's own, since a header runs to its last "]"; but no last byte that
// would take the closing "]" as its trail byte), and the key's line must read as that key (no "="
// inside it, no "[" in front that would make it a header).
bool CanRoundTrip(std::string_view section, std::string_view key) {
  const Text header = Text(section) + "]";
  if (LastCloseByCharacters(header) != section.size()) return false;
  const std::string_view k = TrimBlanks(key);
  return !k.empty() && k.find('=') == k.npos && k.front() != '[';
}

// Section and key names that stand in the file's lines, a few of each, to look up before and after.
void NamesInFile(std::string_view file, std::vector<Text>& sections, std::vector<Text>& keys) {
  std::size_t i = 0;
  while (i < file.size() && (sections.size() < 6 || keys.size() < 6)) {
    const std::size_t nl = std::min(file.find('\n', i), file.size());
    const std::string_view line = TrimBlanks(file.substr(i, nl - i));
    if (!line.empty() && line.front() == '[' && sections.size() < 6) {
      // The name up to the first "]" and the name up to the last: only the second is a section.
      sections.emplace_back(line.substr(1, line.find(']') - 1));
      if (const std::size_t last = LastCloseByCharacters(line); last != line.npos && sections.size() < 6)
        sections.emplace_back(line.substr(1, last - 1));
    } else if (line.find('=') != line.npos && keys.size() < 6) {
      keys.emplace_back(line.substr(0, line.find('=')));
    }
    i = nl + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qinglan;
  using namespace qinglan::fuzz;
  const std::string path_bytes = ScratchDir() + "/profile.ini";
  const QString path = QString::fromStdString(path_bytes);
  FuzzInput in(data, size);
  const Text section = in.NextText();
  const Text key = in.NextText();
  const Text value = in.NextText();
  std::vector<Text> sections = {section, in.NextText()};
  std::vector<Text> keys = {key, in.NextText()};
  const std::string file = in.Rest();
  NamesInFile(file, sections, keys);
  WriteFile(path_bytes, file);
  const std::string args =
      "section " + Show(section) + "\nkey " + Show(key) + "\nvalue " + Show(value) + "\nfile " + Show(file);

  std::vector<Text> before;
  for (const Text& s : sections) {
    for (const Text& k : keys) before.push_back(ReadProfileString(path, s, k));
  }
  // The one-pass reader of many sections agrees with reading them one at a time.
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const std::vector<Text> many = ReadProfileStrings(path, sections, keys[k]);
    for (std::size_t s = 0; s < sections.size(); ++s) {
      FUZZ_CHECK(many[s] == before[s * keys.size() + k],
                 args + "\nall at once, section " + Show(sections[s]) + " key " + Show(keys[k]) + ": " +
                     Show(many[s]) + ", one at a time " + Show(before[s * keys.size() + k]));
    }
  }
  const bool round_trips = CanRoundTrip(section, key);

  // Read, write back what was read, read again.
  const Text first = ReadProfileString(path, section, key);
  if (WriteProfileString(path, section, key, first)) {
    if (round_trips) {
      const Text again = ReadProfileString(path, section, key);
      FUZZ_CHECK(again == AsRead(first),
                 args + "\nfirst read " + Show(first) + "\nafter writing it back " + Show(again));
    }
  } else {
    FUZZ_CHECK(ReadFile(path_bytes) == file, args + "\nrefused write changed the file");
  }

  // Write the new value.
  const std::string current = ReadFile(path_bytes);
  const bool allowed = !TrimBlanks(key).empty() && !HasLineBreakOrZero(section) && !HasLineBreakOrZero(key) &&
                       !HasLineBreakOrZero(value);
  const bool written = WriteProfileString(path, section, key, value);
  FUZZ_CHECK(written == allowed, args + "\nwritten " + std::to_string(written));
  if (!written) {
    FUZZ_CHECK(ReadFile(path_bytes) == current, args + "\nrefused write changed the file");
  }
  if (written && round_trips) {
    // The section written is among the file's sections, under its own name.
    bool listed = TrimBlanks(section).empty();
    for (const Text& name : ReadProfileSectionNames(path)) listed = listed || SameName(name, section);
    FUZZ_CHECK(listed, args + "\nthe written section is not among the file's section names");
    const Text read = ReadProfileString(path, section, key);
    FUZZ_CHECK(read == AsRead(value),
               args + "\nread back " + Show(read) + ", expected " + Show(AsRead(value)));
    std::size_t i = 0;
    for (const Text& s : sections) {
      for (const Text& k : keys) {
        const bool same = SameName(s, section) && SameName(k, key);
        const Text now = ReadProfileString(path, s, k);
        FUZZ_CHECK(same || now == before[i], args + "\nother section " + Show(s) + " key " + Show(k) +
                                                 " was " + Show(before[i]) + ", now " + Show(now));
        ++i;
      }
    }
  }

  // Stored values: whatever the file holds opens without failing; a protected password opens to itself.
  (void)UnprotectPassword(value, PasswordKeys());
  if (const std::optional<Text> sealed = ProtectPassword(value, PasswordKeys())) {
    FUZZ_CHECK(UnprotectPassword(*sealed, PasswordKeys()) == value, args + "\nsealed " + Show(*sealed));
    FUZZ_CHECK(sealed->find_first_of("[]\r\n") == Text::npos, args + "\nsealed " + Show(*sealed));
  } else {
    FUZZ_CHECK(false, args + "\nno protected form");
  }
  return 0;
}
