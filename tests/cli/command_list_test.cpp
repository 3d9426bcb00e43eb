// The list of qinglan-cli's commands against what is made from it and what is written beside it:
// the top-level help lists every command's line, and the manual page names the same commands, in
// its synopsis and its list of commands.
#include "cli/command_list.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "support/qt_core_app.h"

namespace qinglan::cli {
namespace {

QINGLAN_QT_CORE_APP_FOR_TESTS;

QString ManualPage() {
  QFile file(QStringLiteral(QINGLAN_MANUAL));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << QINGLAN_MANUAL;
  return QString::fromUtf8(file.readAll());
}

// The lines of the page's section title, up to the next section.
QStringList Section(const QString& page, const QString& title) {
  const QStringList lines = page.split(u'\n');
  QStringList section;
  bool in = false;
  for (const QString& line : lines) {
    if (line.startsWith(QStringLiteral(".SH ")))
      in = line == QStringLiteral(".SH ") + title;
    else if (in)
      section << line;
  }
  return section;
}

QString Unescaped(QString roff) {
  return roff.replace(QStringLiteral("\\-"), QStringLiteral("-"));
}

// The commands the top-level help lists: those with a line of their own.
QStringList Listed() {
  QStringList names;
  for (const std::unique_ptr<Command>& command : AllCommands()) {
    if (!command->Synopsis().isEmpty()) names << command->Name();
  }
  return names;
}

TEST(CommandList, EachCommandOnceWithItsOwnHelp) {
  QSet<QString> names;
  for (const std::unique_ptr<Command>& command : AllCommands()) {
    EXPECT_FALSE(names.contains(command->Name())) << command->Name().toStdString();
    names.insert(command->Name());
    EXPECT_TRUE(command->Summary().contains(QStringLiteral("qinglan-cli ") + command->Name()))
        << command->Name().toStdString();
    // A line of its own starts with its name; one shown under another's names that one first.
    const QString line = command->Synopsis().isEmpty() ? command->Name() : command->Synopsis();
    EXPECT_TRUE(line.startsWith(command->Name().section(u' ', 0, 0))) << line.toStdString();
  }
  // Every command with two words belongs to a listed one.
  for (const QString& name : names) {
    if (name.contains(u' ')) {
      EXPECT_TRUE(Listed().contains(name.section(u' ', 0, 0))) << name.toStdString();
    }
  }
}

TEST(CommandList, TopLevelHelpListsEveryCommand) {
  QProcess cli;
  cli.start(QStringLiteral(QINGLAN_CLI), {QStringLiteral("--help")});
  ASSERT_TRUE(cli.waitForFinished(60000));
  EXPECT_EQ(cli.exitCode(), 0);
  const QString help = QString::fromUtf8(cli.readAllStandardOutput());
  for (const std::unique_ptr<Command>& command : AllCommands()) {
    if (!command->Synopsis().isEmpty()) {
      EXPECT_TRUE(help.contains(QStringLiteral("\n  ") + command->Synopsis() + u'\n'))
          << command->Synopsis().toStdString() << "\n"
          << help.toStdString();
    }
  }
  // The command argument's description names them all: "run, login, ... keys or notify".
  const QStringList names = Listed();
  const QString one_of =
      names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + names.last();
  EXPECT_TRUE(help.simplified().contains(QStringLiteral("command ") + one_of)) << help.toStdString();
}

TEST(CommandList, ManualPageSynopsisNamesTheListedCommandsInOrder) {
  QStringList named;
  const QRegularExpression command(QStringLiteral("^\\.B qinglan\\\\-cli (\\S+)"));
  for (const QString& line : Section(ManualPage(), QStringLiteral("SYNOPSIS"))) {
    const QRegularExpressionMatch match = command.match(line);
    if (match.hasMatch() && (named.isEmpty() || named.last() != match.captured(1)))
      named << match.captured(1);
  }
  EXPECT_EQ(named, Listed());
}

TEST(CommandList, ManualPageDescribesEveryCommand) {
  // Each entry of COMMANDS: the line after .TP, its name the quoted words or the first word.
  const QStringList lines = Section(ManualPage(), QStringLiteral("COMMANDS"));
  QSet<QString> described;
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != QStringLiteral(".TP")) continue;
    QString entry = lines[i + 1].section(u' ', 1);
    entry = entry.startsWith(u'"') ? entry.section(u'"', 1, 1) : entry.section(u' ', 0, 0);
    described.insert(Unescaped(entry));
  }
  QSet<QString> names;
  for (const std::unique_ptr<Command>& command : AllCommands()) {
    names.insert(command->Name());
    EXPECT_TRUE(described.contains(command->Name()))
        << command->Name().toStdString() << " is not in COMMANDS";
  }
  for (const QString& entry : described) {
    EXPECT_TRUE(names.contains(entry)) << entry.toStdString() << " is described but is no command";
  }
}

}  // namespace
}  // namespace qinglan::cli
