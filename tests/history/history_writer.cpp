// Waits until its stdin ends (the test's start signal), then opens the history file and writes
// runs <prefix>0 ... <prefix><count - 1>, each with three steps, ended as done with points i and
// i + 1. 1 when anything was not written, with the reason on stderr.
//
//   history_writer <history file> <prefix> <count>
#include <unistd.h>

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "history/history.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: history_writer <history file> <prefix> <count>\n");
    return 2;
  }
  char start = 0;
  while (read(STDIN_FILENO, &start, 1) > 0) {
  }
  QString message;
  std::optional<qinglan::HistoryDb> history =
      qinglan::HistoryDb::Open(QString::fromLocal8Bit(argv[1]), &message);
  if (!history) {
    std::fprintf(stderr, "open: %s\n", qPrintable(message));
    return 1;
  }
  const QString prefix = QString::fromLocal8Bit(argv[2]);
  const long count = std::strtol(argv[3], nullptr, 10);
  for (long i = 0; i < count; ++i) {
    const qint64 run = history->BeginRun(prefix + QString::number(i), qinglan::FrontEnd::kCli);
    bool written = run > 0;
    for (int step = 1; written && step <= 3; ++step) {
      written = history->AddStep(run, QStringLiteral(u"浏览兴趣话题"),
                                 QStringLiteral(u"接受任务成功 %1").arg(step));
    }
    qinglan::RunEnd end;
    end.points_before = i;
    end.points_after = i + 1;
    written = written && history->EndRun(run, end);
    if (!written) {
      std::fprintf(stderr, "run %ld: %s\n", i, qPrintable(history->LastError()));
      return 1;
    }
  }
  return 0;
}
