#include "cli/keys.h"

#include <QCoreApplication>
#include <QFile>
#include <string>
#include <vector>

#include "account/key_store.h"
#include "cli/output.h"

namespace qinglan::cli {
namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

std::string Local(const QString& text) {
  return QFile::encodeName(text).toStdString();
}

// A translated text with its arguments (UTF-8, at most two) filled in at once, as UTF-8.
std::string Filled(const QString& text, std::initializer_list<std::string> arguments = {}) {
  std::vector<QString> args;
  for (const std::string& argument : arguments) args.push_back(QString::fromStdString(argument));
  switch (args.size()) {
    case 0:
      return text.toStdString();
    case 1:
      return text.arg(args[0]).toStdString();
    default:
      return text.arg(args[0], args[1]).toStdString();
  }
}

int Show(KeyStore& keys) {
  const KeyPlaces places = keys.Places();
  const std::string file = Local(places.key_file);
  const std::string entry =
      Filled(QCoreApplication::translate("qinglan-cli", "the keyring (service %1, entry \"%2\")"),
             {Local(keys.options().entry.service), Local(keys.options().entry.key)});
  if (places.in_keyring && places.in_file) {
    Out(places.differ ? Filled(QCoreApplication::translate(
                                   "qinglan-cli", "key: two different keys, in %1 and in %2; both are tried"),
                               {entry, file})
                      : Filled(QCoreApplication::translate("qinglan-cli", "key: in %1, and a copy in %2"),
                               {entry, file}));
  } else if (places.in_keyring) {
    Out(Filled(QCoreApplication::translate("qinglan-cli", "key: in %1"), {entry}));
  } else if (places.in_file) {
    Out(Filled(QCoreApplication::translate("qinglan-cli", "key: in %1"), {file}));
  } else {
    const bool keyring_next = places.keyring == KeyringState::kAnswers && places.choice != KeyChoice::kFile;
    Out(Filled(QCoreApplication::translate("qinglan-cli",
                                           "key: none yet; the first remembered password makes one in %1"),
               {keyring_next ? entry : file}));
  }
  if (places.keyring == KeyringState::kAnswers) {
    Out(Filled(QCoreApplication::translate("qinglan-cli", "keyring: answers")));
  } else {
    Out(places.in_file
            ? Filled(QCoreApplication::translate("qinglan-cli", "keyring: %1"),
                     {DescribeKeyring(places.keyring)})
            : Filled(QCoreApplication::translate("qinglan-cli", "keyring: %1; a key it may hold is not seen"),
                     {DescribeKeyring(places.keyring)}));
  }
  switch (places.choice) {
    case KeyChoice::kAutomatic:
      Out(Filled(QCoreApplication::translate(
          "qinglan-cli", "choice: none (a key file moves into the keyring when the keyring answers)")));
      break;
    case KeyChoice::kKeyring:
      Out(Filled(
          QCoreApplication::translate("qinglan-cli", "choice: keyring (qinglan-cli keys to-keyring)")));
      break;
    case KeyChoice::kFile:
      Out(Filled(QCoreApplication::translate(
          "qinglan-cli", "choice: file (qinglan-cli keys to-file); the key is never moved on its own")));
      break;
  }
  return kDone;
}

std::string Tr(const char* text, std::initializer_list<std::string> arguments = {}) {
  return Filled(QCoreApplication::translate("qinglan-cli", text), arguments);
}

// What a move did, in one line for the member.
std::string Said(const KeyMove& move) {
  const std::string file = Local(move.key_file);
  std::string line;
  switch (move.outcome) {
    case KeyMove::Outcome::kMoved:
      line = move.to_keyring ? Tr(QT_TRANSLATE_NOOP("qinglan-cli", "the key is in the keyring"))
                             : Tr(QT_TRANSLATE_NOOP("qinglan-cli", "the key is in %1"), {file});
      break;
    case KeyMove::Outcome::kNoKeyYet:
      line = move.to_keyring
                 ? Tr(QT_TRANSLATE_NOOP("qinglan-cli",
                                        "no key yet: the first remembered password makes one in the keyring"))
                 : Tr(QT_TRANSLATE_NOOP("qinglan-cli",
                                        "no key yet: the first remembered password makes one in %1"),
                      {file});
      break;
    case KeyMove::Outcome::kAlreadyThere:
      return Tr(
          QT_TRANSLATE_NOOP("qinglan-cli", "the key is already in %1; the keyring %2, so it was not asked"),
          {file, DescribeKeyring(move.keyring)});
    case KeyMove::Outcome::kKeyringUnusable:
      return Tr(QT_TRANSLATE_NOOP("qinglan-cli", "the keyring %1; the key stays where it is"),
                {DescribeKeyring(move.keyring)});
    case KeyMove::Outcome::kFileNotTrusted:
      return Tr(
          QT_TRANSLATE_NOOP("qinglan-cli", "%1 is not a plain file that only you may write; nothing moved"),
          {file});
    case KeyMove::Outcome::kNotReadBack:
      return move.to_keyring
                 ? Tr(QT_TRANSLATE_NOOP(
                          "qinglan-cli",
                          "the key could not be put into the keyring and read back; it stays in %1"),
                      {file})
                 : Tr(QT_TRANSLATE_NOOP(
                          "qinglan-cli",
                          "the key could not be written to %1 and read back; it stays in the keyring"),
                      {file});
    case KeyMove::Outcome::kResealFailed:
      return move.to_keyring
                 ? Tr(QT_TRANSLATE_NOOP(
                          "qinglan-cli",
                          "the passwords of %1 could not all be sealed again under the keyring's key "
                          "and checked; both keys are kept and both tried"),
                      {file})
                 : Tr(QT_TRANSLATE_NOOP(
                          "qinglan-cli",
                          "the keyring's passwords could not all be sealed again under the key of %1 "
                          "and checked; both keys are kept and both tried"),
                      {file});
    case KeyMove::Outcome::kChoiceNotWritten:
      return Tr(QT_TRANSLATE_NOOP("qinglan-cli", "the choice could not be written to %1"),
                {Local(move.choice_file)});
    case KeyMove::Outcome::kFileNotRemoved:
      return Tr(QT_TRANSLATE_NOOP("qinglan-cli", "the key is in the keyring, but %1 could not be removed"),
                {file});
    case KeyMove::Outcome::kKeyringCopyNotRemoved:
      return Tr(
          QT_TRANSLATE_NOOP("qinglan-cli",
                            "the key is in %1, but the keyring's copy could not be removed: the keyring %2"),
          {file, DescribeKeyring(move.keyring)});
  }
  if (move.resealed > 0) {
    line +=
        Tr(QT_TRANSLATE_NOOP(
               "qinglan-cli",
               "; %1 password(s) the other key sealed were sealed again under it and the other key removed"),
           {std::to_string(move.resealed)});
  }
  if (move.unopened > 0) {
    line += Tr(QT_TRANSLATE_NOOP(
                   "qinglan-cli",
                   "; %1 saved password(s) neither key opens stay as they are (log in to save them again)"),
               {std::to_string(move.unopened)});
  }
  return line;
}

int Move(const KeyMove& move) {
  if (move.moved()) {
    Out(Said(move));
    return kDone;
  }
  Err("qinglan-cli keys: " + Said(move));
  return kFailed;
}

}  // namespace

std::string DescribeKeyring(KeyringState state) {
  switch (state) {
    case KeyringState::kAnswers:
      return Tr(QT_TRANSLATE_NOOP("qinglan-cli", "answers"));
    case KeyringState::kNoProgram:
      return Tr(QT_TRANSLATE_NOOP("qinglan-cli", "was not asked"));
    case KeyringState::kNoBus:
      return Tr(QT_TRANSLATE_NOOP("qinglan-cli", "cannot be reached (no session bus)"));
    case KeyringState::kNoService:
      return Tr(
          QT_TRANSLATE_NOOP("qinglan-cli", "is not there (no Secret Service or KWallet on the session bus)"));
    case KeyringState::kNoCollection:
      return Tr(QT_TRANSLATE_NOOP("qinglan-cli", "has no default collection to keep the key in"));
    case KeyringState::kLocked:
      return Tr(QT_TRANSLATE_NOOP("qinglan-cli", "is locked"));
    case KeyringState::kNotLasting:
      return Tr(QT_TRANSLATE_NOOP(
          "qinglan-cli",
          "keeps what it is given only until the session ends (its default collection is the session one)"));
    case KeyringState::kTimedOut:
      return Tr(QT_TRANSLATE_NOOP("qinglan-cli", "did not answer within 10 s"));
    case KeyringState::kRefused:
      return Tr(QT_TRANSLATE_NOOP("qinglan-cli", "refused access"));
  }
  return Tr(QT_TRANSLATE_NOOP("qinglan-cli", "did not answer"));
}

std::string KeyNoticeLine(const KeyNotice& notice) {
  const std::string file = Local(notice.key_file);
  std::string line;
  switch (notice.kind) {
    case KeyNotice::Kind::kKeptInFile:
      line = Tr(
          QT_TRANSLATE_NOOP("qinglan-cli", "the key of remembered passwords is kept in %1: the keyring %2"),
          {file, DescribeKeyring(notice.keyring)});
      break;
    case KeyNotice::Kind::kNoKeyHere:
      line = Tr(QT_TRANSLATE_NOOP("qinglan-cli",
                                  "the keyring %1, and there is no key file (%2): passwords sealed with the "
                                  "keyring's key cannot be "
                                  "opened in this run"),
                {DescribeKeyring(notice.keyring), file});
      break;
    case KeyNotice::Kind::kMovedIntoKeyring:
      line = Tr(
          QT_TRANSLATE_NOOP("qinglan-cli", "the key of remembered passwords moved from %1 into the keyring"),
          {file});
      break;
    case KeyNotice::Kind::kFileKeyStays:
      line = notice.read_back_failed
                 ? Tr(QT_TRANSLATE_NOOP("qinglan-cli",
                                        "the key of remembered passwords stays in %1: the keyring did not "
                                        "give the same key back"),
                      {file})
                 : Tr(QT_TRANSLATE_NOOP("qinglan-cli",
                                        "the key of remembered passwords stays in %1: the keyring %2"),
                      {file, DescribeKeyring(notice.keyring)});
      break;
    case KeyNotice::Kind::kCopiedToFile:
      line = Tr(
          QT_TRANSLATE_NOOP(
              "qinglan-cli",
              "the keyring kept the key of remembered passwords only for this session; it is copied into %1"),
          {file});
      break;
    case KeyNotice::Kind::kMadePrivate: {
      QStringList paths;
      for (const QString& path : notice.paths) paths << path;
      line = Tr(QT_TRANSLATE_NOOP("qinglan-cli", "made owner-only, since others could read them: %1"),
                {Local(paths.join(QStringLiteral(u", ")))});
      break;
    }
  }
  return "qinglan-cli: " + line;
}

void SayKeyNotices(KeyStore& keys) {
  for (const KeyNotice& notice : keys.TakeNotices()) Err(KeyNoticeLine(notice));
}

std::vector<std::string> ScheduledRunKeyLines() {
  KeyStore keys(DefaultKeyStoreOptions());
  const KeyPlaces places = keys.Places();
  const std::string file = Local(places.key_file);
  if (places.in_keyring && places.in_file && !places.differ) {
    return {
        Filled(QCoreApplication::translate("qinglan-cli",
                                           "password key: a run inside your session uses the keyring's; one "
                                           "without a session (lingering) uses the copy in %1"),
               {file})};
  }
  if (places.in_keyring) {
    return {Filled(QCoreApplication::translate(
        "qinglan-cli",
        "password key: in the keyring, which only a run inside your session can reach; a run without "
        "a session (lingering) cannot open the passwords and its accounts need you "
        "(qinglan-cli keys to-file keeps the key in a file for such runs)"))};
  }
  if (places.in_file) {
    return {Filled(QCoreApplication::translate(
                       "qinglan-cli", "password key: in %1, for every run, with or without a session"),
                   {file})};
  }
  if (places.keyring != KeyringState::kAnswers) {
    return {Filled(QCoreApplication::translate("qinglan-cli",
                                               "password key: no key file, and the keyring %1 here: a run "
                                               "like this one cannot open a key kept there"),
                   {DescribeKeyring(places.keyring)})};
  }
  return {Filled(QCoreApplication::translate("qinglan-cli", "password key: none yet"))};
}

int RunKeys(const QString& action) {
  KeyStore keys(DefaultKeyStoreOptions());
  int code = kUsage;
  if (action == u"show") {
    code = Show(keys);
  } else if (action == u"to-keyring") {
    code = Move(keys.MoveToKeyring());
  } else if (action == u"to-file") {
    code = Move(keys.MoveToFile());
  } else {
    Err("qinglan-cli keys: " +
        Filled(QCoreApplication::translate("qinglan-cli", "unknown action %1"), {action.toStdString()}));
  }
  for (const KeyNotice& notice : keys.TakeNotices()) Err(KeyNoticeLine(notice));
  return code;
}

}  // namespace qinglan::cli
