// qinglan-cli: the daily work for every saved account, without a window.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "cli/commands.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("qinglan-cli"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QINGLAN_VERSION));
  return qinglan::cli::RunCommandLine(QCoreApplication::arguments());
}
