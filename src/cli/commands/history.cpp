// qinglan-cli history: past runs, newest first, with their steps, as lines, JSON or CSV; --prune
// removes the old steps.
#include <QCoreApplication>
#include <cstdio>
#include <functional>

#include "cli/command_list.h"
#include "cli/command_steps.h"
#include "cli/daily_run.h"
#include "cli/history_export.h"
#include "cli/output.h"
#include "cli/reasons.h"

namespace qinglan::cli {
namespace {

// Writes out and empties it; false when stdout failed (a closed pipe, a full disk).
bool Flush(std::string* out) {
  const bool written = std::fwrite(out->data(), 1, out->size(), stdout) == out->size();
  out->clear();
  return written;
}

// A run and its steps as plain lines, each through Shown: what the site wrote is shown, never acted
// on by the terminal.
std::string PlainRun(const RunRecord& run, const std::vector<StepRecord>& steps) {
  QStringList columns = {run.start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")), run.account,
                         FrontEndName(run.front_end), OutcomeName(run.outcome),
                         QCoreApplication::translate("qinglan-cli", "points %1 -> %2")
                             .arg(Points(run.points_before), Points(run.points_after))};
  if (!run.sign_in_reply.isEmpty())
    columns << QCoreApplication::translate("qinglan-cli", "sign-in: %1").arg(run.sign_in_reply);
  if (const QString why = ReasonWords(run.reason, run.detail); !why.isEmpty()) columns << why;
  QString text = Shown(columns.join(u'\t')) + u'\n';
  for (const StepRecord& step : steps) {
    text += Shown(QStringLiteral("    ") + step.task +
                  (step.reply.isEmpty() ? QString() : QStringLiteral(" … ") + step.reply)) +
            u'\n';
  }
  return text.toStdString();
}

class HistoryCommand final : public Command {
 public:
  [[nodiscard]] QString Name() const override { return QStringLiteral("history"); }
  [[nodiscard]] QString Synopsis() const override {
    return QStringLiteral("history [--account NAME] [--days N] [--json | --csv] | --prune");
  }
  [[nodiscard]] QString Summary() const override {
    return QCoreApplication::translate("qinglan-cli",
                                       "qinglan-cli history: past runs, newest first, with their steps.");
  }

 protected:
  void AddOptions(QCommandLineParser& parser) override {
    parser.addOptions({account_, days_, json_, csv_, prune_});
  }
  int Run(const QCommandLineParser& parser) override;

 private:
  static int Prune();
  // The runs of the last n days, written as they are read.
  int Write(const QCommandLineParser& parser, int n);

  const QCommandLineOption account_{{QStringLiteral("a"), QStringLiteral("account")},
                                    QCoreApplication::translate("qinglan-cli", "Only this account."),
                                    QStringLiteral("NAME")};
  const QCommandLineOption days_{QStringLiteral("days"),
                                 QCoreApplication::translate("qinglan-cli", "The last N days (default 7)."),
                                 QStringLiteral("N"), QStringLiteral("7")};
  const QCommandLineOption json_{
      QStringLiteral("json"),
      QCoreApplication::translate("qinglan-cli", "As JSON (UTF-8): an array of runs, each with its steps.")};
  const QCommandLineOption csv_{
      QStringLiteral("csv"),
      QCoreApplication::translate(
          "qinglan-cli",
          "As CSV (UTF-8, RFC 4180): a header, then a row per step with its run's columns "
          "(a run without steps has one row).")};
  const QCommandLineOption prune_{
      QStringLiteral("prune"),
      QCoreApplication::translate(
          "qinglan-cli",
          "Remove the task steps older than HistoryKeepDays (settings; 400 by default), keeping "
          "the runs, and say how many rows and bytes that freed. Runs do it after each run.")};
};

int HistoryCommand::Run(const QCommandLineParser& parser) {
  bool ok = false;
  const int n = parser.value(days_).toInt(&ok);
  if (!ok || n < 1 || n > 36500) {
    Complain(QCoreApplication::translate("qinglan-cli", "--days takes a whole number of days, 1 or more"));
    return kExitUsage;
  }
  if (parser.isSet(json_) && parser.isSet(csv_)) {
    Complain(QCoreApplication::translate("qinglan-cli", "--json or --csv, not both"));
    return kExitUsage;
  }
  return parser.isSet(prune_) ? Prune() : Write(parser, n);
}

int HistoryCommand::Prune() {
  // Opened as a run opens it, and pruned as a run prunes it at its end.
  const Settings settings = LoadSettingsSaid();
  HistoryToWrite history;
  if (history.History() == nullptr) return kExitFailed;
  return PruneHistory(*history.History(), settings.history_keep_days, /*say=*/true);
}

int HistoryCommand::Write(const QCommandLineParser& parser, int n) {
  std::optional<HistoryToRead> history = HistoryToRead::Open();
  if (!history) return kExitFailed;
  const QDateTime since = QDateTime(QDate::currentDate().addDays(1 - n), QTime(0, 0));
  const std::optional<QString> who =
      parser.isSet(account_) ? std::optional<QString>(parser.value(account_)) : std::nullopt;

  // Each run is written as soon as it is read; out holds one run's text at a time.
  std::string out;
  bool written = true;
  bool first = true;
  std::function<void(const RunRecord&, const std::vector<StepRecord>&)> write;
  JsonWriter json(&out);
  CsvWriter csv(&out);
  if (parser.isSet(json_)) {
    json.BeginArray();
    write = [&](const RunRecord& run, const std::vector<StepRecord>& steps) { JsonRun(run, steps, json); };
  } else if (parser.isSet(csv_)) {
    CsvHeader(csv);
    write = [&](const RunRecord& run, const std::vector<StepRecord>& steps) { CsvRun(run, steps, csv); };
  } else {
    write = [&](const RunRecord& run, const std::vector<StepRecord>& steps) {
      out.append(PlainRun(run, steps));
    };
  }
  const bool read =
      (*history)->ForEachRun(who, since, [&](const RunRecord& run, const std::vector<StepRecord>& steps) {
        write(run, steps);
        first = false;
        written = Flush(&out);
        return written;
      });
  if (parser.isSet(json_)) {
    json.End();
    out.push_back('\n');
  }
  if (!parser.isSet(json_) && !parser.isSet(csv_) && first && read) {
    out.append(Said(QCoreApplication::translate("qinglan-cli", "no runs in the last %1")
                        .arg(QString::fromStdString(Amount(n, Noun::kDay)))) +
               "\n");
  }
  written = written && Flush(&out) && std::fflush(stdout) == 0;
  if (!read) {
    Complain(QCoreApplication::translate("qinglan-cli", "the history could not be read: %1")
                 .arg((*history)->LastError()));
    return kExitFailed;
  }
  if (!written) {
    Complain(QCoreApplication::translate("qinglan-cli", "the output could not be written"));
    return kExitFailed;
  }
  return kExitDone;
}

}  // namespace

std::unique_ptr<Command> NewHistoryCommand() {
  return std::make_unique<HistoryCommand>();
}

}  // namespace qinglan::cli
