// qinglan-cli: the daily work for every saved account, without a window.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "cli/command_line.h"
#include "core/language.h"
#include "core/session_bus.h"
#include "qinglan_version.h"

int main(int argc, char** argv) {
  qinglan::MarkMissingSessionBus();  // before anything may reach for a bus
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("qinglan-cli"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QINGLAN_VERSION));
  qinglan::UseLanguage();
  return qinglan::cli::RunCommandLine(QCoreApplication::arguments());
}
