// The steps several qinglan-cli commands share: the history opened to read, the saved accounts, the
// account a name given on the command line means, the settings with their warnings said.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

#include "account/account_store.h"
#include "core/settings.h"
#include "history/history.h"
#include "notify/send.h"
#include "runs/run_service.h"
#include "text/text.h"

namespace qinglan::cli {

// The history as a command that only reads it has it: the file itself, read-only, or a copy of it in
// a temporary folder that goes when this does (after the history is closed).
class HistoryToRead {
 public:
  // Opens the history read-only: the file is never changed, and a read-only file reads. Only a file
  // that must be brought up to date first, or that cannot be read in place, is read through a copy.
  // No file yet reads as an empty history, without making one. Nothing, said on stderr, when the
  // file cannot be read. A damaged file reads as an empty history, Damaged() then true; say_damage:
  // that is said on stderr too.
  static std::optional<HistoryToRead> Open(bool say_damage = true);

  HistoryDb& operator*() { return *history_; }
  HistoryDb* operator->() { return &*history_; }
  // The file was damaged and what reads here is an empty history in its place (said on stderr).
  [[nodiscard]] bool Damaged() const { return damaged_; }

 private:
  HistoryToRead() = default;
  std::unique_ptr<QTemporaryDir> copy_folder_;  // declared first: removed after the history closes
  std::optional<HistoryDb> history_;
  bool damaged_ = false;
};

// The history opened as a run opens it (RunService): brought up to date, a damaged file set aside
// and a new one started, rows a gone run left running closed; what that did said on stderr.
class HistoryToWrite {
 public:
  HistoryToWrite();
  // Nothing, said on stderr, when the file cannot be opened.
  HistoryDb* History();

 private:
  RunService service_;
};

// The settings, each warning about them said on stderr.
Settings LoadSettingsSaid();

// A settings file holding notice tokens or passwords that others may read is said so, at each run.
void WarnOfOpenSettings(const Settings& settings);

// The saved accounts' names as UTF-8, in the account file's order.
QStringList SavedNames();

// The saved account a name given on the command line means: the one spelt so, else the one equal
// but for ASCII case; the name as given when none is.
Text SavedSpelling(const QString& given, const std::vector<SavedAccount>& saved);

// The account a name given on the command line means, as code page 936; nothing, said why on stderr
// after called, when the name is empty, holds a control character or a character the code page lacks.
std::optional<Text> AccountNamed(const QString& called, const QString& given);

// The account the command's first positional argument names; nothing, said why, when none is named
// or the name cannot be an account's.
std::optional<Text> FirstAccountNamed(const QString& called, const QCommandLineParser& parser);

// Removes the steps older than keep_days; say: tell what it freed. The exit code.
int PruneHistory(HistoryDb& history, int keep_days, bool say);

// Points as a column shows them: "?" when unknown.
QString Points(const std::optional<qint64>& points);

}  // namespace qinglan::cli
