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

// The run service's reason without the advice at its end (": run `qinglan-cli login NAME`"): the
// notice gives the command on its own.
QString ReasonOf(const AccountNotice& a) {
  if (a.command.isEmpty()) return a.reason;
  const QString advice = QStringLiteral(u": run `") + a.command + u'`';
  return a.reason.endsWith(advice) ? a.reason.chopped(advice.size()) : a.reason;
}

QString Reason(const AccountNotice& a) {
  return Plain(ReasonOf(a));
}

QString Points(qint64 gained) {
  return QStringLiteral(u"%1%2 %3")
      .arg(gained >= 0 ? u"+" : u"")
      .arg(gained)
      .arg(gained == 1 || gained == -1 ? u"point" : u"points");
}

QString Line(const AccountNotice& a) {
  const QString name = Plain(a.account);
  switch (a.state) {
    case AccountState::kDone:
      return name + QStringLiteral(u": done, ") +
             (a.points_gained ? Points(*a.points_gained) : QStringLiteral(u"points unknown"));
    case AccountState::kNeedsYou:
      return name + QStringLiteral(u": needs you: ") + Reason(a) +
             (a.command.isEmpty() ? QString() : QStringLiteral(u"; answer with: ") + Plain(a.command));
    case AccountState::kFailed:
      return name + QStringLiteral(u": failed: ") + Reason(a);
    case AccountState::kSkipped:
      return name + QStringLiteral(u": skipped: ") + Reason(a);
  }
  return name;
}

QString Title(const RunSummary& summary) {
  const auto count = [&](AccountState state) {
    return std::count_if(summary.accounts.begin(), summary.accounts.end(),
                         [&](const AccountNotice& a) { return a.state == state; });
  };
  QStringList parts;
  const struct {
    AccountState state;
    const char16_t* words;
  } kinds[] = {{AccountState::kDone, u"done"},
               {AccountState::kNeedsYou, u"needs you"},
               {AccountState::kFailed, u"failed"},
               {AccountState::kSkipped, u"skipped"}};
  for (const auto& kind : kinds) {
    if (const auto n = count(kind.state); n > 0) parts << QStringLiteral(u"%1 %2").arg(n).arg(kind.words);
  }
  if (parts.isEmpty()) {
    parts << (summary.problem.isEmpty()   ? QStringLiteral(u"nothing ran")
              : summary.problem_needs_you ? QStringLiteral(u"needs you")
                                          : QStringLiteral(u"failed"));
  }
  return QStringLiteral(u"Qinglan: ") + parts.join(QStringLiteral(u", "));
}

}  // namespace

QString StateName(AccountState state) {
  switch (state) {
    case AccountState::kDone:
      return QStringLiteral(u"done");
    case AccountState::kNeedsYou:
      return QStringLiteral(u"needs_you");
    case AccountState::kFailed:
      return QStringLiteral(u"failed");
    case AccountState::kSkipped:
      return QStringLiteral(u"skipped");
  }
  return {};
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
            ",\"reason\":" + JsonString(ReasonOf(a)) +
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
             std::any_of(summary.accounts.begin(), summary.accounts.end(), [](const AccountNotice& a) {
               return a.state == AccountState::kNeedsYou || a.state == AccountState::kFailed;
             });
  }
  return false;
}

}  // namespace qinglan::notify
