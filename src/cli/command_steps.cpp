/*
 * Opens the history for reading or writing, loads the settings with their warnings, and turns an
 * account name typed by a person into the code page 936 name the stores use. The functions say
 * their own failures on stderr and return an empty optional or an exit code, so a caller only has
 * to stop. FirstAccountNamed leads to AccountNamed, which leans on SavedSpelling to find the saved
 * form.
 */
#include "cli/command_steps.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "cli/daily_run.h"
#include "cli/history_words.h"
#include "cli/notices.h"
#include "cli/output.h"
#include "cli/setting_words.h"
#include "core/qt_text.h"

namespace qinglan::cli {

std::optional<HistoryToRead> HistoryToRead::Open(bool say_damage) {
  const QString file = HistoryFilePath();
  HistoryToRead reading;
  // The null second argument drops what this attempt could say: a failure here is not final, since
  // the copy below is tried next and reports for itself.
  reading.history_ = HistoryDb::OpenToRead(file, nullptr);
  if (reading.history_) return reading;
  reading.copy_folder_ = std::make_unique<QTemporaryDir>();
  const QTemporaryDir& folder = *reading.copy_folder_;
  const QString copy = folder.filePath(QStringLiteral("history.sqlite"));
  if (!folder.isValid()) {
    Err("qinglan-cli: " + Said(QCoreApplication::translate(
                              "qinglan-cli", "cannot make a temporary folder to read the history in")));
    return std::nullopt;
  }
  if (QFileInfo::exists(file)) {
    // The write-ahead log holds the latest writes until they are folded into the file.
    for (const QString& suffix : {QStringLiteral("-wal"), QString()}) {
      // The log is copied before the file, so writes folded into the file between the two copies
      // are still picked up with the file. A log that does not exist is skipped; a copy that fails
      // ends the opening.
      if (QFileInfo::exists(file + suffix) && !QFile::copy(file + suffix, copy + suffix)) {
        Err("qinglan-cli: " +
            Said(QCoreApplication::translate("qinglan-cli", "cannot read the history file %1")
                     .arg(file + suffix)));
        return std::nullopt;
      }
    }
  }
  HistoryOpening said;
  reading.history_ = HistoryDb::Open(copy, &said);
  if (!reading.history_) {
    Err("qinglan-cli: " +
        Said(QCoreApplication::translate(
                 "qinglan-cli",
                 "cannot read the history file %1 (written by a newer version, or not readable)")
                 .arg(file)));
    return std::nullopt;
  }
  // Whatever the opening had to say about the copy counts as damage, even when the caller asked
  // not to have it printed.
  reading.damaged_ = said.Said();
  if (reading.damaged_ && say_damage) {
    Err("qinglan-cli: " + Said(QCoreApplication::translate("qinglan-cli",
                                                           "the history file %1 is damaged and was not read; "
                                                           "the next run sets it aside and starts a new one")
                                   .arg(file)));
  }
  return reading;
}

HistoryToWrite::HistoryToWrite() : service_(HistoryFilePath(), FrontEnd::kCli) {
  // Set before anyone can call History(), so that the first opening already has somewhere to
  // report.
  service_.history_message = [](const HistoryOpening& said) {
    Err(QStringLiteral("qinglan-cli: ") + HistoryOpeningWords(said));
  };
}

HistoryDb* HistoryToWrite::History() {
  return service_.History();
}

Settings LoadSettingsSaid() {
  std::vector<SettingWarning> warnings;
  Settings settings = LoadSettings(&warnings);
  for (const SettingWarning& warning : warnings)
    Err("qinglan-cli: " + SettingWarningWords(warning).toStdString());
  return settings;
}

void WarnOfOpenSettings(const Settings& settings) {
  if (const std::optional<std::filesystem::path> file = SettingsFilePath()) {
    if (const std::optional<std::string> warning = SettingsPrivacyWarning(settings.notify, *file))
      Err(*warning);
  }
}

QStringList SavedNames() {
  QStringList names;
  for (const Text& name : SavedAccountNames()) names << QString::fromStdString(Utf8(name));
  return names;
}

Text SavedSpelling(const QString& given, const std::vector<SavedAccount>& saved) {
  // The exact pass covers the whole list before the loose one starts: with Bob and bob both saved,
  // typing "bob" finds bob even when Bob is listed first.
  for (const bool exact : {true, false}) {
    for (const SavedAccount& account : saved) {
      const QString name = QString::fromStdString(Utf8(account.name));
      if (exact ? name == given : SameAccountName(name, given)) return account.name;
    }
  }
  return ToCodePage(given);
}

std::optional<Text> AccountNamed(const QString& called, const QString& given) {
  const auto refuse = [&](const QString& why) {
    Err(called + QStringLiteral(": ") + why);
    return std::nullopt;
  };
  if (given.trimmed().isEmpty())
    return refuse(QCoreApplication::translate("qinglan-cli", "name the account"));
  for (const QChar c : given) {
    // Refuses the controls below 0x20, then DEL and the controls up to 0x9f.
    if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f)) {
      return refuse(QCoreApplication::translate("qinglan-cli", "an account name holds no control character"));
    }
  }
  // The names alone: no remembered password is opened for it.
  std::vector<SavedAccount> saved;
  for (Text& listed : SavedAccountNames()) saved.push_back(SavedAccount{std::move(listed), {}});
  const Text name = SavedSpelling(given, saved);
  // A character the code page lacks does not survive the way there and back, so the texts differ.
  // Case is ignored because SavedSpelling may have answered with the saved form: "BOB" typed and
  // "bob" saved must pass.
  if (FromCodePage(name).compare(given, Qt::CaseInsensitive) != 0) {
    return refuse(QCoreApplication::translate(
        "qinglan-cli",
        "the account name holds a character code page 936 lacks, which the site's names never do"));
  }
  return name;
}

std::optional<Text> FirstAccountNamed(const QString& called, const QCommandLineParser& parser) {
  if (parser.positionalArguments().isEmpty()) {
    Err(called + QStringLiteral(": ") + QCoreApplication::translate("qinglan-cli", "name the account"));
    Err(QCoreApplication::translate("qinglan-cli", "Try --help."));
    return std::nullopt;
  }
  return AccountNamed(called, parser.positionalArguments().first());
}

int PruneHistory(HistoryDb& history, int keep_days, bool say) {
  const Pruned pruned = history.Prune(keep_days);
  // A prune that was not done ends as kExitFailed even when say is false; say only governs the
  // report of success.
  if (!pruned.done) {
    Err("qinglan-cli: " +
        Said(QCoreApplication::translate("qinglan-cli", "the history could not be pruned: %1")
                 .arg(PruneFailureWords(pruned))));
    return kExitFailed;
  }
  if (say) {
    Out(QCoreApplication::translate("qinglan-cli", "pruned %1 older than %2; the file is %3 smaller")
            .arg(QString::fromStdString(Amount(pruned.steps, Noun::kStep)),
                 QString::fromStdString(Amount(keep_days, Noun::kDay)),
                 QString::fromStdString(Amount(pruned.bytes, Noun::kByte))));
  }
  return kExitDone;
}

QString Points(const std::optional<qint64>& points) {
  return points ? QString::number(*points) : QStringLiteral(u"?");
}

}  // namespace qinglan::cli
