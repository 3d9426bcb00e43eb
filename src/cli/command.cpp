#include "cli/command.h"

#include <QCoreApplication>

#include "cli/daily_run.h"
#include "cli/output.h"

namespace qinglan::cli {

QString ExitCodes() {
  return QCoreApplication::translate(
      "qinglan-cli",
      "Exit codes: one table for run and login, a run's the worst of its accounts':\n"
      "  0  every account asked for done\n"
      "  1  some account failed or was interrupted (no network, the site did not answer or was busy,\n"
      "     the run bound, the history lost a write)\n"
      "  2  a wrong argument or setting\n"
      "  3  some account needs you (a captcha, a refused password, no usable remembered password)\n"
      "  4  some account was skipped: another run holds it\n"
      "  128+N  stopped by signal N (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP); the account in progress is\n"
      "     recorded interrupted\n"
      "The other accounts always run.");
}

std::optional<int> Parse(QCommandLineParser& parser, const QStringList& arguments, const QString& called,
                         int positionals) {
  if (!parser.parse(arguments)) {
    Err(called + QStringLiteral(": ") + parser.errorText());
    Err(QCoreApplication::translate("qinglan-cli", "Try --help."));
    return kExitUsage;
  }
  if (parser.isSet(QStringLiteral("help"))) {
    OutDocument(parser.helpText());
    return kExitDone;
  }
  if (parser.isSet(QStringLiteral("version"))) {
    OutDocument(QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion());
    return kExitDone;
  }
  if (parser.positionalArguments().size() > positionals) {
    Err(called + QStringLiteral(": ") +
        QCoreApplication::translate("qinglan-cli", "unexpected argument %1")
            .arg(parser.positionalArguments().value(positionals)));
    Err(QCoreApplication::translate("qinglan-cli", "Try --help."));
    return kExitUsage;
  }
  return std::nullopt;
}

QString Command::Help() const {
  return Summary() + QStringLiteral("\n\n") + ExitCodes();
}

int Command::Execute(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(Help());
  parser.addHelpOption();
  parser.addVersionOption();
  AddOptions(parser);
  if (const std::optional<int> end = Parse(parser, arguments, Called(), Positionals())) return *end;
  return Run(parser);
}

}  // namespace qinglan::cli
