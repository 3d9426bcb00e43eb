#include "cli/output.h"

#include <cstdio>

#include "cli/daily_run.h"

namespace qinglan::cli {

std::string Said(const QString& text) {
  return text.toStdString();
}

void Out(const QString& line) {
  OutDocument(Shown(line));
}

void Out(std::string_view utf8) {
  const std::string line = Shown(utf8) + '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
}

void OutRow(const QStringList& columns) {
  Out(columns.join(u'\t'));
}

void OutDocument(const QString& text) {
  std::fputs(text.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
}

void Err(std::string_view utf8) {
  const std::string line = Shown(utf8) + '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace qinglan::cli
