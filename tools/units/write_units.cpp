// qinglan-write-units PROGRAM FOLDER: writes qinglan-daily.service (running PROGRAM run) and
// qinglan-daily.timer (daily at the default time) into FOLDER, with the very text `qinglan-cli
// schedule enable` writes, for the build to install as the package's user units.
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <cstdio>
#include <optional>

#include "cli/daily_run.h"
#include "cli/schedule.h"

namespace {

bool Write(const QString& path, const QString& text) {
  QSaveFile file(path);
  const QByteArray bytes = text.toUtf8();
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 3) {
    std::fputs("usage: qinglan-write-units PROGRAM FOLDER\n", stderr);
    return 2;
  }
  const std::optional<QString> service = qinglan::ServiceUnit(
      args[1], {qinglan::cli::kRunBoundMinutes + qinglan::cli::kServiceStopAfterBoundMinutes, {}});
  if (!service) {
    std::fprintf(stderr, "qinglan-write-units: %s\n", qPrintable(qinglan::ServiceExecProblem(args[1])));
    return 2;
  }
  const QString folder = args[2];
  if (!QDir().mkpath(folder) ||
      !Write(folder + u'/' + QString::fromUtf16(qinglan::kServiceUnitName), *service) ||
      !Write(folder + u'/' + QString::fromUtf16(qinglan::kTimerUnitName),
             qinglan::TimerUnit(qinglan::DefaultScheduleTime()))) {
    std::fprintf(stderr, "qinglan-write-units: cannot write into %s\n", qPrintable(folder));
    return 1;
  }
  return 0;
}
