#include "cli/keys.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <string>
#include <vector>

#include "account/key_store.h"
#include "account/session_store.h"

namespace qinglan::cli {
namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

void Out(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
}

void Err(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
}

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

int Move(const KeyMove& move, KeyStore& keys) {
  if (move.moved) {
    Out(move.message);
    // The kept sessions follow the key as the passwords do: sealed again under the key now in use.
    ResealKeptSessions(keys, keys.options().account_file);
    return kDone;
  }
  Err("qinglan-cli keys: " + move.message);
  return kFailed;
}

}  // namespace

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
  KeyStore& keys = DefaultKeyStore();
  int code = kUsage;
  if (action == u"show") {
    code = Show(keys);
  } else if (action == u"to-keyring") {
    code = Move(keys.MoveToKeyring(), keys);
  } else if (action == u"to-file") {
    code = Move(keys.MoveToFile(), keys);
  } else {
    Err("qinglan-cli keys: " +
        Filled(QCoreApplication::translate("qinglan-cli", "unknown action %1"), {action.toStdString()}));
  }
  // Looking may have moved a key file into the keyring, as any run does.
  if (const std::optional<KeyNotice> notice = keys.TakeNotice()) Err(notice->cli);
  return code;
}

}  // namespace qinglan::cli
