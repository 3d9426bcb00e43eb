#include "notify/mail.h"

#include <QByteArray>
#include <QLocale>
#include <algorithm>
#include <cstring>

#include "net/curl_handles.h"

namespace qinglan::notify {

namespace {

// The message, handed to libcurl a piece at a time.
struct Upload {
  const std::string* message = nullptr;
  std::size_t sent = 0;
};

size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
  auto& upload = *static_cast<Upload*>(user);
  const std::size_t n = std::min(size * count, upload.message->size() - upload.sent);
  std::memcpy(buffer, upload.message->data() + upload.sent, n);
  upload.sent += n;
  return n;
}

// A header's text: as it is when it is printable ASCII, else RFC 2047 encoded words.
std::string HeaderText(const QString& text) {
  return HeaderWord(text).toStdString();
}

// Why libcurl's transfer failed, in the program's words; the server's last reply code when it gave one.
QString Why(CURLcode code, long server_code) {
  QString why;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      why = QStringLiteral(u"the mail server's host was not found");
      break;
    case CURLE_COULDNT_CONNECT:
      why = QStringLiteral(u"the mail server refused the connection");
      break;
    case CURLE_OPERATION_TIMEDOUT:
      why = QStringLiteral(u"the mail server did not answer in time");
      break;
    case CURLE_USE_SSL_FAILED:
      why = QStringLiteral(u"the mail server offers no STARTTLS, so nothing was sent");
      break;
    case CURLE_SSL_CONNECT_ERROR:
      why = QStringLiteral(u"the TLS handshake with the mail server failed");
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
      why = QStringLiteral(u"the mail server's certificate is not trusted");
      break;
    case CURLE_SSL_CACERT_BADFILE:
      why = QStringLiteral(u"the certificate file of NotifySmtpCaFile cannot be read");
      break;
    case CURLE_LOGIN_DENIED:
      why = QStringLiteral(u"the mail server refused the user and password");
      break;
    case CURLE_WEIRD_SERVER_REPLY:
      why = QStringLiteral(u"the mail server's answer is not SMTP");
      break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      why = QStringLiteral(u"the mail server refused the mail or the connection broke");
      break;
    default:
      why = QStringLiteral(u"libcurl error %1").arg(static_cast<int>(code));
  }
  if (server_code >= 400) why += QStringLiteral(u" (it answered %1)").arg(server_code);
  return why;
}

}  // namespace

std::string MailMessage(const Notice& notice, const NotifySettings& settings, const QDateTime& date) {
  std::string message = "From: " + settings.mail_from.toStdString() + "\r\n";
  message += "To: " + settings.mail_to.join(QStringLiteral(u", ")).toStdString() + "\r\n";
  message += "Subject: " + HeaderText(notice.title) + "\r\n";
  // RFC 5322's date, in English whatever the locale, as UTC.
  message += "Date: " +
             QLocale::c().toString(date.toUTC(), QStringLiteral(u"ddd, dd MMM yyyy HH:mm:ss")).toStdString() +
             " +0000\r\n";
  message += "MIME-Version: 1.0\r\n";
  message += "Content-Type: text/plain; charset=UTF-8\r\n";
  message += "Content-Transfer-Encoding: base64\r\n";
  message += "\r\n";
  const QByteArray body = notice.text.toUtf8().replace("\n", "\r\n").toBase64();
  for (qsizetype at = 0; at < body.size(); at += 76) message += body.mid(at, 76).toStdString() + "\r\n";
  return message;
}

ChannelResult SendMail(const Notice& notice, const NotifySettings& settings, const EngineLimits& limits) {
  const auto failed = [](const QString& why) {
    return ChannelResult{Channel::kMail, Delivery::kFailed, why};
  };
  const CurlApi* curl = Curl();
  if (curl == nullptr) return failed(QStringLiteral(u"libcurl cannot be loaded"));
  CurlEasy owner(curl->easy_init());
  if (!owner) return failed(QStringLiteral(u"libcurl cannot start a transfer"));
  CURL* easy = owner.get();
  const auto set = [curl, easy](CURLoption option, auto value) {
    return curl->easy_setopt(easy, option, value) == CURLE_OK;
  };

  CurlList receivers;
  for (const QString& to : settings.mail_to) {
    curl_slist* grown = curl->slist_append(receivers.get(), ("<" + to.toStdString() + ">").c_str());
    if (grown == nullptr) return failed(QStringLiteral(u"out of memory"));
    static_cast<void>(receivers.release());
    receivers.reset(grown);
  }
  const std::string message = MailMessage(notice, settings, QDateTime::currentDateTime());
  Upload upload{&message, 0};
  // The URL as written (smtps://host:port or smtp://host:port), lower-case scheme.
  const std::string url = settings.smtp.startsWith(u"smtps://", Qt::CaseInsensitive)
                              ? "smtps://" + settings.smtp.mid(8).toStdString()
                              : "smtp://" + settings.smtp.mid(7).toStdString();
  const std::string from = "<" + settings.mail_from.toStdString() + ">";
  const std::string user = settings.smtp_user.toStdString();
  const std::string password = settings.smtp_password.toStdString();
  const std::string ca_file = settings.smtp_ca_file.toStdString();
  bool ok =
      set(CURLOPT_URL, url.c_str()) && set(CURLOPT_PROTOCOLS_STR, "smtp,smtps") &&
      // TLS from the first byte or after STARTTLS, verified; never the mail or a password in the clear.
      set(CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL)) && set(CURLOPT_SSL_VERIFYPEER, 1L) &&
      set(CURLOPT_SSL_VERIFYHOST, 2L) && set(CURLOPT_PROXY, "") && set(CURLOPT_NOSIGNAL, 1L) &&
      set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count())) &&
      set(CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total_time.count())) &&
      set(CURLOPT_LOW_SPEED_LIMIT, 1L) &&
      set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max<std::int64_t>(limits.stall_time.count(), 1))) &&
      set(CURLOPT_MAIL_FROM, from.c_str()) && set(CURLOPT_MAIL_RCPT, receivers.get()) &&
      set(CURLOPT_UPLOAD, 1L) && set(CURLOPT_READFUNCTION, &OnRead) && set(CURLOPT_READDATA, &upload) &&
      set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  if (ok && !user.empty())
    ok = set(CURLOPT_USERNAME, user.c_str()) && set(CURLOPT_PASSWORD, password.c_str());
  if (ok && !ca_file.empty()) ok = set(CURLOPT_CAINFO, ca_file.c_str());
  if (!ok) return failed(QStringLiteral(u"libcurl cannot send mail (an option was refused)"));
  const CURLcode code = curl->easy_perform(easy);
  if (code == CURLE_OK) return {Channel::kMail, Delivery::kSent, {}};
  long server_code = 0;
  curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &server_code);
  return failed(Why(code, server_code));
}

}  // namespace qinglan::notify
