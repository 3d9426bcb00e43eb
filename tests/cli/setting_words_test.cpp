// The settings file's warnings as both front ends print them on stderr: the key, the value (never a
// secret), why, and what stays.
#include "cli/setting_words.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace qinglan {
namespace {

TEST(SettingWords, EachWarningIsOneLineWithItsReasonAndNoSecret) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("settings.ini"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "MallHost=mall.example:0\n"
      "ServerInfoSource1=ftp://info.example\n"
      "NotifyServerChan=SCT s3cr3t\n"
      "Notify=sometimes\n");
  file.close();
  std::vector<SettingWarning> warnings;
  (void)ReadSettingsFile(std::filesystem::path(path.toStdString()), DefaultSettings(), &warnings);
  ASSERT_EQ(warnings.size(), 4u);
  std::vector<QString> lines;
  for (const SettingWarning& warning : warnings) lines.push_back(SettingWarningWords(warning));
  // The file's keys are read in name order.
  const auto line = [&](const char* key) {
    for (const SettingWarning& warning : warnings) {
      if (warning.key == QLatin1StringView(key)) return SettingWarningWords(warning).toStdString();
    }
    return std::string();
  };
  EXPECT_EQ(line("MallHost"), (path + QStringLiteral(": MallHost=mall.example:0 cannot be used (") +
                               SettingProblemWords(SettingProblem::kBadPort) +
                               QStringLiteral("); the default stays: mall.4399.com"))
                                  .toStdString());
  EXPECT_EQ(line("ServerInfoSource1"),
            (path + QStringLiteral(": ServerInfoSource1=ftp://info.example cannot be used (") +
             SettingProblemWords(SettingProblem::kNotHttpScheme) + QStringLiteral("); it stays unset"))
                .toStdString());
  EXPECT_EQ(line("NotifyServerChan"),
            (path + QStringLiteral(": NotifyServerChan=(hidden) cannot be used (") +
             SettingProblemWords(SettingProblem::kNotToken) + QStringLiteral("); it stays unset"))
                .toStdString());
  EXPECT_EQ(line("Notify"),
            (path + QStringLiteral(": Notify=sometimes cannot be used (") +
             SettingProblemWords(SettingProblem::kNotWhen) + QStringLiteral("); the default stays: problems"))
                .toStdString());
  for (const QString& said : lines)
    EXPECT_FALSE(said.contains(QStringLiteral("s3cr3t"))) << said.toStdString();
}

// Every reason has its words, each its own.
TEST(SettingWords, EveryProblemHasWordsOfItsOwn) {
  EXPECT_TRUE(SettingProblemWords(SettingProblem::kNone).isEmpty());
  std::vector<QString> seen;
  for (int k = static_cast<int>(SettingProblem::kNone) + 1;
       k <= static_cast<int>(SettingProblem::kNotAccountGap); ++k) {
    const QString words = SettingProblemWords(static_cast<SettingProblem>(k));
    SCOPED_TRACE(k);
    EXPECT_FALSE(words.isEmpty());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), words), 0) << words.toStdString();
    seen.push_back(words);
  }
}

}  // namespace
}  // namespace qinglan
