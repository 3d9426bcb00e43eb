// Writers at the same time: a window and a scheduled run (two processes), and objects on threads of
// one process. Every row each of them was told was written must be in the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "history/history.h"
#include "history/raw_database.h"
#include "support/child_process.h"
#include "support/qt_core_app.h"

namespace qinglan {
namespace {

// The main thread's Qt data belongs to an application, as in the programs: a case run on its own
// leaves nothing of Qt's behind.
QINGLAN_QT_CORE_APP_FOR_TESTS;

using test_support::RawDatabase;

constexpr int kRuns = 200;

// Runs of account prefix*, their steps, and the runs ended as done with the points the writer gave.
void ExpectEveryRow(const QString& file, const QString& prefix, int runs) {
  const RawDatabase raw(file);
  const QString where = QStringLiteral(u"account LIKE '%1%'").arg(prefix);
  EXPECT_EQ(raw.Int(QStringLiteral(u"SELECT count(*) FROM runs WHERE %1").arg(where)), runs)
      << prefix.toStdString();
  EXPECT_EQ(raw.Int(QStringLiteral(u"SELECT count(DISTINCT account) FROM runs WHERE %1").arg(where)), runs);
  EXPECT_EQ(raw.Int(QStringLiteral(u"SELECT count(*) FROM runs WHERE %1 AND outcome = 'done'"
                                   u" AND points_after = points_before + 1")
                        .arg(where)),
            runs);
  EXPECT_EQ(
      raw.Int(
          QStringLiteral(u"SELECT count(*) FROM steps JOIN runs ON runs.id = steps.run WHERE %1").arg(where)),
      3 * runs);
}

TEST(HistoryConcurrency, TwoProcessesWritingAtOnceLoseNoRow) {
  const char* writer = std::getenv("QINGLAN_HISTORY_WRITER");
  ASSERT_NE(writer, nullptr) << "QINGLAN_HISTORY_WRITER names no program";
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Not there yet: both also make it, and its layout, at once.
  const QString file = dir.filePath(QStringLiteral(u"data/qinglan/history.sqlite"));
  const std::string prefixes[] = {"window-", "scheduled-"};

  test_support::StartGate gate;
  ASSERT_TRUE(gate.ready());
  std::vector<pid_t> writers;
  for (const std::string& prefix : prefixes) {
    const pid_t pid =
        gate.Spawn({writer, QFile::encodeName(file).toStdString(), prefix, std::to_string(kRuns)});
    ASSERT_NE(pid, -1);
    writers.push_back(pid);
  }
  // Both are up and waiting: opening the gate starts them together.
  gate.Open();
  for (const pid_t pid : writers) {
    EXPECT_EQ(test_support::WaitForExit(pid), 0) << "a writer failed; its output is above";
  }
  for (const std::string& prefix : prefixes) ExpectEveryRow(file, QString::fromStdString(prefix), kRuns);
}

TEST(HistoryConcurrency, ObjectsOnThreadsOfOneProcessWriteAtOnce) {
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral(u"history.sqlite"));
  const QString prefixes[] = {QStringLiteral(u"thread-a-"), QStringLiteral(u"thread-b-")};
  // QThreads, not std::threads: Qt keeps the data of a thread it did not start until the process ends.
  std::vector<std::unique_ptr<QThread>> threads;
  std::vector<std::string> failures(std::size(prefixes));
  for (std::size_t t = 0; t < std::size(prefixes); ++t) {
    threads.emplace_back(QThread::create([&, t]() {
      HistoryOpening said;
      std::optional<HistoryDb> history = HistoryDb::Open(file, &said);
      if (!history) {
        failures[t] = said.error.toStdString();
        return;
      }
      for (int i = 0; i < kRuns / 2; ++i) {
        const qint64 run = history->BeginRun(prefixes[t] + QString::number(i), FrontEnd::kWindow);
        bool written = run > 0;
        for (int step = 0; written && step < 3; ++step) {
          written = history->AddStep(run, QStringLiteral(u"任务"), QStringLiteral(u"成功"));
        }
        written = written && history->EndRun(run, RunEnd{Outcome::kDone, {}, i, i + 1, {}, {}});
        if (!written) {
          failures[t] = history->LastError().toStdString();
          return;
        }
      }
    }));
    threads.back()->start();
  }
  for (const std::unique_ptr<QThread>& thread : threads) thread->wait();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
  for (const QString& prefix : prefixes) ExpectEveryRow(file, prefix, kRuns / 2);
}

}  // namespace
}  // namespace qinglan
