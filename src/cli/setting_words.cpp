#include "cli/setting_words.h"

#include <QCoreApplication>

namespace qinglan {

QString SettingProblemWords(SettingProblem problem) {
  switch (problem) {
    case SettingProblem::kNone:
      return {};
    case SettingProblem::kNotHttpScheme:
      return QCoreApplication::translate("qinglan-cli", "only http:// and https:// addresses are understood");
    case SettingProblem::kBlankInHost:
      return QCoreApplication::translate("qinglan-cli", "a host holds no blank or control character");
    case SettingProblem::kOpenIpv6:
      return QCoreApplication::translate("qinglan-cli", "an IPv6 address is written in [ ]");
    case SettingProblem::kAfterIpv6:
      return QCoreApplication::translate("qinglan-cli", "only :port may follow [ ]");
    case SettingProblem::kNoHost:
      return QCoreApplication::translate("qinglan-cli", "no host");
    case SettingProblem::kBadPort:
      return QCoreApplication::translate("qinglan-cli", "a port is a number from 1 to 65535");
    case SettingProblem::kNotHttpAddress:
      return QCoreApplication::translate("qinglan-cli", "an address starting with http:// or https://");
    case SettingProblem::kBlankInAddress:
      return QCoreApplication::translate("qinglan-cli", "an address holds no blank or control character");
    case SettingProblem::kUserInAddress:
      return QCoreApplication::translate(
          "qinglan-cli", "no user or password before the host; a token goes in the path or the query");
    case SettingProblem::kQueryInServer:
      return QCoreApplication::translate("qinglan-cli",
                                         "a server's address ends at its host, port or path: no ? or #");
    case SettingProblem::kPlainHttpElsewhere:
      return QCoreApplication::translate(
          "qinglan-cli", "https://, or http:// to this machine only: the token goes in the request");
    case SettingProblem::kNotMailServer:
      return QCoreApplication::translate(
          "qinglan-cli", "smtps://host:465, or smtp://host:587 for a server that offers STARTTLS");
    case SettingProblem::kUserInMailServer:
      return QCoreApplication::translate("qinglan-cli", "the user and the password go in their own keys");
    case SettingProblem::kPathInMailServer:
      return QCoreApplication::translate("qinglan-cli", "a host and maybe a port, nothing after them");
    case SettingProblem::kNotWhen:
      return QCoreApplication::translate("qinglan-cli", "problems, always or never");
    case SettingProblem::kNotTrueOrFalse:
      return QCoreApplication::translate("qinglan-cli", "true or false");
    case SettingProblem::kNotToken:
      return QCoreApplication::translate("qinglan-cli", "a token is letters, digits and . _ ~ : - only");
    case SettingProblem::kControlCharacter:
      return QCoreApplication::translate("qinglan-cli", "no control character");
    case SettingProblem::kNotChat:
      return QCoreApplication::translate("qinglan-cli",
                                         "a chat id (a number, maybe negative) or @channelname");
    case SettingProblem::kNotMailAddress:
      return QCoreApplication::translate("qinglan-cli", "one mail address, such as qinglan@example.com");
    case SettingProblem::kNotMailAddresses:
      return QCoreApplication::translate("qinglan-cli", "mail addresses with a comma between");
    case SettingProblem::kNotCertificateFile:
      return QCoreApplication::translate("qinglan-cli",
                                         "the absolute path of a readable certificate file (PEM)");
    case SettingProblem::kNoTelegramChat:
      return QCoreApplication::translate("qinglan-cli", "NotifyTelegramChat names no chat");
    case SettingProblem::kNoMailEnds:
      return QCoreApplication::translate("qinglan-cli",
                                         "NotifyMailFrom and NotifyMailTo name the sender and the receivers");
    case SettingProblem::kNotMemberIds:
      return QCoreApplication::translate("qinglan-cli",
                                         "two member ids, each a number, with a comma between");
    case SettingProblem::kNotKeepDays:
      return QCoreApplication::translate("qinglan-cli", "a whole number of days from 1 to 36500");
    case SettingProblem::kNotAccountGap:
      return QCoreApplication::translate("qinglan-cli", "a whole number of seconds from 0 to 3600");
  }
  return {};
}

QString SettingWarningWords(const SettingWarning& w) {
  const QString value = w.hidden ? QCoreApplication::translate("qinglan-cli", "(hidden)") : w.value;
  const QString why = SettingProblemWords(w.problem);
  return w.fallback.isEmpty()
             ? QCoreApplication::translate("qinglan-cli", "%1: %2=%3 cannot be used (%4); it stays unset")
                   .arg(w.file, w.key, value, why)
             : QCoreApplication::translate("qinglan-cli",
                                           "%1: %2=%3 cannot be used (%4); the default stays: %5")
                   .arg(w.file, w.key, value, why, w.fallback);
}

}  // namespace qinglan
