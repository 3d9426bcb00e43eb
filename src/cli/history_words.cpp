#include "cli/history_words.h"

#include <QCoreApplication>

namespace qinglan {

namespace {

QString CannotWords(const HistoryOpening& opening) {
  switch (opening.why) {
    case HistoryCannot::kError:
      return opening.error;
    case HistoryCannot::kChangedWhileOpening:
      return QCoreApplication::translate("HistoryDb",
                                         "another program changed the file while it was being opened");
    case HistoryCannot::kDamagedAgain:
      return QCoreApplication::translate("HistoryDb", "the new file was found damaged again");
    case HistoryCannot::kCannotSetAside:
      return QCoreApplication::translate(
          "HistoryDb", "the file is damaged or another program's, and it cannot be renamed");
  }
  return opening.error;
}

}  // namespace

QString HistoryOpeningWords(const HistoryOpening& opening) {
  switch (opening.what) {
    case HistoryOpened::kQuiet:
      return {};
    case HistoryOpened::kCannotOpen:
      return QCoreApplication::translate(
                 "HistoryDb", "Cannot open the history file %1: %2. This time nothing is recorded.")
          .arg(opening.file, CannotWords(opening));
    case HistoryOpened::kNewer:
      return QCoreApplication::translate(
                 "HistoryDb",
                 "The history file %1 was written by a newer version of Qinglan (layout %2; "
                 "this version knows up to %3) and was left as it is. This time nothing "
                 "is recorded.")
          .arg(opening.file)
          .arg(opening.version)
          .arg(opening.known_version);
    case HistoryOpened::kDamagedSetAside:
      return QCoreApplication::translate("HistoryDb",
                                         "The history file %1 was damaged: it was kept as %2, and a new "
                                         "history was started.")
          .arg(opening.file, opening.set_aside);
    case HistoryOpened::kForeignSetAside:
      return QCoreApplication::translate("HistoryDb",
                                         "%1, where the history belongs, is another program's database: it "
                                         "was kept as %2, and a new history was started.")
          .arg(opening.file, opening.set_aside);
  }
  return {};
}

QString PruneFailureWords(const Pruned& pruned) {
  return pruned.too_few_days ? QStringLiteral(u"keep at least one day") : pruned.error;
}

}  // namespace qinglan
