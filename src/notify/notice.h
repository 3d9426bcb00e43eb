// The notice at the end of an unattended run: which accounts are done and what they gained, which
// need you and the one command that answers each, which failed and why; as a title, a short text and
// a JSON document. Every text is Unicode; the program's code-page-936 literals never reach here.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "runs/outcome.h"
#include "text/documents.h"

namespace qinglan::notify {

// The history's word of an outcome ("needs_you"), as the notice's JSON writes it.
QString StateName(Outcome state);

struct AccountNotice {
  QString account;
  Outcome state = Outcome::kDone;
  std::optional<qint64> points_gained;  // points after minus before; nothing when either is unknown
  QString reason;                       // why it ended so, in the front end's words; empty when done
  QString command;  // the one command that answers it ("qinglan-cli login NAME"); empty: none
};

// A whole run of qinglan-cli, as its end tells it.
struct RunSummary {
  std::vector<AccountNotice> accounts;  // in the order they ran
  // Why no account ran at all (no remembered password, the server-info check), when none did.
  QString problem;
  bool problem_needs_you = false;  // the problem asks for a person, rather than being a failure
  int exit_code = 0;
};

struct Notice {
  QString title;     // "Qinglan: 2 done, 1 needs you"
  QString text;      // a line per account, lines joined by "\n"
  std::string json;  // UTF-8: {"title", "text", "accounts": [...], "exit_code"}, keys in that order
};

// The notice of a run. Control characters in names and reasons are written as \xHH.
Notice ComposeNotice(const RunSummary& summary);

// A notice of no run: the given title and text, with no account (what a test of the channels sends).
Notice PlainNotice(const QString& title, const QString& text);

// Whether a run with this summary is told: always, never, or only when some account needs you or
// failed (problems).
bool Wanted(NotifySettings::When when, const RunSummary& summary);

// text as a JSON string (JsonString of text/documents.h), for the push services' bodies.
inline std::string JsonString(const QString& text) {
  return qinglan::JsonString(text.toStdString());
}

}  // namespace qinglan::notify
