// The documents the programs write for other programs to read: JSON and CSV, as UTF-8, appended
// to a string a piece at a time so that a long one is written out as it is made.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qinglan {

// utf8 as a JSON string, quotes included: quote, backslash and every control character escaped
// (\n, \r, \t, else \u00XX), every other byte as it is.
std::string JsonString(std::string_view utf8);

// A JSON document written in order. kLines puts each member of a container on a line of its own,
// indented four spaces a level (an empty one is "[]" or "{}"), and ": " after a key; kInline puts
// them on one line with ", " between and ": " after a key; kCompact with "," and ":", no space.
class JsonWriter {
 public:
  enum class Layout { kLines, kInline, kCompact };

  // Appends to *out, which may be written out and emptied between any two calls.
  explicit JsonWriter(std::string* out) : out_(out) {}

  void BeginArray(Layout layout = Layout::kLines) { Open('[', layout); }
  void BeginObject(Layout layout = Layout::kLines) { Open('{', layout); }
  // Ends the innermost array or object.
  void End();
  void Key(std::string_view name);
  void String(std::string_view utf8);
  void Number(long long value);
  // The number, or null when there is none.
  void Number(const std::optional<long long>& value);
  void Bool(bool value);
  void Null();

 private:
  struct Level {
    char close;
    Layout layout;
    bool empty = true;
  };
  void Open(char open, Layout layout);
  // The separator and indent before a value (or a key), unless it follows its key.
  void BeforeMember();

  std::string* out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

// A CSV table as RFC 4180 writes it: rows ended by CR LF, a field quoted (its quotes doubled) when
// it holds a comma or a quote. Every control character but the tab is written as \xHH first
// (EscapeControls), so that no field breaks a line or drives the terminal it is shown on.
class CsvWriter {
 public:
  explicit CsvWriter(std::string* out) : out_(out) {}

  void Field(std::string_view utf8);
  void EndRow();

 private:
  std::string* out_;
  bool row_empty_ = true;
};

}  // namespace qinglan
