// qinglan-cli status, accounts --json and history --prune as a member runs them, over real files
// in a temporary home: the prune on request does what the prune after a run does, status over a
// damaged history still lists the saved accounts, sets the file aside as a run would and fails, and
// accounts --json reads back as the accounts saved.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fstream>
#include <optional>
#include <string>

#include "account/account_store.h"
#include "cli/history_words.h"
#include "history/history.h"
#include "support/qt_core_app.h"

namespace qinglan {
namespace {

// Runs the built command-line program as a child process and checks it against files that the test
// process writes and reads through the program's own classes. The fixture points both processes at
// one temporary home, so HistoryFilePath() and the account store mean the same files on either
// side. Each test seeds that home, calls Cli, then compares the exit code and output, and where
// files change it also looks at what is left on disk. Seeding has to finish, with files closed,
// before Cli starts the child.
QINGLAN_QT_CORE_APP_FOR_TESTS;

struct Output {
  int code = -1;
  QString out;
  QString err;
};

class HistoryCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The folders are set twice because env_ was copied from the system environment before this
    // point: the insert reaches the child, qputenv reaches this process. With only one of them,
    // the test would seed one history file and the child would open another.
    for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"}) {
      const QString folder = dir_.filePath(QString::fromLatin1(name));
      env_.insert(QString::fromLatin1(name), folder);
      qputenv(name, folder.toUtf8());
    }
    settings_ = dir_.filePath(QStringLiteral("settings.ini"));
    // Only the child is given the settings path; the test process writes that file directly
    // through settings_.
    env_.insert(QStringLiteral("QINGLAN_SETTINGS"), settings_);
  }

  Output Cli(const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(env_);
    process.start(QStringLiteral(QINGLAN_CLI), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    // A crashed child has no meaningful exit code, so it is reported as -1, which a normal exit on
    // Linux (0 to 255) cannot give.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
  }

  // A finished run of account that started at start, with a claimed step at each of step_times.
  static void AddRun(HistoryDb& history, const QString& account, const QDateTime& start,
                     const std::vector<QDateTime>& step_times) {
    // A run id of 0 means the run could not be begun. A failed ASSERT in this helper returns from
    // AddRun only, so the calling test carries on with the failure recorded.
    const qint64 run = history.BeginRun(account, FrontEnd::kCli, start);
    ASSERT_NE(run, 0);
    for (const QDateTime& time : step_times)
      ASSERT_TRUE(history.AddStep(run, QStringLiteral(u"查看话题"), {}, true, time));
    // The run ends 60 seconds after its start, so a step at start + 10 s lies inside it. The 105
    // is the points_after that the prune test looks for afterwards.
    ASSERT_TRUE(history.EndRun(
        run, {Outcome::kDone, {}, 100, 105, QStringLiteral(u"签到成功"), start.addSecs(60), true}));
  }

  // Counts over every account and from the epoch on, so old steps are not missed. It uses EXPECT
  // because a gtest ASSERT cannot stand in a function that returns a value.
  static qint64 StepCount(HistoryDb& history) {
    qint64 steps = 0;
    EXPECT_TRUE(history.ForEachRun(std::nullopt, QDateTime::fromMSecsSinceEpoch(0),
                                   [&](const RunRecord&, const std::vector<StepRecord>& s) {
                                     steps += static_cast<qint64>(s.size());
                                     return true;
                                   }));
    return steps;
  }

  QTemporaryDir dir_;
  // Copied anew for each test, since gtest builds a fresh fixture object per TEST_F.
  QProcessEnvironment env_ = QProcessEnvironment::systemEnvironment();
  QString settings_;
};

TEST_F(HistoryCommands, PruneOnRequestRemovesTheStepsARunWould) {
  struct Case {
    const char* name;
    const char* settings;  // the settings file's text
    std::vector<int> step_ages_days;
    // How many of the steps must go. With a limit of 400 days, 500 and 401 go while 399 and 1
    // stay; with 30 days, 500 and 40 go while 29 and 1 stay. No age equals the limit, so the cases
    // do not settle what happens exactly there.
    qint64 pruned;
  };
  const Case cases[] = {
      {"a new home, no history yet", "", {}, 0},
      {"the default 400 days", "", {500, 401, 399, 1}, 2},
      {"HistoryKeepDays from the settings", "HistoryKeepDays=30\n", {500, 40, 29, 1}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once per test, not once per case, so the home is emptied here. It is made again
    // under the same path, which keeps env_ and settings_ valid.
    QDir(dir_.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir_.path()));
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the child reads it.
    std::ofstream(settings_.toStdString()) << c.settings;
    const QDateTime now = QDateTime::currentDateTime();
    // Without ages no history file is made here, so the child meets a home that has none.
    // Otherwise the history goes out of scope with this block, before the child opens the same
    // file.
    if (!c.step_ages_days.empty()) {
      std::optional<HistoryDb> history = HistoryDb::Open(HistoryFilePath(), nullptr);
      ASSERT_TRUE(history.has_value());
      for (const int age : c.step_ages_days) {
        const QDateTime start = now.addDays(-age);
        AddRun(*history, QStringLiteral("alice"), start, {start.addSecs(10)});
      }
    }
    const Output pruned = Cli({QStringLiteral("history"), QStringLiteral("--prune")});
    EXPECT_EQ(pruned.code, 0) << pruned.err.toStdString();
    EXPECT_EQ(pruned.err, QString());
    // The compared text stops at "step", so "pruned 2 steps" matches as well as a singular form
    // would.
    EXPECT_TRUE(pruned.out.startsWith(QStringLiteral("pruned %1 step").arg(c.pruned)))
        << pruned.out.toStdString();
    std::optional<HistoryDb> history = HistoryDb::Open(HistoryFilePath(), nullptr);
    ASSERT_TRUE(history.has_value());
    EXPECT_EQ(StepCount(*history), static_cast<qint64>(c.step_ages_days.size()) - c.pruned);
    // The runs stay, with their points.
    qint64 runs = 0;
    ASSERT_TRUE(history->ForEachRun(std::nullopt, QDateTime::fromMSecsSinceEpoch(0),
                                    [&](const RunRecord& run, const std::vector<StepRecord>&) {
                                      // An EXPECT, because the callback returns bool and an ASSERT
                                      // would not compile in it.
                                      EXPECT_EQ(run.points_after, std::optional<qint64>(105));
                                      ++runs;
                                      return true;
                                    }));
    EXPECT_EQ(runs, static_cast<qint64>(c.step_ages_days.size()));
  }
}

TEST_F(HistoryCommands, StatusOverADamagedHistoryListsTheSavedAccountsAndFails) {
  KeyStore keys(DefaultKeyStoreOptions());
  for (const char* name : {"alice", "Bob"})
    ASSERT_EQ(StoreAccount(name, {}, false, keys), SaveResult::kSaved);
  const QString file = HistoryFilePath();
  {
    // Enough runs today for pages of their own beyond the file's first pages, which then go bad.
    std::optional<HistoryDb> history = HistoryDb::Open(file, nullptr);
    ASSERT_TRUE(history.has_value());
    const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
    // Alternates the accounts, 150 runs each, so both have history today that the damage can hide.
    for (int i = 0; i < 300; ++i)
      AddRun(*history, i % 2 == 0 ? QStringLiteral("alice") : QStringLiteral("Bob"), start, {start});
  }
  QFile bytes(file);
  ASSERT_TRUE(bytes.open(QIODevice::ReadWrite));
  QByteArray content = bytes.readAll();
  ASSERT_GT(content.size(), 8 * 4096);
  // The first 4 * 4096 = 16384 bytes stay as they were, so the file still begins as a SQLite
  // database; everything after them becomes 'Z'. The replacement is as long as what it replaces,
  // so the size does not change, and the check above leaves more than 16384 bytes to spoil.
  content.replace(4 * 4096, content.size() - 4 * 4096, QByteArray(content.size() - 4 * 4096, 'Z'));
  // readAll left the position at the end; without the seek the damaged bytes would be appended.
  ASSERT_TRUE(bytes.seek(0));
  ASSERT_EQ(bytes.write(content), content.size());
  bytes.close();
  const QByteArray damaged = content;

  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "--json" : "plain");
    // The status run moves the damaged file away, so each output form needs it put back. Copies
    // set aside by the earlier pass go too, or the search below could pick up the wrong one.
    QFile::remove(file);
    for (const QString& aside :
         QDir(QFileInfo(file).absolutePath()).entryList({QStringLiteral("*.damaged-*")}))
      QFile::remove(QFileInfo(file).absolutePath() + u'/' + aside);
    QFile again(file);
    ASSERT_TRUE(again.open(QIODevice::WriteOnly));
    again.write(damaged);
    again.close();

    const Output status = Cli(json ? QStringList{QStringLiteral("status"), QStringLiteral("--json")}
                                   : QStringList{QStringLiteral("status")});
    EXPECT_NE(status.code, 0);
    if (json) {
      const QJsonArray all = QJsonDocument::fromJson(status.out.toUtf8()).array();
      ASSERT_EQ(all.size(), 2) << status.out.toStdString();
      EXPECT_EQ(all[0].toObject()[QStringLiteral("account")].toString(), QStringLiteral("alice"));
      EXPECT_EQ(all[1].toObject()[QStringLiteral("account")].toString(), QStringLiteral("Bob"));
      EXPECT_TRUE(all[0].toObject()[QStringLiteral("signed_in")].isNull());
    } else {
      // SkipEmptyParts drops the empty piece after the last line break, so two accounts give
      // exactly two lines.
      const QStringList lines = status.out.split(u'\n', Qt::SkipEmptyParts);
      ASSERT_EQ(lines.size(), 2) << status.out.toStdString();
      EXPECT_TRUE(lines[0].startsWith(QStringLiteral("alice\t"))) << lines[0].toStdString();
      EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Bob\t"))) << lines[1].toStdString();
    }
    // Set aside, kept whole, and the member told where.
    const QStringList aside = QDir(QFileInfo(file).absolutePath())
                                  .entryList({QStringLiteral("history.sqlite.damaged-*")}, QDir::Files);
    ASSERT_FALSE(aside.isEmpty());
    // Keeps a name that ends in a digit, as the time stamp does, and so passes over companion
    // files such as one ending in -wal. If none matches, value(0) gives an empty string and the
    // open below fails instead of an index running out of range.
    const QString kept = QFileInfo(file).absolutePath() + u'/' +
                         aside.filter(QRegularExpression(QStringLiteral("\\d$"))).value(0);
    // The expected message is built with HistoryOpeningWords, so this checks the case and both
    // paths; the wording itself is pinned in history_words_test.cpp.
    HistoryOpening said;
    said.what = HistoryOpened::kDamagedSetAside;
    said.file = file;
    said.set_aside = kept;
    EXPECT_TRUE(status.err.contains(QStringLiteral("qinglan-cli: ") + HistoryOpeningWords(said) + u'\n'))
        << status.err.toStdString();
    QFile kept_file(kept);
    ASSERT_TRUE(kept_file.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept_file.readAll(), damaged);
  }
}

TEST_F(HistoryCommands, AccountsAsJsonInTheFilesOrderWithTheirPasswordState) {
  EXPECT_EQ(Cli({QStringLiteral("accounts"), QStringLiteral("--json")}).out, QStringLiteral("[]\n"));
  KeyStore keys(DefaultKeyStoreOptions());
  // Saved in an order that sorting by name would reverse, so a sorted list fails. The quote in the
  // second name makes the output depend on JSON escaping.
  ASSERT_EQ(StoreAccount("zed", "secret", true, keys), SaveResult::kSaved);
  ASSERT_EQ(StoreAccount("a\"b", {}, false, keys), SaveResult::kSaved);
  const Output accounts = Cli({QStringLiteral("accounts"), QStringLiteral("--json")});
  EXPECT_EQ(accounts.code, 0) << accounts.err.toStdString();
  QJsonParseError error{};
  const QJsonArray all = QJsonDocument::fromJson(accounts.out.toUtf8(), &error).array();
  // Checked before the size, because text that does not parse also gives an empty array.
  ASSERT_EQ(error.error, QJsonParseError::NoError) << accounts.out.toStdString();
  ASSERT_EQ(all.size(), 2);
  EXPECT_EQ(all[0][QStringLiteral("account")].toString(), QStringLiteral("zed"));
  EXPECT_EQ(all[0][QStringLiteral("password")].toString(), QStringLiteral("remembered"));
  EXPECT_EQ(all[1][QStringLiteral("account")].toString(), QStringLiteral("a\"b"));
  EXPECT_EQ(all[1][QStringLiteral("password")].toString(), QStringLiteral("none"));
}

}  // namespace
}  // namespace qinglan
