// The settings reader over any file: the whole Settings against the reader's rules done plainly
// over what Qt reads of the INI file, and the rules' promises: every field is its default or the
// non-empty value of its top-level key (a host maybe without its trailing "/"), and the member ids
// are two numbers.
#include "core/settings.h"

#include <string>

#include "fuzz_input.h"
#include "reference_readers.h"
#include "scratch_dir.h"
#include "text/codepage.h"

namespace {

using qinglan::Settings;
using qinglan::Text;

std::string ShowSettings(const Settings& s) {
  using qinglan::fuzz::Show;
  std::string out;
  for (const auto& k : qinglan::reference::SettingKeys()) {
    Settings copy = s;
    out += qinglan::Utf16ToUtf8(k.key) + " " + Show(k.field(copy)) + "\n";
  }
  return out + "VisitedMemberIds " + Show(s.visited_member_ids[0]) + " " + Show(s.visited_member_ids[1]);
}

bool Same(const Settings& a, const Settings& b) {
  Settings x = a;
  Settings y = b;
  for (const auto& k : qinglan::reference::SettingKeys()) {
    if (k.field(x) != k.field(y)) return false;
  }
  return x.visited_member_ids == y.visited_member_ids;
}

Settings Read(const std::string& path, std::string_view bytes) {
  qinglan::fuzz::WriteFile(path, bytes);
  return qinglan::ReadSettingsFile(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qinglan;
  using namespace qinglan::fuzz;
  const std::string path = ScratchDir() + "/settings.ini";
  const std::string file(reinterpret_cast<const char*>(data), size);
  const std::string args = "file " + Show(file);

  const Settings got = Read(path, file);
  const Settings expected = reference::ReadSettings(path);
  FUZZ_CHECK(Same(got, expected),
             args + "\nread\n" + ShowSettings(got) + "\nexpected\n" + ShowSettings(expected));

  // Each field is its default or the text of a value written under its key at the top.
  const Settings defaults = DefaultSettings();
  const std::vector<reference::SettingLine> top = reference::TopLevelSettings(path);
  for (const auto& k : reference::SettingKeys()) {
    Settings g = got;
    Settings d = defaults;
    const Text& value = k.field(g);
    bool written = false;
    for (const auto& line : top) {
      const Text text = Utf16ToAnsi(line.value);
      written = written || (line.key == k.key && (text == value || text == value + "/"));
    }
    FUZZ_CHECK(value == k.field(d) || written, args + "\nread\n" + ShowSettings(got));
    // Only a field whose default is empty (the server-info sources) can be empty.
    FUZZ_CHECK(!value.empty() || k.field(d).empty(), args + "\nread\n" + ShowSettings(got));
  }
  if (got.visited_member_ids != defaults.visited_member_ids) {
    bool written = false;
    for (const auto& line : top) {
      written = written || (line.key == u"VisitedMemberIds" && line.value.find(u',') != std::u16string::npos);
    }
    FUZZ_CHECK(written, args + "\nread\n" + ShowSettings(got));
    for (const Text& id : got.visited_member_ids) {
      FUZZ_CHECK(!id.empty() && id.find_first_not_of("0123456789") == Text::npos, args + "\nid " + Show(id));
    }
  }
  return 0;
}
