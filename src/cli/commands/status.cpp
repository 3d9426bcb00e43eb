// qinglan-cli status: today's state of each saved account, from the history.
#include <QCoreApplication>

#include "cli/answer_command.h"
#include "cli/command_list.h"
#include "cli/command_steps.h"
#include "cli/daily_run.h"
#include "cli/output.h"
#include "cli/reasons.h"
#include "runs/run_tally.h"
#include "text/documents.h"

namespace qinglan::cli {
namespace {

// An account's day as a member of the JSON array, its keys in alphabetical order; day null: unknown.
void JsonDay(const QString& account, const AccountDay* day, JsonWriter& json) {
  json.BeginObject();
  json.Key("account");
  json.String(account.toStdString());
  json.Key("detail");
  json.String(day != nullptr ? day->last_detail.toStdString() : std::string());
  json.Key("gain");
  json.Number(day != nullptr ? day->gain : std::nullopt);
  json.Key("last_outcome");
  if (day != nullptr && day->last_outcome) {
    json.String(OutcomeName(*day->last_outcome).toStdString());
  } else {
    json.Null();
  }
  json.Key("points");
  json.Number(day != nullptr ? day->points : std::nullopt);
  json.Key("reason");
  if (day != nullptr && day->last_outcome) {
    json.String(ReasonName(day->last_reason).toStdString());
  } else {
    json.Null();
  }
  json.Key("signed_in");
  if (day != nullptr) {
    json.Bool(day->signed_in);
  } else {
    json.Null();
  }
  json.Key("tasks_claimed");
  json.Number(day != nullptr ? std::optional<long long>(day->tasks_claimed) : std::nullopt);
  json.End();
}

// The latest run ended without doing its work, and nobody is asked to act.
bool Failed(const AccountDay& day) {
  return day.last_outcome == Outcome::kFailed || day.last_outcome == Outcome::kInterrupted;
}

class StatusCommand final : public Command {
 public:
  [[nodiscard]] QString Name() const override { return QStringLiteral("status"); }
  [[nodiscard]] QString Synopsis() const override { return QStringLiteral("status [--json]"); }
  [[nodiscard]] QString Summary() const override {
    return QCoreApplication::translate(
        "qinglan-cli",
        "qinglan-cli status: today's state of each saved account (in the account file's "
        "order), then of any other account that ran today, from the history: signed "
        "in, tasks claimed, points and today's gain, and whether it needs you or its "
        "latest run failed and why.");
  }

 protected:
  void AddOptions(QCommandLineParser& parser) override { parser.addOption(json_); }
  int Run(const QCommandLineParser& parser) override;

 private:
  // The history could not be read: the saved accounts listed with today's state unknown. A file
  // that may be damaged is opened as a run opens it first, so that a damaged one is set aside and
  // where to is said.
  static int Unread(const QStringList& saved, bool damaged, bool json);

  const QCommandLineOption json_{
      QStringLiteral("json"),
      QCoreApplication::translate(
          "qinglan-cli",
          "As JSON: an array of objects with account, signed_in, tasks_claimed, points and gain "
          "(null when unknown), last_outcome (null when it never ran), reason and detail.")};
};

int StatusCommand::Run(const QCommandLineParser& parser) {
  const QStringList saved = SavedNames();
  std::optional<std::vector<AccountDay>> today;
  bool damaged = false;
  {
    std::optional<HistoryToRead> history = HistoryToRead::Open(/*say_damage=*/false);
    damaged = history && history->Damaged();
    if (history && !damaged) {
      today = (*history)->Today(QDate::currentDate(), saved);
      if (!today) {
        Complain(QCoreApplication::translate("qinglan-cli", "the history could not be read: %1")
                     .arg((*history)->LastError()));
        damaged = true;  // or another failure; opening as a run does tells which, and sets it aside
      }
    }
  }
  if (!today) return Unread(saved, damaged, parser.isSet(json_));
  if (parser.isSet(json_)) {
    std::string out;
    JsonWriter json(&out);
    json.BeginArray();
    for (const AccountDay& day : *today) JsonDay(day.account, &day, json);
    json.End();
    OutDocument(QString::fromStdString(out));
    return kExitDone;
  }
  if (today->empty()) {
    Out(QCoreApplication::translate(
        "qinglan-cli",
        "No saved account and no run today: run `qinglan-cli run`, or a one-click run in "
        "the window."));
    return kExitDone;
  }
  for (const AccountDay& day : *today) {
    QString points = QCoreApplication::translate("qinglan-cli", "points %1").arg(Points(day.points));
    if (day.gain) {
      points += QCoreApplication::translate("qinglan-cli", " (%1%2 today)")
                    .arg(*day.gain >= 0 ? QStringLiteral("+") : QString())
                    .arg(*day.gain);
    }
    QStringList columns = {day.account,
                           day.signed_in ? QCoreApplication::translate("qinglan-cli", "signed in")
                                         : QCoreApplication::translate("qinglan-cli", "not signed in"),
                           QCoreApplication::translate("qinglan-cli", "tasks %1").arg(day.tasks_claimed),
                           points};
    if (day.needs_attention) {
      columns << QCoreApplication::translate("qinglan-cli", "%1; run `%2`")
                     .arg(EndWords(Outcome::kNeedsYou, day.last_reason, day.last_detail),
                          AnswerCommand(day.account));
    }
    if (Failed(day)) columns << EndWords(*day.last_outcome, day.last_reason, day.last_detail);
    OutRow(columns);
  }
  return kExitDone;
}

int StatusCommand::Unread(const QStringList& saved, bool damaged, bool json) {
  if (damaged) HistoryToWrite().History();
  if (json) {
    std::string out;
    JsonWriter writer(&out);
    writer.BeginArray();
    for (const QString& account : saved) JsonDay(account, nullptr, writer);
    writer.End();
    OutDocument(QString::fromStdString(out));
  } else {
    for (const QString& account : saved) {
      OutRow(
          {account, QCoreApplication::translate("qinglan-cli", "today unknown: the history was not read")});
    }
  }
  return kExitFailed;
}

}  // namespace

std::unique_ptr<Command> NewStatusCommand() {
  return std::make_unique<StatusCommand>();
}

}  // namespace qinglan::cli
