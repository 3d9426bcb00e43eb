#include "cli/notices.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDateTime>

#include "cli/daily_run.h"
#include "core/qt_text.h"

namespace qinglan::cli {

namespace {

// A path as a shell reads it back: in single quotes when it holds anything but the usual characters.
std::string ShellWord(const std::string& text) {
  const bool plain = !text.empty() && text.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789/._-+,:@%") == std::string::npos;
  if (plain) return text;
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// ": what the service said", when it said anything.
QString SaidPart(const notify::ChannelResult& r) {
  return r.said.isEmpty() ? QString() : QStringLiteral(u": ") + r.said;
}

// The setting that holds where a channel's notices go (for a push service, its token).
QString AddressSetting(notify::Channel channel) {
  return notify::ChannelSetting(channel);
}

QString PushWhy(const notify::ChannelResult& r) {
  using notify::Failure;
  const QString setting = AddressSetting(r.channel);
  switch (r.failure) {
    case Failure::kNoAnswer:
      return QCoreApplication::translate(
                 "qinglan-cli",
                 "no answer from %1 (refused, timed out, or its certificate not trusted); check %2 and the "
                 "network")
          .arg(r.host, setting);
    case Failure::kAnswerTooLarge:
      return QCoreApplication::translate(
                 "qinglan-cli",
                 "the answer from %1 was longer than %2 KiB, which no notice service sends; check that %3 "
                 "names the service")
          .arg(r.host)
          .arg(r.limit / 1024)
          .arg(setting);
    case Failure::kRedirected:
      if (r.location_host.isEmpty()) {
        return QCoreApplication::translate(
                   "qinglan-cli",
                   "HTTP %1 from %2, a redirect: a notice follows no redirect, so nothing was delivered; "
                   "check %3")
            .arg(r.status)
            .arg(r.host, setting);
      }
      return QCoreApplication::translate(
                 "qinglan-cli",
                 "HTTP %1 from %2, a redirect to %3: a notice follows no redirect, so nothing was delivered; "
                 "if %3 is the service, write its address in %4")
          .arg(r.status)
          .arg(r.host, r.location_host, setting);
    case Failure::kHttpStatus:
      if (r.status >= 500) {
        return QCoreApplication::translate("qinglan-cli",
                                           "HTTP %1 from %2%3; the service is failing: try again later")
            .arg(r.status)
            .arg(r.host, SaidPart(r));
      }
      return QCoreApplication::translate("qinglan-cli", "HTTP %1 from %2%3; check %4")
          .arg(r.status)
          .arg(r.host, SaidPart(r), setting);
    case Failure::kNotItsAnswer:
      return QCoreApplication::translate("qinglan-cli",
                                         "%1 answered with something other than the service's answer; check "
                                         "that %2 names the service")
          .arg(r.host, setting);
    case Failure::kFieldMissing:
      return QCoreApplication::translate(
                 "qinglan-cli",
                 "%1 answered without \"%2\", so the answer is not the service's; check that %3 names the "
                 "service")
          .arg(r.host, r.field, setting);
    case Failure::kRefused:
      return QCoreApplication::translate("qinglan-cli", "%1 answered %2 %3%4; check %5")
          .arg(r.host, r.field, r.value, SaidPart(r), setting);
    default:
      return {};
  }
}

QString MailWhy(const notify::ChannelResult& r) {
  using notify::Failure;
  QString why;
  switch (r.failure) {
    case Failure::kMailHostNotFound:
      why = QCoreApplication::translate("qinglan-cli",
                                        "the mail server's host was not found; check NotifySmtp");
      break;
    case Failure::kMailConnectRefused:
      why = QCoreApplication::translate(
          "qinglan-cli", "the mail server refused the connection; check the host and port of NotifySmtp");
      break;
    case Failure::kMailTimedOut:
      why = QCoreApplication::translate(
          "qinglan-cli", "the mail server did not answer in time; check NotifySmtp and the network");
      break;
    case Failure::kMailNoStartTls:
      why = QCoreApplication::translate(
          "qinglan-cli",
          "the mail server offers no STARTTLS, so nothing was sent; write its smtps:// address in "
          "NotifySmtp");
      break;
    case Failure::kMailTlsFailed:
      why = QCoreApplication::translate(
          "qinglan-cli",
          "the TLS handshake with the mail server failed; check smtps:// (port 465) or smtp:// (port "
          "587) in NotifySmtp");
      break;
    case Failure::kMailCertificateUntrusted:
      why = QCoreApplication::translate(
          "qinglan-cli",
          "the mail server's certificate is not trusted; for a server of your own, name its CA "
          "certificate in NotifySmtpCaFile");
      break;
    case Failure::kMailCaFileUnreadable:
      why = QCoreApplication::translate(
          "qinglan-cli", "the certificate file of NotifySmtpCaFile cannot be read; check its path");
      break;
    case Failure::kMailLoginRefused:
      why = QCoreApplication::translate(
          "qinglan-cli",
          "the mail server refused the user and password; check NotifySmtpUser and NotifySmtpPassword");
      break;
    case Failure::kMailNotSmtp:
      why = QCoreApplication::translate("qinglan-cli",
                                        "the mail server's answer is not SMTP; check the port of NotifySmtp");
      break;
    case Failure::kMailRefused:
      why = QCoreApplication::translate(
          "qinglan-cli",
          "the mail server refused the mail or the connection broke; check NotifyMailFrom and "
          "NotifyMailTo");
      break;
    case Failure::kMailOtherError:
      why = QCoreApplication::translate("qinglan-cli", "libcurl error %1").arg(r.limit);
      break;
    default:
      return {};
  }
  if (r.status >= 400) why += QCoreApplication::translate("qinglan-cli", " (it answered %1)").arg(r.status);
  return why;
}

}  // namespace

QString ChannelWhy(const notify::ChannelResult& r) {
  using notify::Failure;
  switch (r.failure) {
    case Failure::kNone:
      return {};
    case Failure::kNoCurl:
      return QCoreApplication::translate("qinglan-cli",
                                         "libcurl cannot be loaded; install libcurl (libcurl4)");
    case Failure::kCurlCannotStart:
      return QCoreApplication::translate("qinglan-cli",
                                         "libcurl cannot start a transfer (out of memory?); try again");
    case Failure::kCurlOptionRefused:
      return QCoreApplication::translate(
          "qinglan-cli", "libcurl refuses an option the mail needs; a newer libcurl may have it");
    case Failure::kNoBus:
      return QCoreApplication::translate("qinglan-cli", "no session bus");
    case Failure::kNoService:
      return QCoreApplication::translate("qinglan-cli", "no notification service on the session bus");
    case Failure::kServiceSilent:
      return QCoreApplication::translate("qinglan-cli", "the notification service did not answer (%1)")
          .arg(r.said);
    case Failure::kServiceRefused:
      return QCoreApplication::translate("qinglan-cli", "the notification service refused the notice (%1)")
          .arg(r.said);
    default:
      break;
  }
  const QString why = r.channel == notify::Channel::kMail ? MailWhy(r) : PushWhy(r);
  return EscapeControls(why);
}

std::optional<std::string> SettingsPrivacyWarning(const NotifySettings& settings,
                                                  const std::filesystem::path& file) {
  struct stat status {};
  if (!settings.HoldsSecrets() || ::stat(file.c_str(), &status) != 0) return std::nullopt;
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) == 0) return std::nullopt;
  return "qinglan-cli: " +
         QCoreApplication::translate("qinglan-cli",
                                     "%1 holds notice tokens or passwords and other users may "
                                     "read it; make it yours alone: chmod 600 %2")
             .arg(QString::fromStdString(file.string()), QString::fromStdString(ShellWord(file.string())))
             .toStdString();
}

void NoticeRunEnd(const NotifySettings& settings, const notify::RunSummary& summary, HistoryDb* history,
                  const notify::SendOptions& options, const Say& err) {
  if (!notify::Wanted(settings.when, summary)) return;
  const notify::Notice notice = notify::ComposeNotice(summary);
  for (const notify::ChannelResult& result : notify::SendNotice(notice, settings, options)) {
    if (result.delivery == notify::Delivery::kAbsent) continue;  // no desktop here: nothing to say
    const QString name = notify::ChannelName(result.channel);
    const bool sent = result.delivery == notify::Delivery::kSent;
    if (!sent)
      err("qinglan-cli: " + QCoreApplication::translate("qinglan-cli", "the notice by %1 failed: %2")
                                .arg(name, ChannelWhy(result))
                                .toStdString());
    if (history != nullptr &&
        !history->AddNotice({QDateTime::currentDateTimeUtc(), name, sent, ChannelWhy(result)})) {
      err("qinglan-cli: " +
          QCoreApplication::translate("qinglan-cli", "the history lost the record of the notice by %1: %2")
              .arg(name, history->LastError())
              .toStdString());
    }
  }
}

notify::Notice TestNotice() {
  return notify::PlainNotice(
      QStringLiteral(u"Qinglan: test notice"),
      QStringLiteral(
          u"A test notice from qinglan-cli notify --test: the notices of unattended runs come this way."));
}

int TestNotices(const NotifySettings& settings, const notify::SendOptions& options, const Say& out,
                const Say& err) {
  if (notify::ChannelsSet(settings).empty()) {
    err("qinglan-cli notify: " +
        QCoreApplication::translate("qinglan-cli",
                                    "no channel is set (the keys Notify... of the settings "
                                    "file; NotifyDesktop=false switches the desktop's off)")
            .toStdString());
    return kExitUsage;
  }
  int tried = 0;
  int failed = 0;
  for (const notify::ChannelResult& result : notify::SendNotice(TestNotice(), settings, options)) {
    const std::string name = notify::ChannelName(result.channel).toStdString();
    switch (result.delivery) {
      case notify::Delivery::kSent:
        ++tried;
        out(name + ": " + QCoreApplication::translate("qinglan-cli", "sent").toStdString());
        break;
      case notify::Delivery::kFailed:
        ++tried;
        ++failed;
        out(name + ": " +
            QCoreApplication::translate("qinglan-cli", "failed: %1").arg(ChannelWhy(result)).toStdString());
        break;
      case notify::Delivery::kAbsent:
        // The desktop's channel is on by default; without a bus or a service it is simply not there.
        err("qinglan-cli notify: " + name + ": " +
            QCoreApplication::translate("qinglan-cli", "not there (%1)")
                .arg(ChannelWhy(result))
                .toStdString());
        break;
    }
  }
  if (tried == 0) {
    err("qinglan-cli notify: " +
        QCoreApplication::translate("qinglan-cli",
                                    "no channel is set but the desktop's, and no desktop answers here")
            .toStdString());
    return kExitUsage;
  }
  return failed == 0 ? kExitDone : kExitFailed;
}

}  // namespace qinglan::cli
