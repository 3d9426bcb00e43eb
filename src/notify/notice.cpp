#include "notify/notice.h"

#include <QStringList>
#include <algorithm>
#include <cstdio>

#include "core/qt_text.h"

namespace qinglan::notify {

namespace {

// A name or a reason as a notice shows it: what the site or the account file holds never breaks a
// line or drives a terminal.
QString Plain(const QString& text) {
  return EscapeControls(text);
}

QString Reason(const AccountNotice& a) {
  return Plain(a.reason);
}

QString Word(std::string_view word) {
  return QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
}

QString Points(qint64 gained) {
  return QStringLiteral(u"%1%2 %3")
      .arg(gained >= 0 ? u"+" : u"")
      .arg(gained)
      .arg(gained == 1 || gained == -1 ? u"point" : u"points");
}

QString Line(const AccountNotice& a) {
  const QString name = Plain(a.account);
  const QString word = Word(RowOf(a.state).shown);
  if (a.state == Outcome::kDone) {
    return name + QStringLiteral(u": done, ") +
           (a.points_gained ? Points(*a.points_gained) : QStringLiteral(u"points unknown"));
  }
  QString line = name + QStringLiteral(u": ") + word;
  if (!a.reason.isEmpty()) line += QStringLiteral(u": ") + Reason(a);
  if (!a.command.isEmpty()) line += QStringLiteral(u"; answer with: ") + Plain(a.command);
  return line;
}

QString Title(const RunSummary& summary) {
  const auto count = [&](Outcome state) {
    return std::count_if(summary.accounts.begin(), summary.accounts.end(),
                         [&](const AccountNotice& a) { return a.state == state; });
  };
  QStringList parts;
  for (const Outcome state : {Outcome::kDone, Outcome::kNeedsYou, Outcome::kFailed, Outcome::kInterrupted,
                              Outcome::kSkipped, Outcome::kRunning}) {
    if (const auto n = count(state); n > 0)
      parts << QStringLiteral(u"%1 %2").arg(n).arg(Word(RowOf(state).shown));
  }
  if (parts.isEmpty()) {
    parts << (summary.problem.isEmpty()   ? QStringLiteral(u"nothing ran")
              : summary.problem_needs_you ? QStringLiteral(u"needs you")
                                          : QStringLiteral(u"failed"));
  }
  return QStringLiteral(u"Qinglan: ") + parts.join(QStringLiteral(u", "));
}

}  // namespace

QString StateName(Outcome state) {
  return Word(RowOf(state).word);
}

std::string JsonString(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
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

Notice ComposeNotice(const RunSummary& summary) {
  Notice notice;
  notice.title = Title(summary);
  QStringList lines;
  if (!summary.problem.isEmpty()) lines << Plain(summary.problem);
  for (const AccountNotice& a : summary.accounts) lines << Line(a);
  notice.text = lines.join(u'\n');

  std::string& json = notice.json;
  json =
      "{\"title\":" + JsonString(notice.title) + ",\"text\":" + JsonString(notice.text) + ",\"accounts\":[";
  for (std::size_t i = 0; i < summary.accounts.size(); ++i) {
    const AccountNotice& a = summary.accounts[i];
    if (i > 0) json += ',';
    json += "{\"account\":" + JsonString(a.account) + ",\"outcome\":" + JsonString(StateName(a.state)) +
            ",\"points_gained\":" + (a.points_gained ? std::to_string(*a.points_gained) : "null") +
            ",\"reason\":" + JsonString(a.reason) +
            ",\"command\":" + (a.command.isEmpty() ? std::string("null") : JsonString(a.command)) + "}";
  }
  json += "],\"exit_code\":" + std::to_string(summary.exit_code) + "}";
  return notice;
}

Notice TestNotice() {
  Notice notice;
  notice.title = QStringLiteral(u"Qinglan: test notice");
  notice.text = QStringLiteral(
      u"A test notice from qinglan-cli notify --test: the notices of unattended runs come this way.");
  notice.json = "{\"title\":" + JsonString(notice.title) + ",\"text\":" + JsonString(notice.text) +
                ",\"accounts\":[],\"exit_code\":0}";
  return notice;
}

bool Wanted(NotifySettings::When when, const RunSummary& summary) {
  switch (when) {
    case NotifySettings::When::kAlways:
      return true;
    case NotifySettings::When::kNever:
      return false;
    case NotifySettings::When::kProblems:
      return summary.exit_code != 0 || !summary.problem.isEmpty() ||
             std::any_of(summary.accounts.begin(), summary.accounts.end(),
                         [](const AccountNotice& a) { return RowOf(a.state).problem; });
  }
  return false;
}

}  // namespace qinglan::notify
