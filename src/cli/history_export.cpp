#include "cli/history_export.h"

#include <cstdio>
#include <optional>

namespace qinglan::cli {

namespace {

// Text inside a JSON string: quote, backslash and every control character escaped.
void JsonString(const QString& text, std::string* out) {
  const QByteArray utf8 = text.toUtf8();
  out->push_back('"');
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out->append("\\\"");
        break;
      case '\\':
        out->append("\\\\");
        break;
      case '\n':
        out->append("\\n");
        break;
      case '\r':
        out->append("\\r");
        break;
      case '\t':
        out->append("\\t");
        break;
      default:
        if (byte < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out->append(escaped);
        } else {
          out->push_back(c);
        }
    }
  }
  out->push_back('"');
}

void JsonNumber(const std::optional<qint64>& value, std::string* out) {
  out->append(value ? std::to_string(*value) : std::string("null"));
}

QString IsoTime(const QDateTime& time) {
  return time.toString(Qt::ISODateWithMs);
}

}  // namespace

void JsonRun(const RunRecord& run, const std::vector<StepRecord>& steps, std::string* out) {
  const auto key = [&](const char* name) {
    out->append(",\n        \"");
    out->append(name);
    out->append("\": ");
  };
  out->append("    {\n        \"account\": ");
  JsonString(run.account, out);
  key("front_end");
  JsonString(FrontEndName(run.front_end), out);
  key("start");
  JsonString(IsoTime(run.start), out);
  key("end");
  if (run.end.isValid()) {
    JsonString(IsoTime(run.end), out);
  } else {
    out->append("null");
  }
  key("outcome");
  JsonString(OutcomeName(run.outcome), out);
  key("reason");
  JsonString(ReasonName(run.reason), out);
  key("detail");
  JsonString(run.detail, out);
  key("points_before");
  JsonNumber(run.points_before, out);
  key("points_after");
  JsonNumber(run.points_after, out);
  key("sign_in_reply");
  JsonString(run.sign_in_reply, out);
  key("signed_in");
  out->append(run.signed_in ? "true" : "false");
  key("steps");
  out->append(steps.empty() ? "[" : "[\n");
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const StepRecord& step = steps[i];
    out->append("            {\"task\": ");
    JsonString(step.task, out);
    out->append(", \"reply\": ");
    JsonString(step.reply, out);
    out->append(", \"time\": ");
    JsonString(IsoTime(step.time), out);
    out->append(step.claimed ? ", \"claimed\": true}" : ", \"claimed\": false}");
    out->append(i + 1 < steps.size() ? ",\n" : "\n        ");
  }
  out->append("]\n    }");
}

namespace {

// A CSV field (RFC 4180): quoted, quotes doubled, when it holds a comma, a quote or a line break.
void CsvField(const QString& text, std::string* out) {
  const QByteArray utf8 = text.toUtf8();
  if (utf8.contains(',') || utf8.contains('"') || utf8.contains('\n') || utf8.contains('\r')) {
    out->push_back('"');
    for (const char c : utf8) {
      if (c == '"') out->push_back('"');
      out->push_back(c);
    }
    out->push_back('"');
  } else {
    out->append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  }
}

}  // namespace

void CsvRun(const RunRecord& run, const std::vector<StepRecord>& steps, std::string* out) {
  const auto number = [](const std::optional<qint64>& value) {
    return value ? QString::number(*value) : QString();
  };
  const QString run_fields[] = {run.account,
                                FrontEndName(run.front_end),
                                IsoTime(run.start),
                                run.end.isValid() ? IsoTime(run.end) : QString(),
                                OutcomeName(run.outcome),
                                run.detail,
                                number(run.points_before),
                                number(run.points_after),
                                run.sign_in_reply,
                                run.signed_in ? QStringLiteral("1") : QStringLiteral("0")};
  const auto row = [&](const StepRecord* step) {
    for (const QString& field : run_fields) {
      CsvField(field, out);
      out->push_back(',');
    }
    if (step != nullptr) {
      CsvField(IsoTime(step->time), out);
      out->push_back(',');
      CsvField(step->task, out);
      out->push_back(',');
      CsvField(step->reply, out);
      out->append(step->claimed ? ",1" : ",0");
    } else {
      out->append(",,,");
    }
    out->append("\r\n");
  };
  if (steps.empty()) row(nullptr);
  for (const StepRecord& step : steps) row(&step);
}

}  // namespace qinglan::cli
