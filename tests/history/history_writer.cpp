// Writes runs into a history file as a front end would, in one of two ways:
//
//   history_writer <history file> <prefix> <count>
//     Waits until its stdin ends (the test's start signal), then writes runs <prefix>0 ...
//     <prefix><count - 1>, each with three steps, ended as done with points i and i + 1. 1 when
//     anything was not written, with the reason on stderr.
//
//   history_writer <history file> --midway <account>
//     Takes the account's run lock as a real run does, begins its run and writes two steps, says
//     "ready" on stdout and waits to be killed: a run whose process is gone in the middle.
#include <unistd.h>

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/run_lock.h"
#include "history/history.h"

namespace {

int Midway(std::optional<qinglan::HistoryDb>& history, const QString& account) {
  qinglan::RunLockRefusal refusal;
  const std::optional<qinglan::AccountRunLock> lock = qinglan::AccountRunLock::TryLock(account, &refusal);
  if (!lock) {
    std::fprintf(stderr, "lock: not taken (%s)\n", qPrintable(refusal.path));
    return 1;
  }
  qinglan::RunWriter run(&*history, account, qinglan::FrontEnd::kCli);
  run.Step(QStringLiteral(u"查看话题"), QStringLiteral(u"接受任务成功"), false);
  run.Step(QStringLiteral(u"查看话题"), QStringLiteral(u"领取成功"), true);
  if (run.Id() == 0 || run.Steps().size() != 2) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  const bool midway = argc == 4 && std::strcmp(argv[2], "--midway") == 0;
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: history_writer <history file> <prefix> <count>\n"
                 "       history_writer <history file> --midway <account>\n");
    return 2;
  }
  if (!midway) {
    char start = 0;
    while (read(STDIN_FILENO, &start, 1) > 0) {
    }
  }
  qinglan::HistoryOpening said;
  std::optional<qinglan::HistoryDb> history =
      qinglan::HistoryDb::Open(QString::fromLocal8Bit(argv[1]), &said);
  if (!history) {
    std::fprintf(stderr, "open: %d %s\n", static_cast<int>(said.what), qPrintable(said.error));
    return 1;
  }
  if (midway) return Midway(history, QString::fromLocal8Bit(argv[3]));
  const QString prefix = QString::fromLocal8Bit(argv[2]);
  const long count = std::strtol(argv[3], nullptr, 10);
  for (long i = 0; i < count; ++i) {
    qinglan::RunWriter run(&*history, prefix + QString::number(i), qinglan::FrontEnd::kCli);
    for (int step = 1; step <= 3; ++step) {
      run.Step(QStringLiteral(u"浏览兴趣话题"), QStringLiteral(u"接受任务成功 %1").arg(step), step == 3);
    }
    qinglan::RunEnd end;
    end.points_before = i;
    end.points_after = i + 1;
    const qinglan::RunWritten written = run.End(end);
    if (!written.written) {
      std::fprintf(stderr, "run %ld: %s\n", i, qPrintable(written.error));
      return 1;
    }
  }
  return 0;
}
