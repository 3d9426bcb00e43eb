#include "notify/send.h"

#include <sodium.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <array>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "net/url.h"
#include "notify/desktop.h"
#include "notify/mail.h"
#include "qinglan_version.h"

namespace qinglan::notify {

namespace {

constexpr char kAgent[] = "User-Agent: qinglan-cli/" QINGLAN_VERSION;
constexpr char kJson[] = "Content-Type: application/json; charset=utf-8";

std::string Utf8(const QString& text) {
  return text.toUtf8().toStdString();
}

// At most max_bytes of UTF-8, cut between characters, with "…" at the end when cut.
QString ClipUtf8(const QString& text, qsizetype max_bytes) {
  if (text.toUtf8().size() <= max_bytes) return text;
  QString clipped;
  qsizetype bytes = 3;  // the ellipsis
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype width = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const qsizetype size = text.mid(i, width).toUtf8().size();
    if (bytes + size > max_bytes) break;
    bytes += size;
    clipped += text.mid(i, width);
    i += width - 1;
  }
  return clipped + u'…';
}

// A service's own words, as a failure shows them: one line, no control character.
QString ServiceWords(const QString& words) {
  QString line;
  for (const QChar c : words) line += c.category() == QChar::Other_Control ? QChar(u' ') : c;
  return line.trimmed();
}

// Takes every secret out of a text bound for stderr or the history.
class Redactor {
 public:
  void Hide(const QString& secret) {
    if (secret.size() >= 3) secrets_.push_back(secret);
  }
  // An address's path and query, and each piece of them a service might repeat on its own.
  void HideParts(const QString& path) {
    Hide(path);
    for (const QString& part :
         path.split(QRegularExpression(QStringLiteral(u"[/?&=#;]")), Qt::SkipEmptyParts)) {
      if (part.size() < 4) continue;
      Hide(part);
      Hide(QUrl::fromPercentEncoding(part.toUtf8()));
    }
  }
  [[nodiscard]] QString Clean(QString text) const {
    // The longest first, so that a secret inside another leaves nothing of the other behind.
    std::vector<QString> secrets = secrets_;
    std::sort(secrets.begin(), secrets.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& secret : secrets) text.replace(secret, QStringLiteral(u"***"));
    return text;
  }

 private:
  std::vector<QString> secrets_;
};

// What came back from a push service or a web hook.
struct Answer {
  bool answered = false;
  bool too_large = false;
  int status = 0;
  std::string location;  // where a redirect leads
  std::string body;
};

// One POST, and no redirect followed: a notice goes only where its setting says, so a service that
// moved, or a host that sends it elsewhere, is a failed channel and never a request to another host.
Answer Post(const EngineLimits& limits, const std::string& url, const std::string& headers,
            const std::string& body) {
  const WebClient web(limits);
  RequestOptions options;
  options.method = Method::kPost;
  options.post_bytes = body;
  options.cookies = std::string_view();  // no cookie store: nothing of the site's goes along
  options.extra_headers = headers;
  options.no_redirect = true;
  const Reply reply = web.Send(url, options);
  Answer answer;
  answer.too_large = reply.too_large;
  answer.answered = !reply.final_address.empty() && reply.headers.starts_with("HTTP/");
  if (answer.answered) {
    const std::size_t space = reply.headers.find(' ');
    answer.status = space == std::string::npos ? 0 : std::atoi(reply.headers.c_str() + space + 1);
    for (const Text& line : SplitText(reply.headers, "\r\n")) {
      if (FindText(line, "Location:", 1, true) == 1) answer.location = HeaderValue(line);
    }
    answer.body = reply.body.str();
  }
  return answer;
}

// What follows the host of an address (path, query): where a web hook or a topic keeps its secret.
QString PathOf(const QString& address) {
  const qsizetype start = address.indexOf(u"://");
  for (qsizetype i = start == -1 ? 0 : start + 3; i < address.size(); ++i) {
    if (address[i] == u'/' || address[i] == u'?' || address[i] == u'#') return address.mid(i);
  }
  return {};
}

QString HostOf(const std::string& url) {
  return QString::fromStdString(UrlHost(url));
}

// What a service said about a failure, from the usual fields of its JSON answer.
QString Said(const QJsonObject& json) {
  for (const char16_t* key : {u"errmsg", u"description", u"message", u"msg", u"error"}) {
    const QJsonValue value = json.value(QString::fromUtf16(key));
    if (value.isString() && !value.toString().isEmpty()) return ServiceWords(value.toString());
  }
  return {};
}

// A request to a push service or a web hook, as its builder makes it.
struct PushRequest {
  std::string url;
  std::string headers;
  std::string body;
  Redactor redactor;  // the channel's secrets, kept out of what a failure says
};

// How a service tells success inside a 2xx answer: field holding what accepts; no field: the
// status is enough.
struct Verdict {
  const char16_t* field = nullptr;
  bool (*accepts)(const QJsonValue& value) = nullptr;
};

// A JSON value as its answer wrote it (a string without its quotes).
QString JsonText(const QJsonValue& value) {
  if (value.isString()) return value.toString();
  const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));  // inside "[...]"
}

bool IsZero(const QJsonValue& value) {
  return value.isDouble() && value.toDouble() == 0;
}

bool Is200(const QJsonValue& value) {
  return value.isDouble() && value.toDouble() == 200;
}

bool IsTrue(const QJsonValue& value) {
  return value == QJsonValue(true);
}

ChannelResult Judge(Channel channel, const PushRequest& request, const Answer& answer, Verdict verdict,
                    const EngineLimits& limits) {
  ChannelResult result{channel, Delivery::kSent, Failure::kNone};
  result.host = HostOf(request.url);
  const auto fail = [&](Failure failure, const QString& said = {}) {
    result.delivery = Delivery::kFailed;
    result.failure = failure;
    // Cleaned whole before it is cut short, so no piece of a secret is left at the cut.
    result.said = ClipUtf8(request.redactor.Clean(said), 400);
    return result;
  };
  if (answer.too_large) {
    result.limit = static_cast<qint64>(limits.max_reply_bytes);
    return fail(Failure::kAnswerTooLarge);
  }
  if (!answer.answered) return fail(Failure::kNoAnswer);
  result.status = answer.status;
  if (answer.status >= 300 && answer.status <= 399) {
    // Only the host it leads to: a path or a query may hold what the service was given.
    result.location_host = request.redactor.Clean(HostOf(answer.location));
    return fail(Failure::kRedirected);
  }
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(answer.body));
  const QJsonObject json = document.object();
  if (answer.status < 200 || answer.status > 299) return fail(Failure::kHttpStatus, Said(json));
  if (verdict.field == nullptr) return result;
  if (!document.isObject()) return fail(Failure::kNotItsAnswer);
  result.field = QString::fromUtf16(verdict.field);
  const QJsonValue value = json.value(result.field);
  if (value.isUndefined()) return fail(Failure::kFieldMissing);
  if (!verdict.accepts(value)) {
    result.value = ClipUtf8(request.redactor.Clean(ServiceWords(JsonText(value))), 100);
    return fail(Failure::kRefused, Said(json));
  }
  return result;
}

// The title and the text together, for services that take one text.
QString Whole(const Notice& notice) {
  return notice.title + u'\n' + notice.text;
}

std::string JsonHeaders() {
  return std::string(kAgent) + "\r\n" + kJson;
}

qint64 Now(const SendOptions& options) {
  return options.now_ms ? options.now_ms() : QDateTime::currentMSecsSinceEpoch();
}

PushRequest Webhook(const Notice& notice, const NotifySettings& s, const SendOptions&) {
  PushRequest r{Utf8(s.webhook), JsonHeaders(), notice.json, {}};
  r.redactor.HideParts(PathOf(s.webhook));
  return r;
}

PushRequest Ntfy(const Notice& notice, const NotifySettings& s, const SendOptions&) {
  PushRequest r{Utf8(s.ntfy),
                std::string(kAgent) + "\r\nTitle: " + HeaderWord(notice.title).toStdString() +
                    "\r\nContent-Type: text/plain; charset=utf-8",
                Utf8(notice.text),
                {}};
  r.redactor.HideParts(PathOf(s.ntfy));
  return r;
}

// Server酱 Turbo: a form of title (32 characters at most) and desp, its Markdown text, where a line
// of its own needs an empty line before it.
PushRequest ServerChan(const Notice& notice, const NotifySettings& s, const SendOptions&) {
  PushRequest r{
      Utf8(s.servers.server_chan + u'/' + s.server_chan + QStringLiteral(u".send")),
      std::string(kAgent) + "\r\nContent-Type: application/x-www-form-urlencoded",
      "title=" +
          QUrl::toPercentEncoding(notice.title.size() > 32 ? notice.title.left(31) + u'…' : notice.title)
              .toStdString() +
          "&desp=" +
          QUrl::toPercentEncoding(QString(notice.text).replace(u'\n', QStringLiteral(u"\n\n"))).toStdString(),
      {}};
  r.redactor.Hide(s.server_chan);
  return r;
}

PushRequest PushPlus(const Notice& notice, const NotifySettings& s, const SendOptions&) {
  PushRequest r{Utf8(s.servers.push_plus + QStringLiteral(u"/send")),
                JsonHeaders(),
                "{\"token\":" + JsonString(s.push_plus) + ",\"title\":" + JsonString(notice.title) +
                    ",\"content\":" + JsonString(notice.text) + ",\"template\":\"txt\"}",
                {}};
  r.redactor.Hide(s.push_plus);
  return r;
}

// A WeCom text message is 2048 bytes at most.
PushRequest WeCom(const Notice& notice, const NotifySettings& s, const SendOptions&) {
  PushRequest r{
      Utf8(s.servers.wecom + QStringLiteral(u"/cgi-bin/webhook/send?key=") + s.wecom),
      JsonHeaders(),
      "{\"msgtype\":\"text\",\"text\":{\"content\":" + JsonString(ClipUtf8(Whole(notice), 2048)) + "}}",
      {}};
  r.redactor.Hide(s.wecom);
  return r;
}

PushRequest DingTalk(const Notice& notice, const NotifySettings& s, const SendOptions& o) {
  PushRequest r;
  r.redactor.Hide(s.dingtalk);
  r.redactor.Hide(s.dingtalk_secret);
  QString address = s.servers.dingtalk + QStringLiteral(u"/robot/send?access_token=") + s.dingtalk;
  if (!s.dingtalk_secret.isEmpty()) {
    const qint64 timestamp = Now(o);
    const QString sign = DingTalkSign(timestamp, s.dingtalk_secret);
    r.redactor.Hide(sign);
    address += QStringLiteral(u"&timestamp=%1&sign=%2").arg(timestamp).arg(sign);
  }
  r.url = Utf8(address);
  r.headers = JsonHeaders();
  r.body = "{\"msgtype\":\"text\",\"text\":{\"content\":" + JsonString(ClipUtf8(Whole(notice), 18000)) + "}}";
  return r;
}

// A Telegram message is 4096 characters at most.
PushRequest Telegram(const Notice& notice, const NotifySettings& s, const SendOptions&) {
  PushRequest r{
      Utf8(s.servers.telegram + QStringLiteral(u"/bot") + s.telegram + QStringLiteral(u"/sendMessage")),
      JsonHeaders(),
      "{\"chat_id\":" + JsonString(s.telegram_chat) +
          ",\"text\":" + JsonString(ClipUtf8(Whole(notice), 4096)) + "}",
      {}};
  r.redactor.Hide(s.telegram);
  return r;
}

// Every push service and web hook: how its request is made, and how its answer tells success.
struct PushChannel {
  Channel channel;
  PushRequest (*build)(const Notice& notice, const NotifySettings& settings, const SendOptions& options);
  Verdict verdict;
};

constexpr PushChannel kPushChannels[] = {
    {Channel::kWebhook, &Webhook, {}},
    {Channel::kNtfy, &Ntfy, {}},
    {Channel::kServerChan, &ServerChan, {u"code", &IsZero}},
    {Channel::kPushPlus, &PushPlus, {u"code", &Is200}},
    {Channel::kWeCom, &WeCom, {u"errcode", &IsZero}},
    {Channel::kDingTalk, &DingTalk, {u"errcode", &IsZero}},
    {Channel::kTelegram, &Telegram, {u"ok", &IsTrue}},
};

ChannelResult SendBy(Channel channel, const Notice& notice, const NotifySettings& settings,
                     const SendOptions& options) {
  if (channel == Channel::kMail) return SendMail(notice, settings, options.limits);
  for (const PushChannel& push : kPushChannels) {
    if (push.channel != channel) continue;
    const PushRequest request = push.build(notice, settings, options);
    const Answer answer = Post(options.limits, request.url, request.headers, request.body);
    return Judge(channel, request, answer, push.verdict, options.limits);
  }
  return {channel, Delivery::kAbsent, Failure::kNone};  // the desktop goes its own way
}

}  // namespace

QString ChannelName(Channel channel) {
  switch (channel) {
    case Channel::kDesktop:
      return QStringLiteral(u"desktop");
    case Channel::kWebhook:
      return QStringLiteral(u"webhook");
    case Channel::kNtfy:
      return QStringLiteral(u"ntfy");
    case Channel::kServerChan:
      return QStringLiteral(u"serverchan");
    case Channel::kPushPlus:
      return QStringLiteral(u"pushplus");
    case Channel::kWeCom:
      return QStringLiteral(u"wecom");
    case Channel::kDingTalk:
      return QStringLiteral(u"dingtalk");
    case Channel::kTelegram:
      return QStringLiteral(u"telegram");
    case Channel::kMail:
      return QStringLiteral(u"mail");
  }
  return {};
}

QString ChannelSetting(Channel channel) {
  switch (channel) {
    case Channel::kDesktop:
      return QStringLiteral(u"NotifyDesktop");
    case Channel::kWebhook:
      return QStringLiteral(u"NotifyWebhook");
    case Channel::kNtfy:
      return QStringLiteral(u"NotifyNtfy");
    case Channel::kServerChan:
      return QStringLiteral(u"NotifyServerChan");
    case Channel::kPushPlus:
      return QStringLiteral(u"NotifyPushPlus");
    case Channel::kWeCom:
      return QStringLiteral(u"NotifyWeCom");
    case Channel::kDingTalk:
      return QStringLiteral(u"NotifyDingTalk");
    case Channel::kTelegram:
      return QStringLiteral(u"NotifyTelegram");
    case Channel::kMail:
      return QStringLiteral(u"NotifySmtp");
  }
  return {};
}

EngineLimits NoticeLimits() {
  EngineLimits limits;
  limits.connect_timeout = std::chrono::milliseconds(5000);
  limits.stall_time = std::chrono::seconds(10);
  limits.total_time = std::chrono::milliseconds(15000);
  limits.max_reply_bytes = 1u << 20;
  return limits;
}

std::vector<Channel> ChannelsSet(const NotifySettings& s) {
  std::vector<Channel> channels;
  if (s.desktop) channels.push_back(Channel::kDesktop);
  const std::pair<Channel, bool> others[] = {
      {Channel::kWebhook, !s.webhook.isEmpty()},
      {Channel::kNtfy, !s.ntfy.isEmpty()},
      {Channel::kServerChan, !s.server_chan.isEmpty()},
      {Channel::kPushPlus, !s.push_plus.isEmpty()},
      {Channel::kWeCom, !s.wecom.isEmpty()},
      {Channel::kDingTalk, !s.dingtalk.isEmpty()},
      {Channel::kTelegram, !s.telegram.isEmpty() && !s.telegram_chat.isEmpty()},
      {Channel::kMail, !s.smtp.isEmpty() && !s.mail_from.isEmpty() && !s.mail_to.isEmpty()},
  };
  for (const auto& [channel, set] : others) {
    if (set) channels.push_back(channel);
  }
  return channels;
}

std::vector<ChannelResult> SendNotice(const Notice& notice, const NotifySettings& settings,
                                      const SendOptions& options) {
  const std::vector<Channel> channels = ChannelsSet(settings);
  std::vector<ChannelResult> results(channels.size());
  std::vector<std::thread> workers;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    if (channels[i] == Channel::kDesktop) continue;
    const auto work = [&, i] { results[i] = SendBy(channels[i], notice, settings, options); };
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      work();  // no thread to be had: this one, in turn
    }
  }
  for (std::size_t i = 0; i < channels.size(); ++i) {
    if (channels[i] != Channel::kDesktop) continue;
    const auto total = std::chrono::duration_cast<std::chrono::milliseconds>(options.limits.total_time);
    results[i] = SendDesktop(notice, static_cast<int>(std::clamp<std::int64_t>(total.count(), 1, 5000)));
  }
  for (std::thread& worker : workers) worker.join();
  return results;
}

QString DingTalkSign(qint64 timestamp_ms, const QString& secret) {
  if (sodium_init() < 0) return {};
  const QByteArray key = secret.toUtf8();
  const QByteArray message = QByteArray::number(timestamp_ms) + '\n' + key;
  std::array<unsigned char, crypto_auth_hmacsha256_BYTES> mac{};
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.constData()),
                              static_cast<std::size_t>(key.size()));
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.constData()),
                                static_cast<unsigned long long>(message.size()));
  crypto_auth_hmacsha256_final(&state, mac.data());
  sodium_memzero(&state, sizeof state);
  const QByteArray base64 =
      QByteArray(reinterpret_cast<const char*>(mac.data()), static_cast<qsizetype>(mac.size())).toBase64();
  return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(base64)));
}

QByteArray HeaderWord(const QString& text) {
  const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u' ' && c <= u'~'; });
  if (plain) return text.toLatin1();
  // Encoded words of at most 75 characters each, between whole characters, one space between them.
  QByteArray words;
  QByteArray chunk;
  const auto flush = [&] {
    if (chunk.isEmpty()) return;
    if (!words.isEmpty()) words += ' ';
    words += "=?UTF-8?B?" + chunk.toBase64() + "?=";
    chunk.clear();
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype width = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QByteArray character = text.mid(i, width).toUtf8();
    if (chunk.size() + character.size() > 45) flush();
    chunk += character;
    i += width - 1;
  }
  flush();
  return words;
}

}  // namespace qinglan::notify
