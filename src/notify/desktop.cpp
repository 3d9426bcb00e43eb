#include "notify/desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace qinglan::notify {

namespace {

constexpr char16_t kService[] = u"org.freedesktop.Notifications";
constexpr char16_t kPath[] = u"/org/freedesktop/Notifications";
constexpr char16_t kInterface[] = u"org.freedesktop.Notifications";

QDBusMessage Call(QDBusConnection& bus, const char16_t* method, const QVariantList& arguments,
                  int timeout_ms) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(QString::fromUtf16(kService), QString::fromUtf16(kPath),
                                     QString::fromUtf16(kInterface), QString::fromUtf16(method));
  call.setArguments(arguments);
  return bus.call(call, QDBus::Block, timeout_ms);
}

// Nobody owns the name, and the bus cannot start anyone for it: there is no notification service.
bool NoService(const QDBusMessage& reply) {
  const QString name = reply.errorName();
  return name == u"org.freedesktop.DBus.Error.ServiceUnknown" ||
         name == u"org.freedesktop.DBus.Error.NameHasNoOwner";
}

// The body as the service reads it: its markup (a subset of HTML) when it says it takes markup.
QString Body(const QString& text, bool markup) {
  if (!markup) return text;
  return QString(text)
      .replace(u'&', QStringLiteral(u"&amp;"))
      .replace(u'<', QStringLiteral(u"&lt;"))
      .replace(u'>', QStringLiteral(u"&gt;"));
}

ChannelResult Failed(Failure failure, const QDBusMessage& error) {
  ChannelResult result{Channel::kDesktop, Delivery::kFailed, failure};
  result.said = error.errorName();
  return result;
}

}  // namespace

ChannelResult SendDesktop(const Notice& notice, int timeout_ms) {
  ChannelResult result{Channel::kDesktop, Delivery::kSent, Failure::kNone};
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return {Channel::kDesktop, Delivery::kAbsent, Failure::kNoBus};
  const QDBusMessage capabilities = Call(bus, u"GetCapabilities", {}, timeout_ms);
  if (capabilities.type() != QDBusMessage::ReplyMessage) {
    if (NoService(capabilities)) {
      return {Channel::kDesktop, Delivery::kAbsent, Failure::kNoService};
    }
    return Failed(Failure::kServiceSilent, capabilities);
  }
  const bool markup = !capabilities.arguments().isEmpty() &&
                      capabilities.arguments().at(0).toStringList().contains(QStringLiteral(u"body-markup"));
  QVariantMap hints;
  hints.insert(QStringLiteral(u"desktop-entry"), QStringLiteral(u"io.github.qinglan.Qinglan"));
  hints.insert(QStringLiteral(u"urgency"), QVariant::fromValue(static_cast<uchar>(1)));  // normal
  const QDBusMessage shown =
      Call(bus, u"Notify",
           {QStringLiteral(u"Qinglan"), QVariant::fromValue(0u), QStringLiteral(u"io.github.qinglan.Qinglan"),
            notice.title, Body(notice.text, markup), QStringList(), hints, QVariant::fromValue(-1)},
           timeout_ms);
  if (shown.type() != QDBusMessage::ReplyMessage) {
    if (NoService(shown)) {
      return {Channel::kDesktop, Delivery::kAbsent, Failure::kNoService};
    }
    return Failed(Failure::kServiceRefused, shown);
  }
  return result;
}

}  // namespace qinglan::notify
