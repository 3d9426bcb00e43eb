// qinglan-cli history --csv and --json over a small history with awkward texts: quotes, commas,
// line breaks, a tab and other control characters, Chinese. The program runs as a user runs it,
// on a history file in a temporary folder.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <optional>
#include <string>

#include "history/history.h"
#include "support/qt_core_app.h"

namespace qinglan {
namespace {

QINGLAN_QT_CORE_APP_FOR_TESTS;

QString U(const char16_t* text) {
  return QString::fromUtf16(text);
}

struct Output {
  int code = -1;
  std::string out;
};

class HistoryExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    env_.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
    env_.insert(QStringLiteral("XDG_STATE_HOME"), dir_.filePath(QStringLiteral("state")));
    env_.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_STATE_HOME", dir_.filePath(QStringLiteral("state")).toUtf8());
    std::optional<HistoryDb> history = HistoryDb::Open(HistoryFilePath(), nullptr);
    ASSERT_TRUE(history.has_value());
    const QDateTime start(QDate::currentDate().addDays(-1), QTime(8, 0));
    start_ = start.toUTC().toString(Qt::ISODateWithMs);
    step_ = start.addSecs(10).toUTC().toString(Qt::ISODateWithMs);
    // The older run, with a step; then a newer one without steps or points.
    const qint64 run = history->BeginRun(QStringLiteral(u"a,\"b\""), FrontEnd::kCli, start);
    ASSERT_TRUE(history->AddStep(run, QStringLiteral(u"查看\n话题"), QString::fromUtf16(u"ok\r\n\"\x01\t\\/"),
                                 true, start.addSecs(10)));
    ASSERT_TRUE(history->EndRun(run, {Outcome::kNeedsYou, QStringLiteral(u"要输入验证码, 请\"登陆\""), 5,
                                      std::nullopt, QStringLiteral(u"签到成功"), start.addSecs(20), true}));
    const qint64 bob = history->BeginRun(QStringLiteral(u"bob"), FrontEnd::kWindow, start.addSecs(60));
    ASSERT_TRUE(history->EndRun(bob, {Outcome::kSkipped, {}, {}, {}, {}, start.addSecs(61), false}));
  }

  Output Cli(const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(env_);
    process.start(QStringLiteral(QINGLAN_CLI), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.readAllStandardError(), QByteArray());
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString()};
  }

  QTemporaryDir dir_;
  QProcessEnvironment env_ = QProcessEnvironment::systemEnvironment();
  QString start_;
  QString step_;
};

TEST_F(HistoryExport, CsvQuotesWhatNeedsQuotingAsRfc4180Says) {
  const Output csv = Cli({QStringLiteral("history"), QStringLiteral("--csv")});
  EXPECT_EQ(csv.code, 0);
  // UTF-8 out; narrow literals here are code-page bytes, so the texts are written as UTF-16.
  const QString expected =
      QStringLiteral(
          u"account,front_end,start,end,outcome,detail,points_before,points_after,sign_in_reply,"
          u"signed_in,step_time,task,reply,claimed\r\n") +
      // The newer run first; no steps: its four step columns are empty.
      U(u"bob,window,") + start_.left(14) + U(u"01:00.000Z,") + start_.left(14) +
      U(u"01:01.000Z,skipped,,,,,0,,,,\r\n") + U(u"\"a,\"\"b\"\"\",cli,") + start_ + QStringLiteral(",") +
      start_.left(14) + U(u"00:20.000Z,needs_you,") + U(u"\"要输入验证码, 请\"\"登陆\"\"\",5,,签到成功,1,") +
      // A control character in a field, a line break too, is written as \xHH: a field never breaks
      // its row, and the site's bytes never drive the terminal the table is shown on.
      step_ + U(u",查看\\x0a话题,") + QString::fromUtf16(u"\"ok\\x0d\\x0a\"\"\\x01\t\\/\",1\r\n");
  EXPECT_EQ(csv.out, expected.toUtf8().toStdString());
}

TEST_F(HistoryExport, JsonEscapesEveryControlCharacterAndReadsBackTheSame) {
  const Output json = Cli({QStringLiteral("history"), QStringLiteral("--json")});
  EXPECT_EQ(json.code, 0);
  // Escaped as JSON must be: no raw control character but the line breaks between members.
  EXPECT_NE(json.out.find(R"("reply": "ok\r\n\"\u0001\t\\/")"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find(QStringLiteral(uR"("task": "查看\n话题")").toUtf8().toStdString()),
            std::string::npos);
  for (const char c : json.out) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);

  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << json.out;
  const QJsonArray runs = document.array();
  ASSERT_EQ(runs.size(), 2);
  EXPECT_EQ(runs[0][QStringLiteral("account")].toString(), QStringLiteral("bob"));
  EXPECT_TRUE(runs[0][QStringLiteral("points_before")].isNull());
  EXPECT_EQ(runs[0][QStringLiteral("steps")].toArray().size(), 0);
  const QJsonObject run = runs[1].toObject();
  EXPECT_EQ(run[QStringLiteral("account")].toString(), QStringLiteral(u"a,\"b\""));
  EXPECT_EQ(run[QStringLiteral("start")].toString(), start_);
  EXPECT_EQ(run[QStringLiteral("outcome")].toString(), QStringLiteral("needs_you"));
  EXPECT_EQ(run[QStringLiteral("detail")].toString(), QStringLiteral(u"要输入验证码, 请\"登陆\""));
  EXPECT_EQ(run[QStringLiteral("points_before")].toInt(), 5);
  EXPECT_TRUE(run[QStringLiteral("points_after")].isNull());
  EXPECT_TRUE(run[QStringLiteral("signed_in")].toBool());
  const QJsonArray steps = run[QStringLiteral("steps")].toArray();
  ASSERT_EQ(steps.size(), 1);
  EXPECT_EQ(steps[0][QStringLiteral("task")].toString(), QStringLiteral(u"查看\n话题"));
  EXPECT_EQ(steps[0][QStringLiteral("reply")].toString(), QString::fromUtf16(u"ok\r\n\"\x01\t\\/"));
  EXPECT_EQ(steps[0][QStringLiteral("time")].toString(), step_);
  EXPECT_TRUE(steps[0][QStringLiteral("claimed")].toBool());

  // Nothing in the days asked: an empty array, an empty table.
  EXPECT_EQ(Cli({QStringLiteral("history"), QStringLiteral("--json"), QStringLiteral("--account"),
                 QStringLiteral("nobody")})
                .out,
            "[]\n");
}

}  // namespace
}  // namespace qinglan
