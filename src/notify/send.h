// Sending a notice by every channel the settings set: the desktop's notification service on the
// session bus, a JSON web hook, ntfy, Server酱, PushPlus, a WeCom or DingTalk group bot, a Telegram
// bot, and mail. Each channel goes its own way at once, through the request engine with short
// limits, so one that hangs or fails holds up no other and the whole ends within one channel's time.
// What a failure says never holds a token, a key, a password or an address that holds one.
#pragma once

#include <QString>
#include <functional>
#include <optional>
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

struct ChannelResult {
  Channel channel = Channel::kDesktop;
  Delivery delivery = Delivery::kSent;
  QString why;  // for kFailed and kAbsent; never a secret
};

// Where the push services are reached: scheme and host, no "/" at the end.
struct Endpoints {
  QString server_chan = QStringLiteral(u"https://sctapi.ftqq.com");
  QString push_plus = QStringLiteral(u"https://www.pushplus.plus");
  QString wecom = QStringLiteral(u"https://qyapi.weixin.qq.com");
  QString dingtalk = QStringLiteral(u"https://oapi.dingtalk.com");
  QString telegram = QStringLiteral(u"https://api.telegram.org");
};

// The variable that points every push service at one local receiver, for tests.
inline constexpr char kTestBaseVariable[] = "QINGLAN_NOTIFY_TEST_BASE";

// Every push service at base, when base is http(s)://ADDRESS:PORT with a loopback address written
// as digits (127.x.y.z or [::1]); nothing otherwise, and *why says what was wrong. A receiver on this
// machine is all it can name, so it can never send a token off the machine.
std::optional<Endpoints> LoopbackEndpoints(const QString& base, QString* why);

// The services' own addresses, or those of $QINGLAN_NOTIFY_TEST_BASE when it is set and names a
// loopback address; *ignored says why a value that is set was not taken (empty otherwise).
Endpoints EndpointsFromEnvironment(QString* ignored);

// The request engine's limits for notices: a notice never keeps a run waiting long.
EngineLimits NoticeLimits();

struct SendOptions {
  Endpoints endpoints;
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
