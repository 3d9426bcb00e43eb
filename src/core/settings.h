// Hosts and addresses the program talks to or shows. Built-in defaults, overridden by the keys at the
// top of an INI file; the program never writes that file.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include "text/text.h"

namespace qinglan {

// Notices at the end of an unattended run (qinglan-cli run): when one is sent, and where. A channel
// is set when its key is; tokens, keys and passwords are the member's own and never shown.
struct NotifySettings {
  enum class When { kProblems, kAlways, kNever };
  When when = When::kProblems;  // kProblems: only when some account needs you or failed
  bool desktop = true;          // the desktop's notification service, when the session bus has one
  QString webhook;              // an http(s) address that takes the run's summary as JSON
  QString ntfy;                 // an ntfy topic's address
  QString server_chan;          // a Server酱 Turbo SendKey
  QString push_plus;            // a PushPlus token
  QString wecom;                // a WeCom group bot's key
  QString dingtalk;             // a DingTalk robot's access_token
  QString dingtalk_secret;      // that robot's signing secret ("SEC..."); empty: requests are not signed
  QString telegram;             // a Telegram bot's token
  QString telegram_chat;        // the chat that bot writes to
  QString smtp;                 // smtps://host[:port], or smtp://host[:port] with STARTTLS required
  QString smtp_user;
  QString smtp_password;
  QString mail_from;
  QStringList mail_to;
  QString smtp_ca_file;  // a CA certificate (PEM) trusted besides the system's, for a server of one's own
  // Where the push services are reached (NotifyServerChanServer, ...): their own addresses, or a
  // server of one's own (a self-hosted Telegram Bot API server, a relay). https, or http to this
  // machine only: the token travels in the address or the body. No "/" at the end.
  struct Servers {
    QString server_chan = QStringLiteral(u"https://sctapi.ftqq.com");
    QString push_plus = QStringLiteral(u"https://www.pushplus.plus");
    QString wecom = QStringLiteral(u"https://qyapi.weixin.qq.com");
    QString dingtalk = QStringLiteral(u"https://oapi.dingtalk.com");
    QString telegram = QStringLiteral(u"https://api.telegram.org");
  };
  Servers servers;

  // Whether a key holding a token, a key, a password or an address that may carry one is set.
  [[nodiscard]] bool HoldsSecrets() const;
};

struct Settings {
  // Hosts, with or without a scheme (without one, the request engine reads them as plain HTTP), and
  // maybe a port; a path is put after them.
  Text community_host;
  Text login_host;
  Text mall_host;
  Text portal_host;
  // Full addresses, scheme included, tried in order at start-up; all empty (the default): no check.
  std::array<Text, 3> server_info_sources;
  Text maker_site;                         // shown in the title, opened by the third update link
  Text update_disk_link1;                  // opened by "城通网盘"
  Text update_disk_link2;                  // opened by "蓝奏网盘"
  std::array<Text, 2> visited_member_ids;  // numeric member ids whose pages a daily task visits
  Text project_home;  // where this program's news and updates are published, shown when nothing is checked
  // Task steps older than this many days are pruned from the history after a run; runs are kept.
  int history_keep_days = 400;
  // An unattended run waits a random gap of up to this many seconds (at least half of it) between
  // two accounts, on top of the timer's random start; 0: no gap.
  int account_gap_seconds = 40;
  NotifySettings notify;
};

// The address where this program's news and updates are published: ProjectHome's default.
inline constexpr std::string_view kProjectHome = QINGLAN_HOMEPAGE;

// Why a value of the settings file cannot be used: what the key takes instead.
enum class SettingProblem {
  kNone,
  // An address or host (AddressProblem).
  kNotHttpScheme,  // a scheme other than http:// and https://
  kBlankInHost,    // a blank or control character before the path
  kOpenIpv6,       // "[" without "]"
  kAfterIpv6,      // something other than ":port" after "[...]"
  kNoHost,
  kBadPort,  // not a number from 1 to 65535
  // A notice's http(s) address.
  kNotHttpAddress,  // no http:// or https:// at its start
  kBlankInAddress,
  kUserInAddress,  // a user or password before the host
  // A push service's server.
  kQueryInServer,       // a "?" or "#"
  kPlainHttpElsewhere,  // http:// to another machine
  // A mail server.
  kNotMailServer,     // neither smtps:// nor smtp://
  kUserInMailServer,  // a user or password before the host
  kPathInMailServer,  // something after the host and port
  // Other keys: what they take.
  kNotWhen,  // problems, always or never
  kNotTrueOrFalse,
  kNotToken,  // letters, digits and . _ ~ : - only
  kControlCharacter,
  kNotChat,  // a chat id or @channelname
  kNotMailAddress,
  kNotMailAddresses,    // mail addresses with a comma between
  kNotCertificateFile,  // an absolute path of a readable PEM file
  kNoTelegramChat,      // NotifyTelegram without NotifyTelegramChat
  kNoMailEnds,          // NotifySmtp without NotifyMailFrom and NotifyMailTo
  kNotMemberIds,        // two numbers with a comma between
  kNotKeepDays,         // 1 to 36500
  kNotAccountGap,       // 0 to 3600
};

// A value of the settings file that cannot be used; what was there before it (the default) stays. The
// front ends word it.
struct SettingWarning {
  QString file;
  QString key;
  QString value;        // as the file has it; empty when hidden
  bool hidden = false;  // the value is, or may hold, a secret: never shown
  QString fallback;     // what stays instead; empty: the key stays unset
  SettingProblem problem = SettingProblem::kNone;
};

[[nodiscard]] Settings DefaultSettings();

// $QINGLAN_SETTINGS if set, else $XDG_CONFIG_HOME/qinglan/settings.ini (XDG_CONFIG_HOME defaulting to
// ~/.config); nothing when neither that variable nor HOME is set.
[[nodiscard]] std::optional<std::filesystem::path> SettingsFilePath();

// The defaults overridden by the file's top-level keys (those before the first section, and those of
// a [General] section), read as QSettings reads an INI file: UTF-8, quotes and escapes as it has them,
// the last of a repeated key counting. A missing or unreadable file changes nothing; so does an empty
// value (also one that leaves no text, such as one starting with a zero byte), an unknown key or any
// key inside another section.
//
// A host or address is used as written (a trailing "/" of a host dropped), scheme or not; one that
// cannot be used (a blank or control character before its path, a scheme other than http and https,
// no host, a port that is not 1 to 65535) changes nothing, nor do member ids that are not two numbers:
// each such value is added to *warnings when given.
//
// The notice keys (Notify, NotifyDesktop, NotifyWebhook, ...) are checked the same way: a value that
// cannot be used leaves its channel unset, and its warning names the key without the value when
// the value is, or may hold, a secret.
[[nodiscard]] Settings ReadSettingsFile(const std::filesystem::path& file,
                                        Settings settings = DefaultSettings(),
                                        std::vector<SettingWarning>* warnings = nullptr);

// What the program runs with: the defaults overridden by the file SettingsFilePath names.
[[nodiscard]] Settings LoadSettings(std::vector<SettingWarning>* warnings = nullptr);

// Why an address (scheme optional, then host, maybe ":port", maybe a path) cannot be used; kNone when
// it can. Only the part before the path is judged: the path is the site's business.
[[nodiscard]] SettingProblem AddressProblem(const QString& address);

}  // namespace qinglan
