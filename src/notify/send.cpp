#include "notify/send.h"

#include <sodium.h>

#include <QDateTime>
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

struct Answer {
  bool answered = false;
  int status = 0;
  std::string body;
};

Answer Post(const EngineLimits& limits, const std::string& url, const std::string& headers,
            const std::string& body) {
  const WebClient web(limits);
  RequestOptions options;
  options.method = Method::kPost;
  options.post_bytes = body;
  options.cookies = std::string_view();  // no cookie store: nothing of the site's goes along
  options.extra_headers = headers;
  const Reply reply = web.Send(url, options);
  Answer answer;
  answer.answered = !reply.final_address.empty() && reply.headers.starts_with("HTTP/");
  if (answer.answered) {
    const std::size_t space = reply.headers.find(' ');
    answer.status = space == std::string::npos ? 0 : std::atoi(reply.headers.c_str() + space + 1);
    answer.body = reply.body.str();
  }
  return answer;
}

// How a service tells success inside its answer.
enum class Verdict {
  kStatusOnly,   // a 2xx status is enough
  kCodeZero,     // {"code": 0}
  kCode200,      // {"code": 200}
  kErrcodeZero,  // {"errcode": 0}
  kOkTrue,       // {"ok": true}
};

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

ChannelResult Judge(Channel channel, const std::string& url, const Answer& answer, Verdict verdict,
                    const Redactor& redactor) {
  ChannelResult result{channel, Delivery::kSent, {}};
  const auto fail = [&](const QString& why) {
    result.delivery = Delivery::kFailed;
    // Cleaned whole before it is cut short, so no piece of a secret is left at the cut.
    result.why = ClipUtf8(redactor.Clean(why), 400);
    return result;
  };
  const QString host = HostOf(url);
  if (!answer.answered) {
    return fail(
        QStringLiteral(u"no answer from %1 (refused, timed out, or its certificate not trusted)").arg(host));
  }
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(answer.body));
  const QJsonObject json = document.object();
  if (answer.status < 200 || answer.status > 299) {
    const QString said = Said(json);
    return fail(QStringLiteral(u"HTTP %1 from %2").arg(answer.status).arg(host) +
                (said.isEmpty() ? QString() : QStringLiteral(u": ") + said));
  }
  if (verdict == Verdict::kStatusOnly) return result;
  if (!document.isObject()) return fail(QStringLiteral(u"%1 gave an answer that is not its own").arg(host));
  const auto refused = [&](const QString& field) {
    const QString said = Said(json);
    return fail(
        QStringLiteral(u"%1 answered %2 %3").arg(host, field, json.value(field).toVariant().toString()) +
        (said.isEmpty() ? QString() : QStringLiteral(u": ") + said));
  };
  switch (verdict) {
    case Verdict::kStatusOnly:
      break;
    case Verdict::kCodeZero:
      if (!json.value(u"code").isDouble() || json.value(u"code").toInt() != 0)
        return refused(QStringLiteral(u"code"));
      break;
    case Verdict::kCode200:
      if (!json.value(u"code").isDouble() || json.value(u"code").toInt() != 200) {
        return refused(QStringLiteral(u"code"));
      }
      break;
    case Verdict::kErrcodeZero:
      if (!json.value(u"errcode").isDouble() || json.value(u"errcode").toInt() != 0) {
        return refused(QStringLiteral(u"errcode"));
      }
      break;
    case Verdict::kOkTrue:
      if (json.value(u"ok") != QJsonValue(true)) return refused(QStringLiteral(u"ok"));
      break;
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

ChannelResult SendHttp(Channel channel, const Notice& notice, const NotifySettings& s, const SendOptions& o) {
  const Endpoints& e = o.endpoints;
  Redactor redactor;
  std::string url;
  std::string headers = JsonHeaders();
  std::string body;
  Verdict verdict = Verdict::kStatusOnly;
  switch (channel) {
    case Channel::kWebhook:
      redactor.HideParts(PathOf(s.webhook));
      url = Utf8(s.webhook);
      body = notice.json;
      break;
    case Channel::kNtfy:
      redactor.HideParts(PathOf(s.ntfy));
      url = Utf8(s.ntfy);
      headers = std::string(kAgent) + "\r\nTitle: " + HeaderWord(notice.title).toStdString() +
                "\r\nContent-Type: text/plain; charset=utf-8";
      body = Utf8(notice.text);
      break;
    case Channel::kServerChan:
      // Server酱 Turbo: a form of title (32 characters at most) and desp, its Markdown text, where a
      // line of its own needs an empty line before it.
      redactor.Hide(s.server_chan);
      url = Utf8(e.server_chan + u'/' + s.server_chan + QStringLiteral(u".send"));
      headers = std::string(kAgent) + "\r\nContent-Type: application/x-www-form-urlencoded";
      body =
          "title=" +
          QUrl::toPercentEncoding(notice.title.size() > 32 ? notice.title.left(31) + u'…' : notice.title)
              .toStdString() +
          "&desp=" +
          QUrl::toPercentEncoding(QString(notice.text).replace(u'\n', QStringLiteral(u"\n\n"))).toStdString();
      verdict = Verdict::kCodeZero;
      break;
    case Channel::kPushPlus:
      redactor.Hide(s.push_plus);
      url = Utf8(e.push_plus + QStringLiteral(u"/send"));
      body = "{\"token\":" + JsonString(s.push_plus) + ",\"title\":" + JsonString(notice.title) +
             ",\"content\":" + JsonString(notice.text) + ",\"template\":\"txt\"}";
      verdict = Verdict::kCode200;
      break;
    case Channel::kWeCom:
      // A text message is 2048 bytes at most.
      redactor.Hide(s.wecom);
      url = Utf8(e.wecom + QStringLiteral(u"/cgi-bin/webhook/send?key=") + s.wecom);
      body =
          "{\"msgtype\":\"text\",\"text\":{\"content\":" + JsonString(ClipUtf8(Whole(notice), 2048)) + "}}";
      verdict = Verdict::kErrcodeZero;
      break;
    case Channel::kDingTalk: {
      redactor.Hide(s.dingtalk);
      redactor.Hide(s.dingtalk_secret);
      QString address = e.dingtalk + QStringLiteral(u"/robot/send?access_token=") + s.dingtalk;
      if (!s.dingtalk_secret.isEmpty()) {
        const qint64 timestamp = Now(o);
        const QString sign = DingTalkSign(timestamp, s.dingtalk_secret);
        redactor.Hide(sign);
        address += QStringLiteral(u"&timestamp=%1&sign=%2").arg(timestamp).arg(sign);
      }
      url = Utf8(address);
      body =
          "{\"msgtype\":\"text\",\"text\":{\"content\":" + JsonString(ClipUtf8(Whole(notice), 18000)) + "}}";
      verdict = Verdict::kErrcodeZero;
      break;
    }
    case Channel::kTelegram:
      // A message is 4096 characters at most.
      redactor.Hide(s.telegram);
      url = Utf8(e.telegram + QStringLiteral(u"/bot") + s.telegram + QStringLiteral(u"/sendMessage"));
      body = "{\"chat_id\":" + JsonString(s.telegram_chat) +
             ",\"text\":" + JsonString(ClipUtf8(Whole(notice), 4096)) + "}";
      verdict = Verdict::kOkTrue;
      break;
    case Channel::kDesktop:
    case Channel::kMail:
      return {channel, Delivery::kFailed, QStringLiteral(u"not a web channel")};
  }
  return Judge(channel, url, Post(o.limits, url, headers, body), verdict, redactor);
}

ChannelResult SendBy(Channel channel, const Notice& notice, const NotifySettings& settings,
                     const SendOptions& options) {
  if (channel == Channel::kMail) return SendMail(notice, settings, options.limits);
  return SendHttp(channel, notice, settings, options);
}

// "127.0.0.1", "127.1.2.3": a loopback address of IPv4, written as four numbers.
bool IsLoopbackV4(QStringView host) {
  const QList<QStringView> parts = host.split(u'.');
  if (parts.size() != 4 || parts[0] != u"127") return false;
  return std::all_of(parts.begin(), parts.end(), [](QStringView part) {
    bool number = !part.isEmpty() && part.size() <= 3 &&
                  std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return number && part.toInt(&number) <= 255 && number;
  });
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

std::optional<Endpoints> LoopbackEndpoints(const QString& base, QString* why) {
  const auto refuse = [&](const char16_t* reason) -> std::optional<Endpoints> {
    if (why != nullptr) *why = QString::fromUtf16(reason);
    return std::nullopt;
  };
  QString rest;
  QString scheme;
  for (const char16_t* known : {u"http://", u"https://"}) {
    if (base.startsWith(QStringView(known), Qt::CaseInsensitive)) {
      scheme = QString::fromUtf16(known);
      rest = base.mid(scheme.size());
    }
  }
  if (scheme.isEmpty()) return refuse(u"not an http:// or https:// address");
  if (rest.endsWith(u'/')) rest.chop(1);
  QStringView host(rest);
  QStringView port;
  if (host.startsWith(u'[')) {
    const qsizetype close = host.indexOf(u']');
    if (close == -1) return refuse(u"an IPv6 address is written in [ ]");
    if (close + 1 < host.size()) {
      if (host[close + 1] != u':') return refuse(u"only :port may follow the address");
      port = host.mid(close + 2);
    }
    host = host.left(close + 1);
    if (host != u"[::1]") return refuse(u"not a loopback address");
  } else {
    if (const qsizetype colon = host.indexOf(u':'); colon != -1) {
      port = host.mid(colon + 1);
      host = host.left(colon);
    }
    if (!IsLoopbackV4(host)) return refuse(u"not a loopback address written as digits (127.x.y.z or [::1])");
  }
  if (!port.isNull()) {
    bool number = port.size() <= 5 &&
                  std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const int value = number ? port.toInt(&number) : 0;
    if (!number || value < 1 || value > 65535) return refuse(u"a port is a number from 1 to 65535");
  }
  const QString root = scheme.toLower() + rest;
  return Endpoints{root, root, root, root, root};
}

Endpoints EndpointsFromEnvironment(QString* ignored) {
  if (ignored != nullptr) ignored->clear();
  const QString base = qEnvironmentVariable(kTestBaseVariable);
  if (base.isEmpty()) return {};
  QString why;
  if (std::optional<Endpoints> local = LoopbackEndpoints(base, &why)) return *local;
  if (ignored != nullptr) *ignored = why;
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
