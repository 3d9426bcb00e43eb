// Notices: the text a run's end makes, and each channel's request as a local receiver gets it, byte
// for byte where the service defines it; channels that fail, and the desktop's notification on a
// private session bus or without one.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "notify/desktop.h"
#include "notify/mail.h"
#include "notify/notice.h"
#include "notify/send.h"
#include "notify/smtp_receiver.h"
#include "support/http_receiver.h"
#include "support/loopback.h"
#include "support/qt_core_app.h"

namespace qinglan::notify {
namespace {

using test_support::HttpReceiver;
using test_support::ReceivedRequest;
using test_support::SmtpReceiver;

QINGLAN_QT_CORE_APP_FOR_TESTS;

// UTF-8 bytes whatever the narrow literals' code page.
std::string U8(const char8_t* text) {
  return reinterpret_cast<const char*>(text);
}

AccountNotice Account(const char16_t* name, Outcome state, std::optional<qint64> gained = std::nullopt,
                      const char16_t* reason = u"", const char16_t* command = u"") {
  return {QString::fromUtf16(name), state, gained, QString::fromUtf16(reason), QString::fromUtf16(command)};
}

// A channel's failure as one line of its data, for comparing and for a test's message.
std::string Said(const ChannelResult& r) {
  const char* kinds[] = {"none", "no answer",      "too large",     "redirected",
                         "http", "not its answer", "field missing", "refused"};
  const auto kind = static_cast<std::size_t>(r.failure);
  std::string line = kind < std::size(kinds) ? kinds[kind] : "failure " + std::to_string(kind);
  if (r.status != 0) line += " " + std::to_string(r.status);
  if (!r.host.isEmpty()) line += " " + r.host.toStdString();
  if (!r.location_host.isEmpty()) line += " -> " + r.location_host.toStdString();
  if (!r.field.isEmpty()) line += " " + r.field.toStdString() + "=" + r.value.toStdString();
  if (r.limit != 0) line += " limit=" + std::to_string(r.limit);
  if (!r.said.isEmpty()) line += " said=" + r.said.toStdString();
  return line;
}

// --- The notice's words ------------------------------------------------------------------------------

TEST(Compose, TitleTextAndJsonSayWhoIsDoneWhoNeedsYouAndWhoFailed) {
  const struct {
    const char* name;
    RunSummary summary;
    const char16_t* title;
    const char16_t* text;
  } cases[] = {
      {"every account done",
       {{Account(u"qinglan", Outcome::kDone, 2), Account(u"bob", Outcome::kDone, 1)}, {}, false, 0},
       u"Qinglan: 2 done",
       u"qinglan: done, +2 points\nbob: done, +1 point"},
      {"one needs you, one failed, one skipped, one done with points unknown",
       {{Account(u"qinglan", Outcome::kDone),
         Account(u"小明", Outcome::kNeedsYou, std::nullopt, u"the site asks for a captcha",
                 u"qinglan-cli login 小明"),
         Account(u"carol", Outcome::kFailed, std::nullopt, u"the site did not answer 3 requests in a row"),
         Account(u"dave", Outcome::kSkipped, std::nullopt, u"another Qinglan run holds it"),
         Account(u"erin", Outcome::kInterrupted, std::nullopt, u"stopped by SIGTERM")},
        {},
        false,
        3},
       u"Qinglan: 1 done, 1 needs you, 1 failed, 1 interrupted, 1 skipped",
       u"qinglan: done, points unknown\n"
       u"小明: needs you: the site asks for a captcha; answer with: qinglan-cli login 小明\n"
       u"carol: failed: the site did not answer 3 requests in a row\n"
       u"dave: skipped: another Qinglan run holds it\n"
       u"erin: interrupted: stopped by SIGTERM"},
      {"no account ran",
       {{}, QStringLiteral(u"no saved account has a remembered password"), true, 3},
       u"Qinglan: needs you",
       u"no saved account has a remembered password"},
      {"the site's control characters and a name a shell must quote",
       {{Account(u"eve x", Outcome::kNeedsYou, std::nullopt, u"refused (\x1b[2J\nfake)",
                 u"qinglan-cli login 'eve x'")},
        {},
        false,
        3},
       u"Qinglan: 1 needs you",
       u"eve x: needs you: refused (\\x1b[2J\\x0afake); answer with: qinglan-cli login 'eve x'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Notice notice = ComposeNotice(c.summary);
    EXPECT_EQ(notice.title, QString::fromUtf16(c.title));
    EXPECT_EQ(notice.text, QString::fromUtf16(c.text));
    // The JSON document: the same title and text, an object per account, the exit code.
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(notice.json), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << notice.json;
    const QJsonObject root = json.object();
    EXPECT_EQ(root.keys(), (QStringList{QStringLiteral("accounts"), QStringLiteral("exit_code"),
                                        QStringLiteral("text"), QStringLiteral("title")}));
    EXPECT_EQ(root[QStringLiteral("title")].toString(), notice.title);
    EXPECT_EQ(root[QStringLiteral("text")].toString(), notice.text);
    EXPECT_EQ(root[QStringLiteral("exit_code")].toInt(-1), c.summary.exit_code);
    ASSERT_EQ(root[QStringLiteral("accounts")].toArray().size(),
              static_cast<qsizetype>(c.summary.accounts.size()));
  }

  // The document byte for byte, its keys in their order.
  const Notice mixed = ComposeNotice({{Account(u"qinglan", Outcome::kDone, 2),
                                       Account(u"小明", Outcome::kNeedsYou, std::nullopt,
                                               u"the site asks for a captcha", u"qinglan-cli login 小明")},
                                      {},
                                      false,
                                      3});
  EXPECT_EQ(
      mixed.json,
      U8(u8R"({"title":"Qinglan: 1 done, 1 needs you","text":"qinglan: done, +2 points\n小明: needs you: )"
         u8R"(the site asks for a captcha; answer with: qinglan-cli login 小明","accounts":[{"account":"qinglan",)"
         u8R"("outcome":"done","points_gained":2,"reason":"","command":null},{"account":"小明","outcome":)"
         u8R"("needs_you","points_gained":null,"reason":"the site asks for a captcha","command":)"
         u8R"("qinglan-cli login 小明"}],"exit_code":3})"));
}

TEST(Compose, ProblemsAloneAreToldUnlessAlwaysOrNever) {
  const RunSummary done{{Account(u"a", Outcome::kDone, 1)}, {}, false, 0};
  const RunSummary skipped{{Account(u"a", Outcome::kSkipped)}, {}, false, 0};
  const RunSummary needs_you{{Account(u"a", Outcome::kNeedsYou)}, {}, false, 3};
  const RunSummary failed{{Account(u"a", Outcome::kFailed)}, {}, false, 1};
  const RunSummary none_ran{{}, QStringLiteral(u"the server-info check failed"), false, 1};
  using When = NotifySettings::When;
  for (const RunSummary* summary : {&done, &skipped}) {
    EXPECT_FALSE(Wanted(When::kProblems, *summary));
    EXPECT_TRUE(Wanted(When::kAlways, *summary));
  }
  for (const RunSummary* summary : {&needs_you, &failed, &none_ran}) {
    EXPECT_TRUE(Wanted(When::kProblems, *summary));
    EXPECT_FALSE(Wanted(When::kNever, *summary));
  }
}

TEST(Compose, HeaderWordsAreAsciiOrEncodedWords) {
  EXPECT_EQ(HeaderWord(QStringLiteral(u"Qinglan: 2 done")), QByteArray("Qinglan: 2 done"));
  EXPECT_EQ(HeaderWord(QStringLiteral(u"Qinglan: 1 done, 1 needs you 小明")),
            QByteArray("=?UTF-8?B?UWluZ2xhbjogMSBkb25lLCAxIG5lZWRzIHlvdSDlsI/mmI4=?="));
  // A long title: several words, each at most 75 characters, none cutting a character in two.
  const QString long_title = QStringLiteral(u"青岚").repeated(40);
  const QList<QByteArray> words = HeaderWord(long_title).split(' ');
  ASSERT_GT(words.size(), 1);
  QByteArray decoded;
  for (const QByteArray& word : words) {
    EXPECT_LE(word.size(), 75) << word.toStdString();
    ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) << word.toStdString();
    const QByteArray bytes = QByteArray::fromBase64(word.mid(10, word.size() - 12));
    EXPECT_FALSE(QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter)) << word.toStdString();
    decoded += bytes;
  }
  EXPECT_EQ(QString::fromUtf8(decoded), long_title);
  EXPECT_EQ(HeaderWord(QStringLiteral(u"a\r\nBcc: x")).contains('\n'), false) << "no header of its own";
}

// The signature DingTalk's robots check: base64 of HMAC-SHA256 over "timestamp\nsecret", as their
// documents compute it (the value below comes from Python's hmac module).
TEST(Compose, DingTalkSignsAsItsDocumentsDo) {
  EXPECT_EQ(DingTalkSign(1700000000000, QStringLiteral(u"SECc0ffee0123456789abcdef")),
            QStringLiteral(u"o55Lu1ShXjn%2BII9huNIQOuvhCfLmbmjIwXnaO%2Bx7G4M%3D"));
}

// --- Each channel's request ----------------------------------------------------------------------------

const Notice& TableNotice() {
  static const Notice notice{
      QStringLiteral(u"Qinglan: 1 done, 1 needs you 小明"),
      QStringLiteral(u"qinglan: done, +2 points\n"
                     u"小明: needs you: the site asks for a captcha; answer with: qinglan-cli login 小明"),
      R"({"title":"t","accounts":[]})"};
  return notice;
}

constexpr qint64 kFixedNow = 1700000000000;

SendOptions FixedClock() {
  SendOptions options;
  options.now_ms = [] { return kFixedNow; };
  return options;
}

// The settings with every push service's server at the receiver, as a member's own server is set.
NotifySettings AtReceiver(NotifySettings s, const HttpReceiver& receiver) {
  const QString base = QString::fromStdString(receiver.Base());
  s.servers = {base, base, base, base, base};
  return s;
}

TEST(Channels, EachServiceGetsTheRequestItsDocumentsDefine) {
  HttpReceiver receiver;
  const QString base = QString::fromStdString(receiver.Base());
  const std::string json_type = "application/json; charset=utf-8";
  const struct {
    const char* name;
    Channel channel;
    void (*set)(NotifySettings& s, const QString& base);
    const char* answer;  // the service's answer of success
    std::string target;
    std::string content_type;
    std::string body;
  } cases[] = {
      {"webhook", Channel::kWebhook,
       [](NotifySettings& s, const QString& b) { s.webhook = b + QStringLiteral(u"/hook/secret-path?k=1"); },
       "", "/hook/secret-path?k=1", json_type, R"({"title":"t","accounts":[]})"},
      {"ntfy", Channel::kNtfy,
       [](NotifySettings& s, const QString& b) { s.ntfy = b + QStringLiteral(u"/qinglan-topic"); }, "",
       "/qinglan-topic", "text/plain; charset=utf-8", TableNotice().text.toUtf8().toStdString()},
      {"serverchan", Channel::kServerChan,
       [](NotifySettings& s, const QString&) { s.server_chan = QStringLiteral(u"SCTkey123"); },
       R"({"code":0,"message":"","data":{}})", "/SCTkey123.send", "application/x-www-form-urlencoded",
       "title=Qinglan%3A%201%20done%2C%201%20needs%20you%20%E5%B0%8F%E6%98%8E&desp=qinglan%3A%20done%2C%20%"
       "2B2%"
       "20points%0A%0A%E5%B0%8F%E6%98%8E%3A%20needs%20you%3A%20the%20site%20asks%20for%20a%20captcha%3B%"
       "20answer%"
       "20with%3A%20qinglan-cli%20login%20%E5%B0%8F%E6%98%8E"},
      {"pushplus", Channel::kPushPlus,
       [](NotifySettings& s, const QString&) { s.push_plus = QStringLiteral(u"pp0123abcd"); },
       R"({"code":200,"msg":"ok","data":"x"})", "/send", json_type,
       U8(u8R"({"token":"pp0123abcd","title":"Qinglan: 1 done, 1 needs you 小明","content":"qinglan: done, +2 )"
          u8R"(points\n小明: needs you: the site asks for a captcha; answer with: qinglan-cli login 小明",)"
          u8R"("template":"txt"})")},
      {"wecom", Channel::kWeCom,
       [](NotifySettings& s, const QString&) { s.wecom = QStringLiteral(u"693a91f6-7xxx-4bc4"); },
       R"({"errcode":0,"errmsg":"ok"})", "/cgi-bin/webhook/send?key=693a91f6-7xxx-4bc4", json_type,
       U8(u8R"({"msgtype":"text","text":{"content":"Qinglan: 1 done, 1 needs you 小明\nqinglan: done, +2 )"
          u8R"(points\n小明: needs you: the site asks for a captcha; answer with: qinglan-cli login 小明"}})")},
      {"dingtalk, signed", Channel::kDingTalk,
       [](NotifySettings& s, const QString&) {
         s.dingtalk = QStringLiteral(u"dt0token");
         s.dingtalk_secret = QStringLiteral(u"SECc0ffee0123456789abcdef");
       },
       R"({"errcode":0,"errmsg":"ok"})",
       "/robot/"
       "send?access_token=dt0token&timestamp=1700000000000&sign=o55Lu1ShXjn%2BII9huNIQOuvhCfLmbmjIwXnaO%"
       "2Bx7G4M%3D",
       json_type,
       U8(u8R"({"msgtype":"text","text":{"content":"Qinglan: 1 done, 1 needs you 小明\nqinglan: done, +2 )"
          u8R"(points\n小明: needs you: the site asks for a captcha; answer with: qinglan-cli login 小明"}})")},
      {"dingtalk, unsigned", Channel::kDingTalk,
       [](NotifySettings& s, const QString&) { s.dingtalk = QStringLiteral(u"dt0token"); },
       R"({"errcode":0,"errmsg":"ok"})", "/robot/send?access_token=dt0token", json_type,
       U8(u8R"({"msgtype":"text","text":{"content":"Qinglan: 1 done, 1 needs you 小明\nqinglan: done, +2 )"
          u8R"(points\n小明: needs you: the site asks for a captcha; answer with: qinglan-cli login 小明"}})")},
      {"telegram", Channel::kTelegram,
       [](NotifySettings& s, const QString&) {
         s.telegram = QStringLiteral(u"123456:ABC-def_ghi");
         s.telegram_chat = QStringLiteral(u"-100200300");
       },
       R"({"ok":true,"result":{}})", "/bot123456:ABC-def_ghi/sendMessage", json_type,
       U8(u8R"({"chat_id":"-100200300","text":"Qinglan: 1 done, 1 needs you 小明\nqinglan: done, +2 )"
          u8R"(points\n小明: needs you: the site asks for a captcha; answer with: qinglan-cli login 小明"})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    receiver.Clear();
    receiver.Answer("*", 200, c.answer);
    NotifySettings settings;
    settings.desktop = false;
    c.set(settings, base);
    ASSERT_EQ(ChannelsSet(settings), std::vector<Channel>{c.channel});
    const std::vector<ChannelResult> results =
        SendNotice(TableNotice(), AtReceiver(settings, receiver), FixedClock());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].delivery, Delivery::kSent) << Said(results[0]);
    const std::vector<ReceivedRequest> requests = receiver.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const ReceivedRequest& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, c.target);
    EXPECT_EQ(r.Header("Content-Type"), c.content_type);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.Header("User-Agent"), "qinglan-cli/1.3.0.0");
    EXPECT_EQ(r.Header("Cookie"), "");
    if (c.channel == Channel::kNtfy) {
      EXPECT_EQ(r.Header("Title"), "=?UTF-8?B?UWluZ2xhbjogMSBkb25lLCAxIG5lZWRzIHlvdSDlsI/mmI4=?=");
    }
  }
}

// WeCom takes 2048 bytes of text, Telegram 4096 characters: a long notice is cut to fit, between
// characters, and still sent.
TEST(Channels, LongNoticesAreCutToWhatTheServiceTakes) {
  HttpReceiver receiver;
  receiver.Answer("*", 200, R"({"errcode":0,"ok":true})");
  const Notice notice{QStringLiteral(u"Qinglan: 300 done"),
                      QStringLiteral(u"小明: done, +2 points\n").repeated(300), "{}"};
  NotifySettings settings;
  settings.desktop = false;
  settings.wecom = QStringLiteral(u"wc-key");
  settings.telegram = QStringLiteral(u"1:tg");
  settings.telegram_chat = QStringLiteral(u"42");
  for (const ChannelResult& result : SendNotice(notice, AtReceiver(settings, receiver), FixedClock())) {
    EXPECT_EQ(result.delivery, Delivery::kSent) << Said(result);
  }
  for (const ReceivedRequest& r : receiver.Requests()) {
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
    const QString text = r.path.starts_with("/bot")
                             ? json[QStringLiteral("text")].toString()
                             : json[QStringLiteral("text")].toObject()[QStringLiteral("content")].toString();
    ASSERT_FALSE(text.isEmpty()) << r.body.substr(0, 200);
    EXPECT_TRUE(text.endsWith(u'…'));
    EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
    if (r.path.starts_with("/bot")) {
      EXPECT_LE(text.size(), 4096);
    } else {
      EXPECT_LE(text.toUtf8().size(), 2048);
      EXPECT_GT(text.toUtf8().size(), 2040);
    }
  }
}

// A channel that fails (an error status, a refused connection, a service saying no) is told with why,
// without its token, and every other channel is sent all the same.
TEST(Channels, AFailingChannelBlocksNoOtherAndItsWhyHoldsNoSecret) {
  HttpReceiver receiver;
  receiver.Answer("*", 200, R"({"code":200,"errcode":0,"ok":true})");
  receiver.Answer("/hook/hidden-token", 500, R"({"message":"down for hidden-token"})");
  receiver.Answer("/SCTkey123.send", 200, R"({"code":40001,"message":"bad sendkey SCTkey123"})");
  receiver.Answer("/bot99:tg-secret/sendMessage", 401, R"({"ok":false,"description":"Unauthorized"})");
  NotifySettings s;
  s.desktop = false;
  s.webhook = QString::fromStdString(receiver.Base()) + QStringLiteral(u"/hook/hidden-token");
  s.ntfy = QStringLiteral(u"http://127.0.0.1:%1/topic-secret").arg(test_support::RefusingPort());
  s.server_chan = QStringLiteral(u"SCTkey123");
  s.push_plus = QStringLiteral(u"pp-token");
  s.wecom = QStringLiteral(u"wc-key");
  s.dingtalk = QStringLiteral(u"dt-token");
  s.telegram = QStringLiteral(u"99:tg-secret");
  s.telegram_chat = QStringLiteral(u"7");
  const std::vector<ChannelResult> results = SendNotice(TableNotice(), AtReceiver(s, receiver), FixedClock());
  const std::vector<Channel> order = ChannelsSet(s);
  ASSERT_EQ(results.size(), order.size());
  std::map<Channel, ChannelResult> by_channel;
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].channel, order[i]);
    by_channel[results[i].channel] = results[i];
    for (const char16_t* secret : {u"hidden-token", u"topic-secret", u"SCTkey123", u"tg-secret"}) {
      EXPECT_EQ(Said(results[i]).find(QString::fromUtf16(secret).toStdString()), std::string::npos)
          << Said(results[i]);
    }
  }
  EXPECT_EQ(Said(by_channel[Channel::kWebhook]), "http 500 127.0.0.1 said=down for ***");
  EXPECT_EQ(by_channel[Channel::kNtfy].delivery, Delivery::kFailed);
  EXPECT_EQ(Said(by_channel[Channel::kNtfy]), "no answer 127.0.0.1");
  EXPECT_EQ(Said(by_channel[Channel::kServerChan]), "refused 200 127.0.0.1 code=40001 said=bad sendkey ***");
  EXPECT_EQ(Said(by_channel[Channel::kTelegram]), "http 401 127.0.0.1 said=Unauthorized");
  for (const Channel sent : {Channel::kPushPlus, Channel::kWeCom, Channel::kDingTalk}) {
    EXPECT_EQ(by_channel[sent].delivery, Delivery::kSent) << ChannelName(sent).toStdString();
  }
  EXPECT_EQ(receiver.Requests().size(), 6u) << "every channel but the refused one reached its receiver";
}

// A notice follows no redirect: a web hook, ntfy or a push service answering 3xx to another host is a
// failed channel with its status and where it led, and the host it names gets nothing at all (no
// GET, no title header, no token).
TEST(Channels, ARedirectIsAFailedChannelAndItsTargetGetsNothing) {
  HttpReceiver elsewhere("127.0.0.2");
  HttpReceiver service;
  for (const int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    service.Clear();
    service.Answer("*", status, "", elsewhere.Base() + "/caught?token=leaked-token");
    NotifySettings s;
    s.desktop = false;
    s.webhook = QString::fromStdString(service.Base()) + QStringLiteral(u"/hook/hidden-token");
    s.ntfy = QString::fromStdString(service.Base()) + QStringLiteral(u"/topic-secret");
    s.telegram = QStringLiteral(u"99:tg-secret");
    s.telegram_chat = QStringLiteral(u"7");
    s.server_chan = QStringLiteral(u"SCTkey123");
    const std::vector<ChannelResult> results =
        SendNotice(TableNotice(), AtReceiver(s, service), FixedClock());
    ASSERT_EQ(results.size(), 4u);
    for (const ChannelResult& r : results) {
      SCOPED_TRACE(ChannelName(r.channel).toStdString());
      EXPECT_EQ(r.delivery, Delivery::kFailed);
      EXPECT_EQ(Said(r), "redirected " + std::to_string(status) + " 127.0.0.1 -> 127.0.0.2");
    }
    EXPECT_EQ(service.Requests().size(), 4u);
    EXPECT_TRUE(elsewhere.Requests().empty()) << elsewhere.Requests()[0].target;
  }
}

// What a service's answer can be besides success: longer than the limit, not JSON, without the field
// that tells success, or with it saying no; each failed with what was seen.
TEST(Channels, AnAnswerThatIsNotSuccessSaysWhatItWas) {
  HttpReceiver receiver;
  const struct {
    const char* name;
    std::string answer;
    std::string said;
  } cases[] = {
      {"an answer over the limit", std::string(5000, 'x'), "too large 127.0.0.1 limit=4096"},
      {"not JSON", "<html>hello</html>", "not its answer 200 127.0.0.1"},
      {"another service's success", R"({"ok":true})", "field missing 200 127.0.0.1 code="},
      {"a code that is not 0", R"({"code":"no","msg":"quota SCTkey123 used up"})",
       "refused 200 127.0.0.1 code=no said=quota *** used up"},
      {"a code that is an object", R"({"code":{"a":1}})", R"(refused 200 127.0.0.1 code={"a":1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    receiver.Answer("*", 200, c.answer);
    NotifySettings s;
    s.desktop = false;
    s.server_chan = QStringLiteral(u"SCTkey123");
    SendOptions options = FixedClock();
    options.limits.max_reply_bytes = 4096;
    const std::vector<ChannelResult> results = SendNotice(TableNotice(), AtReceiver(s, receiver), options);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].delivery, Delivery::kFailed);
    EXPECT_EQ(Said(results[0]), c.said);
  }
}

// --- Mail ------------------------------------------------------------------------------------------------

class Mail : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  [[nodiscard]] std::string CertFile() const {
    return dir_.filePath(QStringLiteral("receiver.pem")).toStdString();
  }
  [[nodiscard]] NotifySettings Settings(const char* scheme, int port, bool trust = true) const {
    NotifySettings s;
    s.desktop = false;
    s.smtp = QStringLiteral(u"%1://127.0.0.1:%2").arg(QString::fromLatin1(scheme)).arg(port);
    s.smtp_user = QStringLiteral(u"qinglan");
    s.smtp_password = QStringLiteral(u"mail-pass word");
    s.mail_from = QStringLiteral(u"qinglan@example.com");
    s.mail_to = {QStringLiteral(u"me@example.com"), QStringLiteral(u"you@example.org")};
    if (trust) s.smtp_ca_file = QString::fromStdString(CertFile());
    return s;
  }
  QTemporaryDir dir_;
};

// Over TLS from the first byte or after STARTTLS: the login, the envelope and the message, all of it
// encrypted, the message's headers and text as written.
TEST_F(Mail, GoesOverVerifiedTlsWithItsHeadersAndText) {
  for (const auto& [mode, scheme] :
       {std::pair{SmtpReceiver::Mode::kSmtps, "smtps"}, std::pair{SmtpReceiver::Mode::kStartTls, "smtp"}}) {
    SCOPED_TRACE(scheme);
    SmtpReceiver receiver(mode, CertFile());
    const NotifySettings s = Settings(scheme, receiver.port());
    const std::vector<ChannelResult> results = SendNotice(TableNotice(), s);
    const SmtpReceiver::Said said = receiver.Wait();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].delivery, Delivery::kSent) << Said(results[0]);
    EXPECT_TRUE(said.auth_over_tls);
    EXPECT_EQ(said.user, "qinglan");
    EXPECT_EQ(said.password, "mail-pass word");
    EXPECT_EQ(said.mail_from, "<qinglan@example.com>");
    EXPECT_EQ(said.rcpt_to, (std::vector<std::string>{"<me@example.com>", "<you@example.org>"}));
    EXPECT_TRUE(said.data_over_tls);
    const std::string& data = said.data;
    const std::size_t blank = data.find("\r\n\r\n");
    ASSERT_NE(blank, std::string::npos) << data;
    const std::string headers = data.substr(0, blank + 2);
    EXPECT_NE(headers.find("From: qinglan@example.com\r\n"), std::string::npos) << headers;
    EXPECT_NE(headers.find("To: me@example.com, you@example.org\r\n"), std::string::npos) << headers;
    EXPECT_NE(headers.find("Subject: =?UTF-8?B?UWluZ2xhbjogMSBkb25lLCAxIG5lZWRzIHlvdSDlsI/mmI4=?=\r\n"),
              std::string::npos)
        << headers;
    EXPECT_NE(headers.find("\r\nDate: "), std::string::npos) << headers;
    EXPECT_NE(headers.find("Content-Type: text/plain; charset=UTF-8\r\n"), std::string::npos) << headers;
    EXPECT_NE(headers.find("Content-Transfer-Encoding: base64\r\n"), std::string::npos) << headers;
    QByteArray body = QByteArray::fromStdString(data.substr(blank + 4));
    body.replace("\r\n", "");
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(body)),
              QString(TableNotice().text).replace(u'\n', QStringLiteral(u"\r\n")));
  }
}

// TLS is never skipped: a server that offers no STARTTLS, or whose certificate nobody vouches for,
// gets neither the password nor the mail.
TEST_F(Mail, NothingGoesInTheClearOrToAnUntrustedServer) {
  const struct {
    const char* name;
    SmtpReceiver::Mode mode;
    const char* scheme;
    bool trust;
    Failure failure;
  } cases[] = {
      {"no STARTTLS offered", SmtpReceiver::Mode::kNoStartTls, "smtp", true, Failure::kMailNoStartTls},
      {"smtps, certificate not trusted", SmtpReceiver::Mode::kSmtps, "smtps", false,
       Failure::kMailCertificateUntrusted},
      {"STARTTLS, certificate not trusted", SmtpReceiver::Mode::kStartTls, "smtp", false,
       Failure::kMailCertificateUntrusted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SmtpReceiver receiver(c.mode, CertFile());
    const std::vector<ChannelResult> results =
        SendNotice(TableNotice(), Settings(c.scheme, receiver.port(), c.trust));
    const SmtpReceiver::Said said = receiver.Wait();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].delivery, Delivery::kFailed);
    EXPECT_EQ(results[0].failure, c.failure) << Said(results[0]);
    EXPECT_FALSE(said.auth_seen);
    EXPECT_TRUE(said.password.empty());
    EXPECT_TRUE(said.data.empty());
  }
  // Nobody listening: failed, and said so.
  NotifySettings s = Settings("smtps", test_support::RefusingPort());
  const std::vector<ChannelResult> refused = SendNotice(TableNotice(), s);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].failure, Failure::kMailConnectRefused);
}

// --- The desktop -------------------------------------------------------------------------------------------

// The tests run with a session bus address that leads nowhere: nothing is shown, nothing fails.
TEST(DesktopWithoutABus, NothingHappensAndNothingFails) {
  NotifySettings settings;  // the desktop's channel is on by default
  ASSERT_EQ(ChannelsSet(settings), std::vector<Channel>{Channel::kDesktop});
  const std::vector<ChannelResult> results = SendNotice(TableNotice(), settings);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].delivery, Delivery::kAbsent);
}

// A notification service of the test's own: it answers GetCapabilities and Notify on a thread of its
// own (the notice's call blocks the main thread) and keeps every Notify call.
class NotificationService final : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() == u"GetCapabilities") {
      connection.send(
          message.createReply(QVariant(QStringList{QStringLiteral("body"), QStringLiteral("body-markup")})));
    } else if (message.member() == u"Notify") {
      {
        std::lock_guard lock(mutex_);
        calls_.push_back(message);
      }
      connection.send(message.createReply(QVariant::fromValue(7u)));
    } else {
      connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
    }
    return true;
  }
  std::vector<QDBusMessage> Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::vector<QDBusMessage> calls_;
};

// Run inside a private session bus (dbus-run-session with a configuration that starts no service).
TEST(DesktopOnABus, TheNotificationServiceGetsTheNotice) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run inside a session bus";
  // A bus without a notification service: nothing shown, nothing failed.
  EXPECT_EQ(SendDesktop(TableNotice(), 2000).delivery, Delivery::kAbsent);

  QThread thread;
  thread.start();
  NotificationService service;
  service.moveToThread(&thread);
  QDBusConnection receiver =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("notification-service"));
  ASSERT_TRUE(receiver.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service));
  ASSERT_TRUE(receiver.registerService(QStringLiteral("org.freedesktop.Notifications")));

  const Notice notice = ComposeNotice(
      {{Account(u"小明", Outcome::kNeedsYou, std::nullopt, u"refused <b>&</b>", u"qinglan-cli login 小明")},
       {},
       false,
       3});
  const std::vector<ChannelResult> results = SendNotice(notice, NotifySettings{});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].delivery, Delivery::kSent) << Said(results[0]);

  const std::vector<QDBusMessage> calls = service.Calls();
  ASSERT_EQ(calls.size(), 1u);
  const QDBusMessage& call = calls[0];
  EXPECT_EQ(call.signature(), QStringLiteral("susssasa{sv}i"));
  EXPECT_EQ(call.interface(), QStringLiteral("org.freedesktop.Notifications"));
  const QList<QVariant> args = call.arguments();
  ASSERT_EQ(args.size(), 8);
  EXPECT_EQ(args[0].toString(), QStringLiteral("Qinglan"));
  EXPECT_EQ(args[1].toUInt(), 0u);
  EXPECT_EQ(args[2].toString(), QStringLiteral("io.github.qinglan.Qinglan"));
  EXPECT_EQ(args[3].toString(), QStringLiteral(u"Qinglan: 1 needs you"));
  // The service takes markup: the site's text is escaped, never taken as markup.
  EXPECT_EQ(args[4].toString(),
            QStringLiteral(u"小明: needs you: refused &lt;b&gt;&amp;&lt;/b&gt;; answer with: "
                           u"qinglan-cli login 小明"));
  EXPECT_TRUE(qdbus_cast<QStringList>(args[5]).isEmpty());
  const QVariantMap hints = qdbus_cast<QVariantMap>(args[6]);
  EXPECT_EQ(hints.value(QStringLiteral("desktop-entry")).toString(),
            QStringLiteral("io.github.qinglan.Qinglan"));
  EXPECT_EQ(hints.value(QStringLiteral("urgency")).toUInt(), 1u);
  EXPECT_EQ(args[7].toInt(), -1);

  receiver.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
  receiver.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
  QDBusConnection::disconnectFromBus(QStringLiteral("notification-service"));
  thread.quit();
  thread.wait();
}

}  // namespace
}  // namespace qinglan::notify
