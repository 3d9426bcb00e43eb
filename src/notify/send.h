// Sending a notice by every channel the settings set: the desktop's notification service on the
// session bus, a JSON web hook, ntfy, Server酱, PushPlus, a WeCom or DingTalk group bot, a Telegram
// bot, and mail. Each channel goes its own way at once, through the request engine with short
// limits, so one that hangs or fails holds up no other and the whole ends within one channel's time.
// What a failure says never holds a token, a key, a password or an address that holds one.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "core/settings.h"
#include "net/request.h"
#include "notify/notice.h"

namespace qinglan::notify {

enum class Channel { kDesktop, kWebhook, kNtfy, kServerChan, kPushPlus, kWeCom, kDingTalk, kTelegram, kMail };

// "desktop", "webhook", "ntfy", "serverchan", "pushplus", "wecom", "dingtalk", "telegram", "mail".
QString ChannelName(Channel channel);

enum class Delivery {
  kSent,
  kFailed,
  kAbsent,  // the desktop channel with no session bus, or no notification service on it: nothing happened
};

// Why a channel did not deliver. The front end words it; the data beside it in ChannelResult.
enum class Failure {
  kNone,
  // Push services and web hooks (host: the service's host):
  kNoAnswer,        // refused, unreachable, timed out, or its certificate not trusted
  kAnswerTooLarge,  // an answer longer than `limit` bytes
  kRedirected,      // `status` 3xx to `location_host`: a notice follows no redirect
  kHttpStatus,      // another `status` outside 2xx; `said` what the service said, if anything
  kNotItsAnswer,    // a 2xx whose body is no JSON object
  kFieldMissing,    // a JSON object without `field`
  kRefused,         // `field` holding `value`, which is not success; `said`
  // Mail (status: the server's last reply code, 0 when it gave none):
  kMailHostNotFound,
  kMailConnectRefused,
  kMailTimedOut,
  kMailNoStartTls,
  kMailTlsFailed,
  kMailCertificateUntrusted,
  kMailCaFileUnreadable,
  kMailLoginRefused,
  kMailNotSmtp,
  kMailRefused,        // the mail refused, or the connection broken
  kMailOtherError,     // libcurl's error `limit`
  kNoCurl,             // libcurl cannot be loaded
  kCurlCannotStart,    // libcurl cannot start a transfer, or runs out of memory
  kCurlOptionRefused,  // libcurl refuses an option the mail needs
  // The desktop:
  kNoBus,           // (kAbsent) no session bus
  kNoService,       // (kAbsent) no notification service on it
  kServiceSilent,   // the service did not answer; `said` the D-Bus error's name
  kServiceRefused,  // the service refused the notice; `said` the D-Bus error's name
};

struct ChannelResult {
  ChannelResult() = default;
  ChannelResult(Channel c, Delivery d, Failure f = Failure::kNone) : channel(c), delivery(d), failure(f) {}

  Channel channel = Channel::kDesktop;
  Delivery delivery = Delivery::kSent;
  Failure failure = Failure::kNone;
  // What goes with the failure; none of it ever a secret.
  QString host;
  int status = 0;
  QString location_host;
  QString field;
  QString value;
  QString said;  // the service's own words, one line, secrets taken out, 400 bytes at most
  qint64 limit = 0;
};

// The setting that names a channel ("NotifyWebhook", ...), for a message that says what to mend.
QString ChannelSetting(Channel channel);

// The request engine's limits for notices: a notice never keeps a run waiting long.
EngineLimits NoticeLimits();

struct SendOptions {
  EngineLimits limits = NoticeLimits();
  // Milliseconds since the epoch, for DingTalk's signature; empty: the clock.
  std::function<qint64()> now_ms;
};

// The channels the settings set, in the order results are given. The desktop is there when it is
// not switched off, whether or not a bus answers.
std::vector<Channel> ChannelsSet(const NotifySettings& settings);

// Sends the notice by every channel set, at the same time, and gives each one's result in the order
// of ChannelsSet. Must be called on the program's main thread (the desktop's D-Bus call is made there).
std::vector<ChannelResult> SendNotice(const Notice& notice, const NotifySettings& settings,
                                      const SendOptions& options = {});

// DingTalk's signature of a request at timestamp_ms: base64 of HMAC-SHA256 keyed with the secret over
// "timestamp\nsecret", percent-encoded for the query.
QString DingTalkSign(qint64 timestamp_ms, const QString& secret);

// text as ntfy takes a header: as it is when it is printable ASCII, else an RFC 2047 encoded word
// (=?UTF-8?B?...?=).
QByteArray HeaderWord(const QString& text);

}  // namespace qinglan::notify
