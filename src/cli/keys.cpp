#include "cli/keys.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <string>

#include "account/key_store.h"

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

int Show(KeyStore& keys) {
  const KeyPlaces places = keys.Places();
  const std::string file = Local(places.key_file);
  const std::string entry = "the keyring (service " + Local(keys.options().entry.service) + ", entry \"" +
                            Local(keys.options().entry.key) + "\")";
  if (places.in_keyring && places.in_file) {
    Out(places.differ ? "key: two different keys, in " + entry + " and in " + file + "; both are tried"
                      : "key: in " + entry + ", and a copy in " + file);
  } else if (places.in_keyring) {
    Out("key: in " + entry);
  } else if (places.in_file) {
    Out("key: in " + file);
  } else {
    const bool keyring_next = places.keyring == KeyringState::kAnswers && places.choice != KeyChoice::kFile;
    Out("key: none yet; the first remembered password makes one in " + (keyring_next ? entry : file));
  }
  if (places.keyring == KeyringState::kAnswers) {
    Out("keyring: answers");
  } else {
    Out("keyring: " + DescribeKeyring(places.keyring) +
        (places.in_file ? "" : "; a key it may hold is not seen"));
  }
  switch (places.choice) {
    case KeyChoice::kAutomatic:
      Out("choice: none (a key file moves into the keyring when the keyring answers)");
      break;
    case KeyChoice::kKeyring:
      Out("choice: keyring (qinglan-cli keys to-keyring)");
      break;
    case KeyChoice::kFile:
      Out("choice: file (qinglan-cli keys to-file); the key is never moved on its own");
      break;
  }
  return kDone;
}

int Move(const KeyMove& move) {
  if (move.moved) {
    Out(move.message);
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
        "password key: a run inside your session uses the keyring's; one without a session (lingering) "
        "uses the copy in " +
        file};
  }
  if (places.in_keyring) {
    return {
        "password key: in the keyring, which only a run inside your session can reach; a run without "
        "a session (lingering) cannot open the passwords and its accounts need you "
        "(qinglan-cli keys to-file keeps the key in a file for such runs)"};
  }
  if (places.in_file) return {"password key: in " + file + ", for every run, with or without a session"};
  if (places.keyring != KeyringState::kAnswers) {
    return {"password key: no key file, and the keyring " + DescribeKeyring(places.keyring) +
            " here: a run like this one cannot open a key kept there"};
  }
  return {"password key: none yet"};
}

int RunKeys(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "qinglan-cli keys show | to-keyring | to-file: where the key that seals remembered passwords lives "
      "(the desktop's keyring, else a file), and moving it there on request; a move on request sticks.\n\n"
      "Exit codes:\n  0  done\n  1  the key could not be moved; it stays where it was\n  2  a wrong "
      "argument"));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("action"), QStringLiteral("show, to-keyring or to-file"));
  if (!parser.parse(arguments)) {
    Err("qinglan-cli: " + parser.errorText().toStdString() + "\nTry --help.");
    return kUsage;
  }
  if (parser.isSet(QStringLiteral("help"))) {
    Out(parser.helpText().toStdString());
    return kDone;
  }
  if (parser.isSet(QStringLiteral("version"))) {
    Out((QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion()).toStdString());
    return kDone;
  }
  const QStringList rest = parser.positionalArguments();
  if (rest.size() != 1) {
    Err("qinglan-cli keys: name one action: show, to-keyring or to-file");
    return kUsage;
  }
  KeyStore& keys = DefaultKeyStore();
  int code = kUsage;
  if (rest[0] == u"show") {
    code = Show(keys);
  } else if (rest[0] == u"to-keyring") {
    code = Move(keys.MoveToKeyring());
  } else if (rest[0] == u"to-file") {
    code = Move(keys.MoveToFile());
  } else {
    Err("qinglan-cli keys: unknown action " + rest[0].toStdString());
  }
  // Looking may have moved a key file into the keyring, as any run does.
  if (const std::optional<KeyNotice> notice = keys.TakeNotice()) Err(notice->cli);
  return code;
}

}  // namespace qinglan::cli
