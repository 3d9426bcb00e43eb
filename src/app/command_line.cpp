#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <cstdio>

#include "qinglan_version.h"

namespace qinglan {
namespace {

constexpr int kExitUsage = 2;

QString Description() {
  return QStringLiteral(
      u"\u9752\u5c9a\u52a9\u624b (Qinglan): the window of the assistant that logs a member of the 4399 "
      u"community site in and claims the daily sign-in and the task centre's rewards. With no argument it "
      u"opens its window.\n"
      u"\n"
      u"Qt's own options work too, such as -platform NAME and -style NAME (--help-all lists them).\n"
      u"\n"
      u"Environment:\n"
      u"  QINGLAN_SETTINGS  the settings file (default ~/.config/qinglan/settings.ini)\n"
      u"\n"
      u"qinglan-cli runs the same work without a window; see man qinglan.\n"
      u"\n"
      u"Home: " QINGLAN_HOMEPAGE u"\n"
      u"Report a fault: " QINGLAN_BUG_URL);
}

// -h, -?, --help, --help-all and -v, --version; a single-dash word such as Qt's -reverse is one option,
// not the letters -r -e -v ...
void SetUp(QCommandLineParser& parser) {
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(Description());
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addOption(QCommandLineOption(
      QStringLiteral(u"screenshot"),
      QStringLiteral(
          u"Once the window shows, save a PNG picture of it to FILE and end (message boxes are said "
          u"on stderr instead)."),
      QStringLiteral(u"FILE")));
  parser.addOption(QCommandLineOption(QStringLiteral(u"screenshot-page"),
                                      QStringLiteral(u"The page (0 to 3) that picture shows."),
                                      QStringLiteral(u"N")));
}

// The arguments as given, before a QApplication exists to hold them.
QStringList Arguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

void Print(std::FILE* to, const QString& text) {
  std::fputs(text.toUtf8().constData(), to);
  std::fflush(to);
}

}  // namespace

std::optional<int> AnswerHelpOrVersion(int argc, char** argv) {
  const QStringList arguments = Arguments(argc, argv);
  QCommandLineParser parser;
  SetUp(parser);
  // Qt's options are unknown here: only whether help or version was asked counts.
  (void)parser.parse(arguments);
  if (parser.isSet(QStringLiteral(u"help"))) {
    QString help = parser.helpText();
    // Without an application object the parser does not know the program's name.
    help.replace(QStringLiteral(u"<executable_name>"), QStringLiteral(u"qinglan"));
    Print(stdout, help);
    return 0;
  }
  if (parser.isSet(QStringLiteral(u"version"))) {
    Print(stdout, QStringLiteral(u"qinglan " QINGLAN_VERSION "\n"));
    return 0;
  }
  return std::nullopt;
}

namespace {

// Qt's own options, as QGuiApplication, QApplication and the X11 platform take them (a value after
// those that have one), so that a wrong argument is told before Qt needs a display to start.
void AddQtOptions(QCommandLineParser& parser) {
  for (const char16_t* name : {u"platform",
                               u"platformpluginpath",
                               u"platformtheme",
                               u"plugin",
                               u"qwindowgeometry",
                               u"qwindowicon",
                               u"qwindowtitle",
                               u"session",
                               u"style",
                               u"stylesheet",
                               u"display",
                               u"geometry",
                               u"title",
                               u"icon",
                               u"name",
                               u"visual",
                               u"ncols",
                               u"cmap",
                               u"im",
                               u"qmljsdebugger",
                               u"dialogs",
                               u"fontengine"}) {
    parser.addOption(QCommandLineOption(QString::fromUtf16(name), QString(), QStringLiteral(u"value")));
  }
  for (const char16_t* name : {u"reverse", u"widgetcount", u"nograb", u"dograb", u"sync", u"testability"}) {
    parser.addOption(QCommandLineOption(QString::fromUtf16(name)));
  }
}

// The page --screenshot-page names (0 when it is not given); nothing when it is not 0 to 3.
std::optional<int> ScreenshotPage(const QCommandLineParser& parser) {
  if (!parser.isSet(QStringLiteral(u"screenshot-page"))) return 0;
  bool number = false;
  const int page = parser.value(QStringLiteral(u"screenshot-page")).toInt(&number);
  if (!number || page < 0 || page > 3) return std::nullopt;
  return page;
}

int Refuse(const QString& problem) {
  Print(stderr, QStringLiteral(u"qinglan: ") + problem +
                    QStringLiteral(u"\nUsage: qinglan [options]\nTry qinglan --help.\n"));
  return kExitUsage;
}

}  // namespace

std::optional<int> RefuseUnknownArguments(int argc, char** argv) {
  const QStringList arguments = Arguments(argc, argv);
  QCommandLineParser parser;
  SetUp(parser);
  AddQtOptions(parser);
  if (!parser.parse(arguments)) return Refuse(parser.errorText());
  if (!parser.positionalArguments().isEmpty()) {
    return Refuse(QStringLiteral(u"unexpected argument ") + parser.positionalArguments().first());
  }
  if (!ScreenshotPage(parser)) return Refuse(QStringLiteral(u"--screenshot-page takes 0, 1, 2 or 3"));
  return std::nullopt;
}

std::optional<int> CheckRemainingArguments(const QStringList& arguments, WindowOptions* options) {
  QCommandLineParser parser;
  SetUp(parser);
  if (!parser.parse(arguments)) {
    return Refuse(parser.errorText());
  }
  if (!parser.positionalArguments().isEmpty()) {
    return Refuse(QStringLiteral(u"unexpected argument ") + parser.positionalArguments().first());
  }
  const std::optional<int> page = ScreenshotPage(parser);
  if (!page) return Refuse(QStringLiteral(u"--screenshot-page takes 0, 1, 2 or 3"));
  options->screenshot = parser.value(QStringLiteral(u"screenshot"));
  options->screenshot_page = *page;
  // Qt's options are known only now; Qt prints them and ends the program.
  if (parser.isSet(QStringLiteral(u"help-all"))) parser.process(arguments);
  return std::nullopt;
}

}  // namespace qinglan
