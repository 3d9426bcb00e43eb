// qinglan-cli status: today's state of each saved account, from the history.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/command_list.h"
#include "cli/command_steps.h"
#include "cli/daily_run.h"
#include "cli/output.h"
#include "cli/reasons.h"
#include "runs/run_tally.h"

namespace qinglan::cli {
namespace {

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
        Err(Called() + QStringLiteral(": ") +
            QCoreApplication::translate("qinglan-cli", "the history could not be read: %1")
                .arg((*history)->LastError()));
        damaged = true;  // or another failure; opening as a run does tells which, and sets it aside
      }
    }
  }
  if (!today) return Unread(saved, damaged, parser.isSet(json_));
  if (parser.isSet(json_)) {
    QJsonArray all;
    for (const AccountDay& day : *today) {
      all.append(QJsonObject{
          {QStringLiteral("account"), day.account},
          {QStringLiteral("signed_in"), day.signed_in},
          {QStringLiteral("tasks_claimed"), day.tasks_claimed},
          {QStringLiteral("points"), day.points ? QJsonValue(*day.points) : QJsonValue()},
          {QStringLiteral("gain"), day.gain ? QJsonValue(*day.gain) : QJsonValue()},
          {QStringLiteral("last_outcome"),
           day.last_outcome ? QJsonValue(OutcomeName(*day.last_outcome)) : QJsonValue()},
          {QStringLiteral("detail"), day.last_detail},
          {QStringLiteral("reason"),
           day.last_outcome ? QJsonValue(ReasonName(day.last_reason)) : QJsonValue()},
      });
    }
    OutDocument(QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Indented)).trimmed());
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
    QString line = day.account + u'\t' +
                   (day.signed_in ? QCoreApplication::translate("qinglan-cli", "signed in")
                                  : QCoreApplication::translate("qinglan-cli", "not signed in")) +
                   u'\t' + QCoreApplication::translate("qinglan-cli", "tasks %1").arg(day.tasks_claimed) +
                   u'\t' + QCoreApplication::translate("qinglan-cli", "points %1").arg(Points(day.points));
    if (day.gain) {
      line += QCoreApplication::translate("qinglan-cli", " (%1%2 today)")
                  .arg(*day.gain >= 0 ? QStringLiteral("+") : QString())
                  .arg(*day.gain);
    }
    if (day.needs_attention) {
      line += u'\t' + QCoreApplication::translate("qinglan-cli", "%1; run `%2`")
                          .arg(EndWords(Outcome::kNeedsYou, day.last_reason, day.last_detail),
                               LoginCommand(day.account));
    }
    if (Failed(day)) line += u'\t' + EndWords(*day.last_outcome, day.last_reason, day.last_detail);
    Out(line);
  }
  return kExitDone;
}

int StatusCommand::Unread(const QStringList& saved, bool damaged, bool json) {
  if (damaged) HistoryToWrite().History();
  if (json) {
    QJsonArray all;
    for (const QString& account : saved) {
      all.append(QJsonObject{
          {QStringLiteral("account"), account},
          {QStringLiteral("signed_in"), QJsonValue()},
          {QStringLiteral("tasks_claimed"), QJsonValue()},
          {QStringLiteral("points"), QJsonValue()},
          {QStringLiteral("gain"), QJsonValue()},
          {QStringLiteral("last_outcome"), QJsonValue()},
          {QStringLiteral("detail"), QString()},
      });
    }
    OutDocument(QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Indented)).trimmed());
  } else {
    for (const QString& account : saved) {
      Out(account + u'\t' +
          QCoreApplication::translate("qinglan-cli", "today unknown: the history was not read"));
    }
  }
  return kExitFailed;
}

}  // namespace

std::unique_ptr<Command> NewStatusCommand() {
  return std::make_unique<StatusCommand>();
}

}  // namespace qinglan::cli
