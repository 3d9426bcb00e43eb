#include "text/documents.h"

#include <cstdio>

#include "text/text.h"

namespace qinglan {

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

void JsonWriter::Open(char open, Layout layout) {
  BeforeMember();
  out_->push_back(open);
  levels_.push_back(Level{open == '[' ? ']' : '}', layout});
}

void JsonWriter::End() {
  const Level level = levels_.back();
  levels_.pop_back();
  if (level.layout == Layout::kLines && !level.empty) {
    out_->push_back('\n');
    out_->append(4 * levels_.size(), ' ');
  }
  out_->push_back(level.close);
}

void JsonWriter::BeforeMember() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (level.layout == Layout::kLines) {
    out_->append(level.empty ? "\n" : ",\n");
    out_->append(4 * levels_.size(), ' ');
  } else if (!level.empty) {
    out_->append(level.layout == Layout::kInline ? ", " : ",");
  }
  level.empty = false;
}

void JsonWriter::Key(std::string_view name) {
  BeforeMember();
  out_->append(JsonString(name));
  out_->append(levels_.back().layout == Layout::kCompact ? ":" : ": ");
  after_key_ = true;
}

void JsonWriter::String(std::string_view utf8) {
  BeforeMember();
  out_->append(JsonString(utf8));
}

void JsonWriter::Number(long long value) {
  BeforeMember();
  out_->append(std::to_string(value));
}

void JsonWriter::Number(const std::optional<long long>& value) {
  if (value) {
    Number(*value);
  } else {
    Null();
  }
}

void JsonWriter::Bool(bool value) {
  BeforeMember();
  out_->append(value ? "true" : "false");
}

void JsonWriter::Null() {
  BeforeMember();
  out_->append("null");
}

void CsvWriter::Field(std::string_view utf8) {
  if (!row_empty_) out_->push_back(',');
  row_empty_ = false;
  const std::string field = EscapeControls(utf8, /*keep_tabs=*/true);
  if (field.find_first_of(",\"") == std::string::npos) {
    out_->append(field);
    return;
  }
  out_->push_back('"');
  for (const char c : field) {
    if (c == '"') out_->push_back('"');
    out_->push_back(c);
  }
  out_->push_back('"');
}

void CsvWriter::EndRow() {
  out_->append("\r\n");
  row_empty_ = true;
}

}  // namespace qinglan
