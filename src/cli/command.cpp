#include "cli/command.h"

#include <QCoreApplication>

#include "account/key_store.h"
#include "cli/daily_run.h"
#include "cli/keys.h"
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

namespace {

// What the member wrote for an option the parser does not know: "-dash", "--pasword-stdin".
QString WrittenOption(const QStringList& arguments, const QString& name) {
  for (const QString& argument : arguments.mid(1)) {
    if (argument == u"--") break;
    const QString bare = argument.section(u'=', 0, 0);
    if (bare == u'-' + name || bare == QStringLiteral("--") + name) return bare;
  }
  return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

}  // namespace

QString HelpText(const QCommandLineParser& parser, const QString& called) {
  QString help = parser.helpText();
  const QString program = QCoreApplication::arguments().value(0);
  const qsizetype line_end = help.indexOf(u'\n');
  const qsizetype at = program.isEmpty() ? -1 : help.left(line_end).indexOf(program);
  if (at != -1) help.replace(at, program.size(), called);
  return help;
}

std::optional<int> Parse(QCommandLineParser& parser, const QStringList& arguments, const QString& called,
                         int positionals) {
  // "-dash" is one unknown option, not -d, -a, -s and -h; one-letter options still take one dash.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  if (!parser.parse(arguments)) {
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.isEmpty()) {
      Err(called + QStringLiteral(": ") + parser.errorText());
    } else {
      Err(called + QStringLiteral(": ") +
          QCoreApplication::translate("qinglan-cli",
                                      "%1 is no option of this command; its options are listed by --help "
                                      "(a long one starts with --)")
              .arg(WrittenOption(arguments, unknown.first())));
    }
    Err(QCoreApplication::translate("qinglan-cli", "Try --help."));
    return kExitUsage;
  }
  if (parser.isSet(QStringLiteral("help"))) {
    OutDocument(HelpText(parser, called));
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

void Command::Complain(const QString& why) const {
  Err(Called() + QStringLiteral(": ") + why);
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
  // The key and the saved accounts are the member's alone, whichever command meets them.
  if (const QStringList made = MakeKeyAndAccountFilesPrivate(); !made.isEmpty())
    Err(QString::fromStdString(KeyNoticeLine({KeyNotice::Kind::kMadePrivate, {}, false, {}, made})));
  return Run(parser);
}

}  // namespace qinglan::cli
