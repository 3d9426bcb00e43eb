// What qinglan-cli writes: plain lines and its own documents on standard output, messages on standard
// error. Every line a person reads goes through Shown, so that text from the site or the command line
// is seen and never acted on by the terminal.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

namespace qinglan::cli {

// A text of ours for a person, in the member's language, as UTF-8.
std::string Said(const QString& text);

// One plain line on standard output, through Shown: a line break in it is shown, never taken.
void Out(const QString& line);
void Out(std::string_view utf8);
// A row of a plain table: its columns with a tab between, through Shown.
void OutRow(const QStringList& columns);
// The program's own documents (help, JSON) as they are, and a line break after.
void OutDocument(const QString& text);
// One line on standard error, through Shown.
void Err(std::string_view utf8);
inline void Err(const QString& line) {
  Err(line.toStdString());
}

}  // namespace qinglan::cli
