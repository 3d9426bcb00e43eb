// The notice as a mail, through libcurl's SMTP (the library the request engine opens at run time):
// TLS always, and always verified, either from the first byte (smtps://) or after STARTTLS, which
// the server must then offer (smtp://); nothing is sent in the clear.
#pragma once

#include <QDateTime>
#include <string>

#include "core/settings.h"
#include "net/request.h"
#include "notify/notice.h"
#include "notify/send.h"

namespace qinglan::notify {

// The message as it goes after DATA: From, To, Subject (an RFC 2047 word when it is not ASCII), Date,
// MIME headers, and the text in base64 lines, every line ending in CR LF.
std::string MailMessage(const Notice& notice, const NotifySettings& settings, const QDateTime& date);

// Sends it to the settings' receivers within the limits (connect time, stall time, total time).
ChannelResult SendMail(const Notice& notice, const NotifySettings& settings, const EngineLimits& limits);

}  // namespace qinglan::notify
