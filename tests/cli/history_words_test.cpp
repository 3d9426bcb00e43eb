// What opening or pruning the history reported, in the words both front ends print: each case of
// the data gives its sentence, with the file, the copy set aside and the layouts in their places.
#include "cli/history_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qinglan {
namespace {

// Checks the sentences made from a HistoryOpening or a Pruned by filling those structs by hand and
// comparing the whole text; no history file is opened. Opening sets the fields that the cases
// share, with one fixed path, and takes a reason and an error text for the cases that cannot open.
// The layout numbers and the set-aside path are filled in afterwards by the test that needs them.
HistoryOpening Opening(HistoryOpened what, HistoryCannot why = HistoryCannot::kError, QString error = {}) {
  HistoryOpening said;
  said.what = what;
  said.file = QStringLiteral(u"/home/m/.local/share/qinglan/history.sqlite");
  said.why = why;
  said.error = std::move(error);
  return said;
}

TEST(HistoryWords, EachOpeningSaysItsSentence) {
  HistoryOpening newer = Opening(HistoryOpened::kNewer);
  // The two numbers differ so that a swap would show: the sentence must read "layout 99; this
  // version knows up to 4".
  newer.version = 99;
  newer.known_version = 4;
  HistoryOpening damaged = Opening(HistoryOpened::kDamagedSetAside);
  damaged.set_aside = damaged.file + QStringLiteral(u".damaged-20270105-053000");
  HistoryOpening foreign = Opening(HistoryOpened::kForeignSetAside);
  foreign.set_aside = foreign.file + QStringLiteral(u".foreign-20270105-053000");
  // Start and end shared by the kCannotOpen rows. With kError the error text stands between them
  // unchanged; the other reasons bring fixed words of their own and leave error empty.
  const std::string cannot = "Cannot open the history file /home/m/.local/share/qinglan/history.sqlite: ";
  const std::string nothing = ". This time nothing is recorded.";
  const struct {
    HistoryOpening said;
    std::string words;
  } cases[] = {
      {Opening(HistoryOpened::kQuiet), ""},
      {Opening(HistoryOpened::kCannotOpen, HistoryCannot::kError,
               QStringLiteral(u"unable to open database file")),
       cannot + "unable to open database file" + nothing},
      {Opening(HistoryOpened::kCannotOpen, HistoryCannot::kChangedWhileOpening),
       cannot + "another program changed the file while it was being opened" + nothing},
      {Opening(HistoryOpened::kCannotOpen, HistoryCannot::kDamagedAgain),
       cannot + "the new file was found damaged again" + nothing},
      {Opening(HistoryOpened::kCannotOpen, HistoryCannot::kCannotSetAside),
       cannot + "the file is damaged or another program's, and it cannot be renamed" + nothing},
      {newer,
       "The history file /home/m/.local/share/qinglan/history.sqlite was written by a newer version of "
       "Qinglan "
       "(layout 99; this version knows up to 4) and was left as it is. This time nothing is recorded."},
      {damaged,
       "The history file /home/m/.local/share/qinglan/history.sqlite was damaged: it was kept as "
       "/home/m/.local/share/qinglan/history.sqlite.damaged-20270105-053000, and a new history was started."},
      {foreign,
       "/home/m/.local/share/qinglan/history.sqlite, where the history belongs, is another program's "
       "database: "
       "it was kept as /home/m/.local/share/qinglan/history.sqlite.foreign-20270105-053000, and a new "
       "history "
       "was started."},
  };
  // Compared for equality, so a changed space or full stop fails too. The expected sentence serves
  // as the trace and tells which row failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(HistoryOpeningWords(c.said).toStdString(), c.words);
  }
}

TEST(HistoryWords, APruneThatStoppedSaysWhy) {
  // A prune can stop in two ways here: too_few_days gives a fixed sentence although error is
  // empty, and otherwise the error text comes back word for word, with no prefix or full stop
  // added.
  Pruned too_few;
  too_few.too_few_days = true;
  EXPECT_EQ(PruneFailureWords(too_few), QStringLiteral(u"keep at least one day"));
  Pruned failed;
  failed.error = QStringLiteral(u"database is locked");
  EXPECT_EQ(PruneFailureWords(failed), QStringLiteral(u"database is locked"));
}

}  // namespace
}  // namespace qinglan
