#include "history/history_view.h"

#include <QFileInfo>
#include <QStringView>
#include <algorithm>

namespace qinglan {

namespace {

// Names compared without case and with runs of digits as numbers: "acct2" before "acct10". (A
// collator's numeric mode depends on the locale the program runs in; the C locale has none.)
bool NaturalLess(const QString& a, const QString& b) {
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      qsizetype end_a = i;
      qsizetype end_b = j;
      while (end_a < a.size() && a[end_a].isDigit()) ++end_a;
      while (end_b < b.size() && b[end_b].isDigit()) ++end_b;
      // Without leading zeros, the longer number is the greater; of equal length, the text tells.
      const QStringView digits_a = QStringView(a).mid(i, end_a - i);
      const QStringView digits_b = QStringView(b).mid(j, end_b - j);
      qsizetype za = 0;
      qsizetype zb = 0;
      while (za + 1 < digits_a.size() && digits_a[za] == u'0') ++za;
      while (zb + 1 < digits_b.size() && digits_b[zb] == u'0') ++zb;
      const QStringView na = digits_a.mid(za);
      const QStringView nb = digits_b.mid(zb);
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (const int c = na.compare(nb); c != 0) return c < 0;
      i = end_a;
      j = end_b;
      continue;
    }
    const QChar ca = a[i].toCaseFolded();
    const QChar cb = b[j].toCaseFolded();
    if (ca != cb) return ca < cb;
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

}  // namespace

std::vector<QString> ChartOrder(std::vector<QString> accounts, const QStringList& saved) {
  const auto saved_at = [&saved](const QString& account) {
    for (int i = 0; i < saved.size(); ++i) {
      if (saved[i].compare(account, Qt::CaseInsensitive) == 0) return i;
    }
    return static_cast<int>(saved.size());
  };
  std::stable_sort(accounts.begin(), accounts.end(), [&](const QString& a, const QString& b) {
    const int at_a = saved_at(a);
    const int at_b = saved_at(b);
    if (at_a != at_b) return at_a < at_b;
    return NaturalLess(a, b);
  });
  return accounts;
}

bool Drawn(const std::vector<QString>& accounts, std::size_t at, const std::optional<QStringList>& picked) {
  constexpr auto kMost = static_cast<std::size_t>(HistoryViewReader::kMostLines);
  if (accounts.size() <= kMost) return true;
  return picked ? picked->contains(accounts[at], Qt::CaseInsensitive) : at < kMost;
}

HistoryView HistoryViewReader::Read(const HistoryViewAsk& ask) const {
  HistoryView view;
  // Only looking must not make a file: with none there is no history yet.
  view.has_file = QFileInfo::exists(path_);
  if (!view.has_file) return view;
  // Its own connection: a Qt SQL connection belongs to the thread that opened it.
  std::optional<HistoryDb> db = HistoryDb::OpenToRead(path_, nullptr);
  if (!db) {
    HistoryOpening said;
    db = HistoryDb::Open(path_, &said);
    if (said.Said()) view.opening = said;
  }
  if (!db) return view;
  view.opened = true;
  view.last_run = db->LastRun();
  if (!view.last_run) return view;
  view.steps = db->Steps(view.last_run->id);
  view.today = db->Today(ask.day, ask.saved).value_or(std::vector<AccountDay>());
  view.accounts = ChartOrder(db->AccountsWithPoints(ask.day), ask.saved);
  std::vector<QString> drawn;
  for (std::size_t i = 0; i < view.accounts.size(); ++i) {
    if (Drawn(view.accounts, i, ask.picked)) drawn.push_back(view.accounts[i]);
  }
  view.lines = db->PointsSeries(drawn, ask.day, ask.days);
  return view;
}

}  // namespace qinglan
