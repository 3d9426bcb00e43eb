/*
 * Turns a rejected setting into a sentence for the user: SettingProblemWords maps the problem to a
 * fixed phrase, and SettingWarningWords sets that phrase into a line with the file, key, value and
 * fallback. Both get their text through Say, which decides between translation and plain English
 * on each call. Nothing is cached or shared, so a later change of translator shows in the next
 * call.
 */
#include "cli/setting_words.h"

#include <QCoreApplication>

namespace qinglan {

namespace {

// The texts are marked for the translations and put in the member's language when asked.
QString Say(const char* english, SettingLanguage language) {
  // The English text is itself the lookup key, and translate returns it unchanged when no
  // installed translator knows it. Rewording a phrase therefore drops its translation until the
  // catalogue is updated. The context here has to equal the one in each QT_TRANSLATE_NOOP, which
  // only marks the literal for extraction and yields it untranslated. The English branch skips the
  // translators even when some are installed.
  return language == SettingLanguage::kMembers ? QCoreApplication::translate("qinglan-cli", english)
                                               : QString::fromUtf8(english);
}

}  // namespace

QString SettingProblemWords(SettingProblem problem, SettingLanguage language) {
  // There is no default label, so a compiler that checks switches over enums can report a newly
  // added problem that has no words yet.
  switch (problem) {
    // No problem gives an empty text; put into a warning it would leave bare "()" there.
    case SettingProblem::kNone:
      return {};
    case SettingProblem::kNotHttpScheme:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "only http:// and https:// addresses are understood"),
                 language);
    case SettingProblem::kBlankInHost:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "a host holds no blank or control character"), language);
    case SettingProblem::kOpenIpv6:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "an IPv6 address is written in [ ]"), language);
    case SettingProblem::kAfterIpv6:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "only :port may follow [ ]"), language);
    case SettingProblem::kNoHost:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "no host"), language);
    case SettingProblem::kBadPort:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "a port is a number from 1 to 65535"), language);
    case SettingProblem::kNotHttpAddress:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "an address starting with http:// or https://"), language);
    case SettingProblem::kBlankInAddress:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "an address holds no blank or control character"),
                 language);
    case SettingProblem::kUserInAddress:
      return Say(
          QT_TRANSLATE_NOOP("qinglan-cli",
                            "no user or password before the host; a token goes in the path or the query"),
          language);
    case SettingProblem::kQueryInServer:
      return Say(
          QT_TRANSLATE_NOOP("qinglan-cli", "a server's address ends at its host, port or path: no ? or #"),
          language);
    case SettingProblem::kPlainHttpElsewhere:
      return Say(
          QT_TRANSLATE_NOOP("qinglan-cli",
                            "https://, or http:// to this machine only: the token goes in the request"),
          language);
    case SettingProblem::kNotMailServer:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli",
                                   "smtps://host:465, or smtp://host:587 for a server that offers STARTTLS"),
                 language);
    case SettingProblem::kUserInMailServer:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "the user and the password go in their own keys"),
                 language);
    case SettingProblem::kPathInMailServer:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "a host and maybe a port, nothing after them"), language);
    case SettingProblem::kNotWhen:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "problems, always or never"), language);
    case SettingProblem::kNotTrueOrFalse:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "true or false"), language);
    case SettingProblem::kNotToken:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "a token is letters, digits and . _ ~ : - only"), language);
    case SettingProblem::kControlCharacter:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "no control character"), language);
    case SettingProblem::kNotChat:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "a chat id (a number, maybe negative) or @channelname"),
                 language);
    case SettingProblem::kNotMailAddress:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "one mail address, such as qinglan@example.com"), language);
    case SettingProblem::kNotMailAddresses:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "mail addresses with a comma between"), language);
    case SettingProblem::kNotCertificateFile:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "the absolute path of a readable certificate file (PEM)"),
                 language);
    // This phrase and the next spell out key names as literals, so renaming one of those keys
    // means changing the text and its translation too.
    case SettingProblem::kNoTelegramChat:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "NotifyTelegramChat names no chat"), language);
    case SettingProblem::kNoMailEnds:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli",
                                   "NotifyMailFrom and NotifyMailTo name the sender and the receivers"),
                 language);
    case SettingProblem::kNotMemberIds:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "two member ids, each a number, with a comma between"),
                 language);
    // The limits here and in the port and gap phrases are plain text, not taken from the code that
    // checks them, so both have to change together.
    case SettingProblem::kNotKeepDays:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "a whole number of days from 1 to 36500"), language);
    case SettingProblem::kNotAccountGap:
      return Say(QT_TRANSLATE_NOOP("qinglan-cli", "a whole number of seconds from 0 to 3600"), language);
  }
  // Reached only by a value outside the listed enumerators; without it the function would end with
  // no return value.
  return {};
}

QString SettingWarningWords(const SettingWarning& w, SettingLanguage language) {
  // Hiding covers the value alone: file, key and fallback are printed as given.
  const QString value = w.hidden ? Say(QT_TRANSLATE_NOOP("qinglan-cli", "(hidden)"), language) : w.value;
  const QString why = SettingProblemWords(w.problem, language);
  // An empty fallback means there is no default to name. The two cases are whole sentences, not a
  // shared start with an ending glued on, so a translation can order each freely.
  if (w.fallback.isEmpty()) {
    return Say(QT_TRANSLATE_NOOP("qinglan-cli", "%1: %2=%3 cannot be used (%4); it stays unset"), language)
        .arg(w.file, w.key, value, why);
  }
  // One arg call fills all the places in a single pass, so a value that itself contains "%4" is
  // printed as it stands. Chained calls would replace it with the reason.
  return Say(QT_TRANSLATE_NOOP("qinglan-cli", "%1: %2=%3 cannot be used (%4); the default stays: %5"),
             language)
      .arg(w.file, w.key, value, why, w.fallback);
}

}  // namespace qinglan
