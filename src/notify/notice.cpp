#include "notify/notice.h"

#include <QStringList>
#include <algorithm>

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

// The notice as JSON: {"title", "text", "accounts": [...], "exit_code"}, keys in that order.
std::string NoticeJson(const Notice& notice, const std::vector<AccountNotice>& accounts, int exit_code) {
  std::string out;
  JsonWriter json(&out);
  json.BeginObject(JsonWriter::Layout::kCompact);
  json.Key("title");
  json.String(notice.title.toStdString());
  json.Key("text");
  json.String(notice.text.toStdString());
  json.Key("accounts");
  json.BeginArray(JsonWriter::Layout::kCompact);
  for (const AccountNotice& a : accounts) {
    json.BeginObject(JsonWriter::Layout::kCompact);
    json.Key("account");
    json.String(a.account.toStdString());
    json.Key("outcome");
    json.String(StateName(a.state).toStdString());
    json.Key("points_gained");
    json.Number(a.points_gained);
    json.Key("reason");
    json.String(a.reason.toStdString());
    json.Key("command");
    if (a.command.isEmpty()) {
      json.Null();
    } else {
      json.String(a.command.toStdString());
    }
    json.End();
  }
  json.End();
  json.Key("exit_code");
  json.Number(exit_code);
  json.End();
  return out;
}

}  // namespace

QString StateName(Outcome state) {
  return Word(RowOf(state).word);
}

Notice ComposeNotice(const RunSummary& summary) {
  Notice notice;
  notice.title = Title(summary);
  QStringList lines;
  if (!summary.problem.isEmpty()) lines << Plain(summary.problem);
  for (const AccountNotice& a : summary.accounts) lines << Line(a);
  notice.text = lines.join(u'\n');

  notice.json = NoticeJson(notice, summary.accounts, summary.exit_code);
  return notice;
}

Notice PlainNotice(const QString& title, const QString& text) {
  Notice notice;
  notice.title = title;
  notice.text = text;
  notice.json = NoticeJson(notice, {}, 0);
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
