// The history file itself: where it lives, its modes, its layout and versions, and what happens to
// a file that is not ours to write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>
#include <string>
#include <string_view>

#include "account/private_home.h"
#include "history/history.h"
#include "history/raw_database.h"

namespace qinglan {
namespace {

using test_support::ModeOf;
using test_support::PrivateHome;
using test_support::RawDatabase;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;

std::string Str(const QString& text) {
  return text.toStdString();
}

// The first layout exactly as the first release writes it; a later layout must still read it. Two
// runs: one that signed in, one that a captcha stopped with its points unknown.
void WriteVersion1(const QString& file) {
  const RawDatabase raw(file);
  raw.Exec({
      u"CREATE TABLE runs (id INTEGER PRIMARY KEY, account TEXT NOT NULL COLLATE NOCASE,"
      " front_end TEXT NOT NULL CHECK (front_end IN ('window', 'cli')), start_ms INTEGER NOT NULL,"
      " end_ms INTEGER, outcome TEXT NOT NULL"
      " CHECK (outcome IN ('running', 'done', 'failed', 'needs_you', 'skipped')),"
      " detail TEXT NOT NULL DEFAULT '', points_before INTEGER, points_after INTEGER,"
      " sign_in_reply TEXT NOT NULL DEFAULT '')",
      u"CREATE INDEX runs_by_account ON runs (account, start_ms)",
      u"CREATE INDEX runs_by_start ON runs (start_ms)",
      u"CREATE TABLE steps (id INTEGER PRIMARY KEY, run INTEGER NOT NULL REFERENCES runs (id),"
      " task TEXT NOT NULL, reply TEXT NOT NULL, time_ms INTEGER NOT NULL)",
      u"CREATE INDEX steps_by_run ON steps (run)",
      u"CREATE INDEX steps_by_time ON steps (time_ms)",
      u"INSERT INTO runs VALUES (7, '旧账号', 'window', 1700000000000, 1700000060000, 'done', '', 3, 4, "
      u"'签到成功')",
      u"INSERT INTO steps VALUES (1, 7, '浏览主页', '成功', 1700000030000)",
      u"INSERT INTO runs VALUES (9, 'bob', 'cli', 1700000100000, 1700000110000, 'needs_you', '要验证码',"
      u" NULL, NULL, '')",
      u"PRAGMA application_id = 1363953747",
      u"PRAGMA user_version = 1",
  });
}

// Version 2: version 1 and the boxes of the window's one-click runs.
void WriteVersion2(const QString& file) {
  WriteVersion1(file);
  const RawDatabase raw(file);
  raw.Exec({
      u"CREATE TABLE task_boxes (account TEXT PRIMARY KEY COLLATE NOCASE, boxes TEXT NOT NULL,"
      " time_ms INTEGER NOT NULL)",
      u"INSERT INTO task_boxes VALUES ('旧账号', 'a9,b1', 1700000000000)",
      u"PRAGMA user_version = 2",
  });
}

class HistoryFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(home_.valid()); }
  [[nodiscard]] QString Folder() const { return home_.root() + QStringLiteral(u"/data/qinglan"); }
  [[nodiscard]] QString File() const { return Folder() + QStringLiteral(u"/history.sqlite"); }
  // Files in the folder beside the history file and its companions; a -shm (SQLite's index of a
  // -wal, rebuilt from it) aside.
  [[nodiscard]] QStringList Others() const {
    QStringList names = QDir(Folder()).entryList(QDir::Files | QDir::Hidden);
    names.removeIf([](const QString& name) {
      return name == u"history.sqlite" || name == u"history.sqlite-wal" || name.endsWith(u"-shm");
    });
    return names;
  }
  void MakeFolder() const { ASSERT_TRUE(QDir().mkpath(Folder())); }

  PrivateHome home_;
};

TEST_F(HistoryFile, LivesInTheDataFolderAnAbsoluteXdgDataHomeNames) {
  const QByteArray old_home = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(home_.root()));
  EXPECT_EQ(HistoryFilePath(), File());
  qputenv("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(HistoryFilePath(), home_.root() + QStringLiteral(u"/.local/share/qinglan/history.sqlite"));
  qunsetenv("XDG_DATA_HOME");
  EXPECT_EQ(HistoryFilePath(), home_.root() + QStringLiteral(u"/.local/share/qinglan/history.sqlite"));
  qputenv("HOME", old_home);
}

TEST_F(HistoryFile, IsOwnerOnlyInOwnerOnlyFoldersWhateverTheUmask) {
  const mode_t old_umask = ::umask(0);
  HistoryOpening said;
  {
    std::optional<HistoryDb> history = HistoryDb::Open(File(), &said);
    ASSERT_TRUE(history.has_value()) << Str(said.error);
    ASSERT_GT(history->BeginRun(QStringLiteral(u"a"), FrontEnd::kCli), 0);
    EXPECT_EQ(ModeOf(File()), 0600);
    EXPECT_EQ(ModeOf(File() + QStringLiteral(u"-wal")), 0600) << "the WAL holds the newest rows";
    EXPECT_EQ(ModeOf(File() + QStringLiteral(u"-shm")), 0600);
    EXPECT_EQ(ModeOf(Folder()), 0700);
    EXPECT_EQ(ModeOf(home_.data_home()), 0700) << "missing parents are made owner-only too";
    const RawDatabase raw(File());
    EXPECT_EQ(raw.Value(QStringLiteral(u"PRAGMA journal_mode")).toString(), QStringLiteral(u"wal"));
  }
  ::umask(old_umask);

  // One found open to others (an older copy, a restored backup) is closed to them, rows kept.
  ASSERT_EQ(::chmod(QFile::encodeName(File()).constData(), 0644), 0);
  std::optional<HistoryDb> again = HistoryDb::Open(File(), &said);
  ASSERT_TRUE(again.has_value()) << Str(said.error);
  EXPECT_EQ(ModeOf(File()), 0600);
  EXPECT_EQ(again->Runs(std::nullopt, {}).size(), 1u);
}

// The layout is the whole of what a run leaves: its columns hold what the calls were given, and
// none is there for a password or a cookie.
TEST_F(HistoryFile, LayoutHasColumnsForRunsAndStepsAndNoneForSecrets) {
  ASSERT_TRUE(HistoryDb::Open(File(), nullptr).has_value());
  const RawDatabase raw(File());
  EXPECT_EQ(
      raw.Column(QStringLiteral(u"SELECT name FROM pragma_table_info('runs')")).join(u' ').toStdString(),
      "id account front_end start_ms end_ms outcome detail points_before points_after sign_in_reply "
      "signed_in reason");
  EXPECT_EQ(
      raw.Column(QStringLiteral(u"SELECT name FROM pragma_table_info('steps')")).join(u' ').toStdString(),
      "id run task reply time_ms claimed");
  EXPECT_EQ(raw.Column(QStringLiteral(u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))
                .join(u' ')
                .toStdString(),
            "notices runs steps task_boxes");
  EXPECT_EQ(raw.Column(QStringLiteral(u"SELECT name FROM pragma_table_info('task_boxes')"))
                .join(u' ')
                .toStdString(),
            "account boxes time_ms");
  EXPECT_EQ(
      raw.Column(QStringLiteral(u"SELECT name FROM pragma_table_info('notices')")).join(u' ').toStdString(),
      "id time_ms channel sent detail");
}

TEST_F(HistoryFile, OlderFilesAreBroughtToTheCurrentLayoutKeepingTheirRows) {
  struct Case {
    const char* what;
    void (*make)(const QString& file);
    std::size_t runs;
    bool boxes;  // the file had the boxes of a window run
  };
  const Case cases[] = {
      {"an empty file", [](const QString& file) { ASSERT_TRUE(WriteFileBytes(file, "")); }, 0, false},
      {"a database with nothing in it (version 0)",
       [](const QString& file) {
         const RawDatabase raw(file);
         raw.Exec({u"CREATE TABLE t (x)", u"DROP TABLE t"});
       },
       0, false},
      {"version 1, written by hand", WriteVersion1, 2, false},
      {"version 2, written by hand", WriteVersion2, 2, true},
  };
  const auto indexes = [](const RawDatabase& raw) {
    return raw
        .Column(QStringLiteral(
            u"SELECT tbl_name || '.' || name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"
            u" ORDER BY tbl_name, name"))
        .join(u' ')
        .toStdString();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(Folder()).removeRecursively();
    MakeFolder();
    c.make(File());
    HistoryOpening said;
    said.what = HistoryOpened::kDamagedSetAside;  // stale: Open makes it quiet
    std::optional<HistoryDb> history = HistoryDb::Open(File(), &said);
    ASSERT_TRUE(history.has_value()) << Str(said.error);
    EXPECT_EQ(said.what, HistoryOpened::kQuiet) << Str(said.error);
    const std::vector<RunRecord> runs = history->Runs(std::nullopt, {});
    ASSERT_EQ(runs.size(), c.runs);
    if (c.runs == 2) {
      // Newest first: bob's, then the one that signed in.
      EXPECT_EQ(runs[1].id, 7);
      EXPECT_EQ(runs[1].account, QStringLiteral(u"旧账号"));
      EXPECT_EQ(runs[1].outcome, Outcome::kDone);
      EXPECT_EQ(runs[1].points_after, std::optional<qint64>(4));
      EXPECT_EQ(runs[1].sign_in_reply, QStringLiteral(u"签到成功"));
      EXPECT_TRUE(runs[1].signed_in) << "an old run with a sign-in reply signed in";
      EXPECT_EQ(runs[0].id, 9);
      EXPECT_EQ(runs[0].detail, QStringLiteral(u"要验证码"));
      EXPECT_FALSE(runs[0].signed_in);
      EXPECT_EQ(runs[0].points_before, std::nullopt) << "unknown points stay unknown";
      EXPECT_EQ(runs[0].points_after, std::nullopt);
      const std::vector<StepRecord> steps = history->Steps(7);
      ASSERT_EQ(steps.size(), 1u);
      EXPECT_EQ(steps[0].reply, QStringLiteral(u"成功"));
      EXPECT_FALSE(steps[0].claimed) << "old steps never said what they claimed";
    }
    // Version 2's table: the boxes of a window run, by account without ASCII case.
    EXPECT_EQ(history->TaskBoxes(QStringLiteral(u"旧账号")).has_value(), c.boxes);
    EXPECT_FALSE(history->TaskBoxes(QStringLiteral(u"Qinglan")).has_value());
    ASSERT_TRUE(
        history->SaveTaskBoxes(QStringLiteral(u"qinglan"), {QStringLiteral(u"a9"), QStringLiteral(u"b1")}));
    ASSERT_TRUE(history->SaveTaskBoxes(QStringLiteral(u"QINGLAN"), {QStringLiteral(u"c6")}));
    EXPECT_EQ(history->TaskBoxes(QStringLiteral(u"Qinglan")),
              std::optional<QStringList>(QStringList{QStringLiteral(u"c6")}));
    ASSERT_TRUE(history->SaveTaskBoxes(QStringLiteral(u"none"), {}));
    EXPECT_EQ(history->TaskBoxes(QStringLiteral(u"none")), std::optional<QStringList>(QStringList()));
    // Version 4: the notices of a run's end, each channel's.
    EXPECT_TRUE(history->AddNotice({{}, QStringLiteral(u"webhook"), false, QStringLiteral(u"HTTP 500")}))
        << Str(history->LastError());
    ASSERT_EQ(history->Notices().size(), 1u);
    EXPECT_EQ(history->Notices()[0].detail, QStringLiteral(u"HTTP 500"));
    // Version 3: a run can end interrupted, with the facts of what it did.
    const qint64 run = history->BeginRun(QStringLiteral(u"新账号"), FrontEnd::kWindow);
    EXPECT_TRUE(history->AddStep(run, QStringLiteral(u"t"), QStringLiteral(u"r"), true))
        << Str(history->LastError());
    EXPECT_FALSE(history->AddStep(run + 100, QStringLiteral(u"t"), QStringLiteral(u"r"), true))
        << "a step still needs its run";
    RunEnd end{Outcome::kInterrupted, QStringLiteral(u"窗口关闭了")};
    end.signed_in = true;
    EXPECT_TRUE(history->EndRun(run, end)) << Str(history->LastError());
    EXPECT_EQ(history->Runs(QStringLiteral(u"新账号"), {}).at(0).outcome, Outcome::kInterrupted);
    history.reset();
    const RawDatabase raw(File());
    EXPECT_EQ(raw.Int(QStringLiteral(u"PRAGMA user_version")), 5);
    EXPECT_EQ(raw.Int(QStringLiteral(u"PRAGMA application_id")), 0x514C4853);
    EXPECT_EQ(raw.Value(QStringLiteral(u"PRAGMA integrity_check")).toString(), QStringLiteral(u"ok"));
    EXPECT_EQ(indexes(raw),
              "notices.notices_by_time runs.runs_by_account runs.runs_by_start runs.runs_running "
              "steps.steps_by_run steps.steps_by_time");
    EXPECT_EQ(raw.Int(QStringLiteral(u"SELECT count(*) FROM steps WHERE claimed = 1")), 1);
    EXPECT_EQ(raw.Int(QStringLiteral(u"SELECT count(*) FROM runs WHERE signed_in = 1")), c.runs == 2 ? 2 : 1);
    EXPECT_TRUE(Others().isEmpty()) << Str(Others().join(u' '));
  }
}

// The CHECKs of the layout made anew still hold: an unknown outcome or a fact other than 0 or 1
// is refused, whoever writes it.
TEST_F(HistoryFile, TheRebuiltRunsTableRefusesWhatNoVersionWrites) {
  MakeFolder();
  WriteVersion2(File());
  ASSERT_TRUE(HistoryDb::Open(File(), nullptr).has_value());
  const RawDatabase raw(File());
  const char16_t* refused[] = {
      u"UPDATE runs SET outcome = 'lost' WHERE id = 7",
      u"UPDATE runs SET signed_in = 2 WHERE id = 7",
      u"UPDATE steps SET claimed = -1 WHERE id = 1",
      u"UPDATE runs SET signed_in = NULL WHERE id = 7",
  };
  for (const char16_t* statement : refused) {
    EXPECT_FALSE(raw.TryExec(QString::fromUtf16(statement))) << QString::fromUtf16(statement).toStdString();
  }
  EXPECT_TRUE(raw.TryExec(QStringLiteral(u"UPDATE runs SET outcome = 'interrupted' WHERE id = 7")));
}

TEST_F(HistoryFile, AFileOfANewerVersionIsLeftAsItIsAndNotOpened) {
  MakeFolder();
  {
    const RawDatabase raw(File());
    raw.Exec({u"CREATE TABLE runs (id INTEGER PRIMARY KEY, account TEXT, wholly_new TEXT)",
              u"INSERT INTO runs VALUES (1, 'a', 'b')", u"PRAGMA application_id = 1363953747",
              u"PRAGMA user_version = 99"});
  }
  const std::optional<std::string> before = ReadFileBytes(File());
  ASSERT_TRUE(before.has_value());
  for (int attempt = 0; attempt < 2; ++attempt) {
    HistoryOpening said;
    EXPECT_FALSE(HistoryDb::Open(File(), &said).has_value());
    EXPECT_EQ(said.what, HistoryOpened::kNewer) << Str(said.error);
    EXPECT_EQ(said.file, File());
    EXPECT_EQ(said.version, 99);
    EXPECT_LT(said.known_version, 99);
    EXPECT_GT(said.known_version, 0);
  }
  EXPECT_EQ(ReadFileBytes(File()), before);
  EXPECT_TRUE(Others().isEmpty()) << Str(Others().join(u' '));
}

// Files that cannot be ours to write: each is renamed with its bytes whole, the caller is told,
// and a new history takes its place.
TEST_F(HistoryFile, ADamagedFileOrAnotherProgramsDatabaseIsSetAsideAndANewOneMade) {
  struct Case {
    const char* what;
    void (*make)(const QString& file);
    const char* kind;
  };
  const Case cases[] = {
      {"text, not a database",
       [](const QString& file) { ASSERT_TRUE(WriteFileBytes(file, std::string(5000, 'x') + "\n")); },
       "damaged"},
      {"a database header over rubbish",
       [](const QString& file) {
         std::string bytes("SQLite format 3\0", 16);
         for (int i = 0; i < 8000; ++i) bytes.push_back(static_cast<char>(i * 7919 % 251));
         ASSERT_TRUE(WriteFileBytes(file, bytes));
       },
       "damaged"},
      // Opening does not read the whole file; the write that meets the damage leaves the mark
      // that makes the next open check it.
      {"our file with its tables overwritten, found by a write",
       [](const QString& file) {
         {
           std::optional<HistoryDb> history = HistoryDb::Open(file, nullptr);
           ASSERT_TRUE(history.has_value());
           for (int i = 0; i < 200; ++i) {
             const qint64 run = history->BeginRun(QStringLiteral(u"account %1").arg(i), FrontEnd::kCli);
             history->AddStep(run, QString(200, u'任'), QString(200, u'务'));
           }
         }
         std::optional<std::string> bytes = ReadFileBytes(file);
         ASSERT_TRUE(bytes.has_value());
         ASSERT_GT(bytes->size(), 8u * 4096);
         bytes->replace(2 * 4096, bytes->size() - 2 * 4096, std::string(bytes->size() - 2 * 4096, '\x5a'));
         ASSERT_TRUE(WriteFileBytes(file, *bytes));
         std::optional<HistoryDb> history = HistoryDb::Open(file, nullptr);
         ASSERT_TRUE(history.has_value()) << "the damage is not looked for at open";
         EXPECT_EQ(history->BeginRun(QStringLiteral(u"a"), FrontEnd::kCli), 0);
         EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral(u".check")));
       },
       "damaged"},
      {"another program's database without a version",
       [](const QString& file) {
         const RawDatabase raw(file);
         raw.Exec({u"CREATE TABLE notes (body TEXT)", u"INSERT INTO notes VALUES ('mine')"});
       },
       "foreign"},
      {"another program's database with a version of its own",
       [](const QString& file) {
         const RawDatabase raw(file);
         raw.Exec({u"CREATE TABLE runs (id INTEGER PRIMARY KEY, laps INTEGER)", u"PRAGMA user_version = 1"});
       },
       "foreign"},
      {"another program's database, marked as its own",
       [](const QString& file) {
         const RawDatabase raw(file);
         raw.Exec({u"PRAGMA application_id = 42", u"PRAGMA user_version = 9"});
       },
       "foreign"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(Folder()).removeRecursively();
    MakeFolder();
    c.make(File());
    const std::optional<std::string> bytes = ReadFileBytes(File());
    ASSERT_TRUE(bytes.has_value());

    HistoryOpening said;
    std::optional<HistoryDb> history = HistoryDb::Open(File(), &said);
    ASSERT_TRUE(history.has_value()) << Str(said.error);
    // Our damaged file goes with its -wal.
    const QStringList set_aside = Others().filter(QRegularExpression(QStringLiteral(u"\\d$")));
    ASSERT_EQ(set_aside.size(), 1u) << Str(Others().join(u' '));
    const QString aside = set_aside[0];
    EXPECT_TRUE(Others().size() == 1 || Others() == QStringList({aside, aside + QStringLiteral(u"-wal")}))
        << Str(Others().join(u' '));
    EXPECT_TRUE(aside.startsWith(QStringLiteral(u"history.sqlite.%1-").arg(QString::fromLatin1(c.kind))))
        << Str(aside);
    EXPECT_EQ(ReadFileBytes(Folder() + u'/' + aside), bytes) << "set aside as it was";
    EXPECT_EQ(said.what, std::string_view(c.kind) == "damaged" ? HistoryOpened::kDamagedSetAside
                                                               : HistoryOpened::kForeignSetAside);
    EXPECT_EQ(said.file, File());
    EXPECT_EQ(said.set_aside, Folder() + u'/' + aside);
    EXPECT_EQ(ModeOf(File()), 0600);

    EXPECT_TRUE(history->Runs(std::nullopt, {}).empty());
    EXPECT_GT(history->BeginRun(QStringLiteral(u"a"), FrontEnd::kCli), 0) << Str(history->LastError());
    history.reset();
    ASSERT_TRUE(HistoryDb::Open(File(), &said).has_value());
    EXPECT_EQ(said.what, HistoryOpened::kQuiet) << "the new file is ours: " << Str(said.error);
  }
}

// SQLite pairs a database with the -wal beside it; one left by the set-aside file must go with
// it, or the new file would be paired with it (SQLite drops a -wal beside an empty database).
TEST_F(HistoryFile, TheWalBesideASetAsideFileGoesWithIt) {
  MakeFolder();
  const std::string wal = "the newest pages of a lost database " + std::string(4000, '\x01');
  ASSERT_TRUE(WriteFileBytes(File(), std::string(4096, '#')));
  ASSERT_TRUE(WriteFileBytes(File() + QStringLiteral(u"-wal"), wal));
  HistoryOpening said;
  std::optional<HistoryDb> history = HistoryDb::Open(File(), &said);
  ASSERT_TRUE(history.has_value()) << Str(said.error);
  EXPECT_GT(history->BeginRun(QStringLiteral(u"a"), FrontEnd::kCli), 0);
  QStringList others = Others();
  ASSERT_EQ(others.size(), 2u) << Str(others.join(u' '));
  others.sort();
  EXPECT_EQ(others[0] + QStringLiteral(u"-wal"), others[1]);
  EXPECT_EQ(ReadFileBytes(Folder() + u'/' + others[1]), wal);
  EXPECT_NE(ReadFileBytes(File() + QStringLiteral(u"-wal")), wal);
}

TEST_F(HistoryFile, AFileSetAsideTwiceInOneSecondKeepsBothCopies) {
  MakeFolder();
  for (const char* junk : {"first junk", "second junk"}) {
    ASSERT_TRUE(WriteFileBytes(File(), std::string(4096, '#') + junk));
    HistoryOpening said;
    ASSERT_TRUE(HistoryDb::Open(File(), &said).has_value());
    EXPECT_EQ(said.what, HistoryOpened::kDamagedSetAside);
  }
  const QStringList others = Others();
  ASSERT_EQ(others.size(), 2u) << Str(others.join(u' '));
  QStringList contents;
  for (const QString& name : others)
    contents << QString::fromStdString(*ReadFileBytes(Folder() + u'/' + name)).right(11);
  contents.sort();
  EXPECT_EQ(contents.join(u','), QStringLiteral(u"#first junk,second junk"));
}

TEST_F(HistoryFile, APathThatCannotBeAFileIsRefusedWithAMessage) {
  ASSERT_TRUE(QDir().mkpath(File()));  // a folder where the file should be
  HistoryOpening said;
  EXPECT_FALSE(HistoryDb::Open(File(), &said).has_value());
  EXPECT_EQ(said.what, HistoryOpened::kCannotOpen);
  EXPECT_EQ(said.why, HistoryCannot::kError);
  EXPECT_EQ(said.file, File());
  EXPECT_FALSE(said.error.isEmpty());
  EXPECT_TRUE(QFileInfo(File()).isDir());
}

// Each object has its own connection: closing or moving one leaves the others working.
TEST_F(HistoryFile, ManyObjectsOnOneFileInOneProcessEachWork) {
  std::optional<HistoryDb> first = HistoryDb::Open(File(), nullptr);
  std::optional<HistoryDb> second = HistoryDb::Open(File(), nullptr);
  ASSERT_TRUE(first.has_value() && second.has_value());
  const qint64 a = first->BeginRun(QStringLiteral(u"a"), FrontEnd::kWindow);
  const qint64 b = second->BeginRun(QStringLiteral(u"b"), FrontEnd::kCli);
  EXPECT_NE(a, b);
  first.reset();
  EXPECT_TRUE(second->EndRun(b, RunEnd{})) << Str(second->LastError());
  HistoryDb moved = std::move(*second);
  second.reset();
  EXPECT_TRUE(moved.AddStep(b, QStringLiteral(u"t"), QStringLiteral(u"r"))) << Str(moved.LastError());
  std::optional<HistoryDb> third = HistoryDb::Open(File(), nullptr);
  ASSERT_TRUE(third.has_value());
  moved = std::move(*third);
  EXPECT_EQ(moved.Runs(std::nullopt, {}).size(), 2u);
  EXPECT_EQ(moved.Steps(b).size(), 1u);
}

}  // namespace
}  // namespace qinglan
