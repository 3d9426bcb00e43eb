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

// Why libcurl's transfer failed; the server's last reply code when it gave one.
ChannelResult Failed(CURLcode code, long server_code) {
  ChannelResult result{Channel::kMail, Delivery::kFailed, Failure::kMailOtherError};
  result.status = server_code >= 400 ? static_cast<int>(server_code) : 0;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      result.failure = Failure::kMailHostNotFound;
      break;
    case CURLE_COULDNT_CONNECT:
      result.failure = Failure::kMailConnectRefused;
      break;
    case CURLE_OPERATION_TIMEDOUT:
      result.failure = Failure::kMailTimedOut;
      break;
    case CURLE_USE_SSL_FAILED:
      result.failure = Failure::kMailNoStartTls;
      break;
    case CURLE_SSL_CONNECT_ERROR:
      result.failure = Failure::kMailTlsFailed;
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
      result.failure = Failure::kMailCertificateUntrusted;
      break;
    case CURLE_SSL_CACERT_BADFILE:
      result.failure = Failure::kMailCaFileUnreadable;
      break;
    case CURLE_LOGIN_DENIED:
      result.failure = Failure::kMailLoginRefused;
      break;
    case CURLE_WEIRD_SERVER_REPLY:
      result.failure = Failure::kMailNotSmtp;
      break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      result.failure = Failure::kMailRefused;
      break;
    default:
      result.limit = static_cast<qint64>(code);
  }
  return result;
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
  const auto failed = [](Failure failure) {
    return ChannelResult{Channel::kMail, Delivery::kFailed, failure};
  };
  const CurlApi* curl = Curl();
  if (curl == nullptr) return failed(Failure::kNoCurl);
  CurlEasy owner(curl->easy_init());
  if (!owner) return failed(Failure::kCurlCannotStart);
  CURL* easy = owner.get();
  const auto set = [curl, easy](CURLoption option, auto value) {
    return curl->easy_setopt(easy, option, value) == CURLE_OK;
  };

  CurlList receivers;
  for (const QString& to : settings.mail_to) {
    curl_slist* grown = curl->slist_append(receivers.get(), ("<" + to.toStdString() + ">").c_str());
    if (grown == nullptr) return failed(Failure::kCurlCannotStart);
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
  if (!ok) return failed(Failure::kCurlOptionRefused);
  const CURLcode code = curl->easy_perform(easy);
  if (code == CURLE_OK) return {Channel::kMail, Delivery::kSent, Failure::kNone};
  long server_code = 0;
  curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &server_code);
  return Failed(code, server_code);
}

}  // namespace qinglan::notify
