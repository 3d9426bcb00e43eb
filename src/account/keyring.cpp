/*
 * Looks up, reads, writes and removes one secret, named by a KeyringEntry, in the desktop's
 * keyring. Probing and reading afresh speak D-Bus directly, while plain reads, writes and removals
 * run a QtKeychain job inside a nested event loop bounded by a timeout. Whatever the path, D-Bus
 * errors and job errors are both boiled down to a KeyringState. Probing comes first where a prompt
 * must not appear, because a job by itself does not check whether the collection or wallet is
 * locked. Nothing is remembered between calls, and byte arrays that carried the secret are wiped
 * once no job needs them.
 */
#include "account/keyring.h"

#include <qt6keychain/keychain.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEventLoop>
#include <QList>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <optional>

namespace qinglan {
namespace {

const QString kSecretsName = QStringLiteral(u"org.freedesktop.secrets");
const QString kSecretsPath = QStringLiteral(u"/org/freedesktop/secrets");
const QString kSecretService = QStringLiteral(u"org.freedesktop.Secret.Service");
const QString kKWalletName = QStringLiteral(u"org.kde.kwalletd5");

// The public functions ask this first and answer kNoProgram when it is false. The jobs need a
// running application and its thread's event loop, so neither a worker thread nor a process
// without a QCoreApplication gets further.
bool OnProgramThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

// Also takes replies that are no error but lack the expected arguments: their error name is empty,
// so they fall through to kRefused.
KeyringState FromDBusError(const QDBusMessage& reply) {
  const QString name = reply.errorName();
  if (name == u"org.freedesktop.DBus.Error.ServiceUnknown" ||
      name == u"org.freedesktop.DBus.Error.NameHasNoOwner") {
    return KeyringState::kNoService;
  }
  if (name == u"org.freedesktop.DBus.Error.NoReply" || name == u"org.freedesktop.DBus.Error.Timeout") {
    return KeyringState::kTimedOut;
  }
  if (name == u"org.freedesktop.DBus.Error.Disconnected") return KeyringState::kNoBus;
  return KeyringState::kRefused;
}

// timeout_ms bounds this one call, not the whole probe. ProbeSecretService may make four calls in
// a row, so with 10000 it can take up to 40 s if each is answered just in time.
QDBusMessage Call(QDBusConnection& bus, const QString& name, const QString& path, const QString& interface,
                  const QString& method, const QList<QVariant>& arguments, int timeout_ms) {
  QDBusMessage call = QDBusMessage::createMethodCall(name, path, interface, method);
  call.setArguments(arguments);
  // Blocking, with no event loop: nothing else of the program runs meanwhile.
  return bus.call(call, QDBus::Block, timeout_ms);
}

// QtKeychain keeps its own items with these attributes (its libsecret schema "org.qt.keychain").
QVariant ItemAttributes(const KeyringEntry& entry) {
  // Written out by hand as a D-Bus dictionary from string to string, which is the argument type
  // SearchItems takes. Both pairs must match, so another program's item under the same service but
  // another user is not found.
  QDBusArgument attributes;
  attributes.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
  attributes.beginMapEntry();
  attributes << QStringLiteral(u"server") << entry.service;
  attributes.endMapEntry();
  attributes.beginMapEntry();
  attributes << QStringLiteral(u"user") << entry.key;
  attributes.endMapEntry();
  attributes.endMap();
  return QVariant::fromValue(attributes);
}

// The collection an item's path lies in: /org/freedesktop/secrets/collection/NAME/ITEM.
QString CollectionOf(const QString& item) {
  // Cuts the last path segment: /org/freedesktop/secrets/collection/login/7 gives
  // /org/freedesktop/secrets/collection/login, which can be compared with what ReadAlias returns.
  return item.left(item.lastIndexOf(u'/'));
}

// The collection the Secret Service keeps in memory only (gnome-keyring's "session"), which a member
// may have made the default: what goes there is gone when the session ends.
QString SessionCollection(QDBusConnection& bus, int timeout_ms) {
  const QDBusMessage alias = Call(bus, kSecretsName, kSecretsPath, kSecretService,
                                  QStringLiteral(u"ReadAlias"), {QStringLiteral(u"session")}, timeout_ms);
  // A failed lookup is not reported: the empty result equals no collection path, and Lasts then
  // goes by the path's ending alone.
  if (alias.type() != QDBusMessage::ReplyMessage || alias.arguments().isEmpty()) return {};
  const QString path = qdbus_cast<QDBusObjectPath>(alias.arguments().at(0)).path();
  // The Secret Service answers "/" for an alias that points at no collection.
  return path == u"/" ? QString() : path;
}

// Two tests, because the alias may be unset or may name a collection with another path. With an
// empty session_collection, .../collection/login lasts and .../collection/session does not.
bool Lasts(const QString& collection, const QString& session_collection) {
  return collection != session_collection && !collection.endsWith(QStringLiteral(u"/session"));
}

// A read from a locked collection makes the Secret Service prompt for its password, so look first:
// our item's place, else (a first write goes there) the default collection, and whether it is locked.
KeyringState ProbeSecretService(QDBusConnection& bus, const KeyringEntry& entry, bool may_ask_unlock,
                                int timeout_ms) {
  const QDBusMessage found = Call(bus, kSecretsName, kSecretsPath, kSecretService,
                                  QStringLiteral(u"SearchItems"), {ItemAttributes(entry)}, timeout_ms);
  if (found.type() != QDBusMessage::ReplyMessage) return FromDBusError(found);
  // SearchItems answers with two lists, the unlocked items and the locked ones, in that order.
  if (found.arguments().size() != 2) return KeyringState::kRefused;
  const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(0));
  const auto locked = qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(1));
  const QString session = SessionCollection(bus, timeout_ms);
  if (!unlocked.isEmpty()) {
    // A copy kept only for the session (put there by an older version) is read, never relied on.
    for (const QDBusObjectPath& item : unlocked) {
      // One lasting copy is enough, even when a session copy lies beside it.
      if (Lasts(CollectionOf(item.path()), session)) return KeyringState::kAnswers;
    }
    return KeyringState::kNotLasting;
  }
  // Reached only when no matching item is unlocked. With may_ask_unlock the keyring counts as
  // answering although it is still locked, and the prompt comes with the later read.
  if (!locked.isEmpty()) return may_ask_unlock ? KeyringState::kAnswers : KeyringState::kLocked;

  // From here on the entry does not exist yet, so what matters is where a first write would put
  // it.
  const QDBusMessage alias = Call(bus, kSecretsName, kSecretsPath, kSecretService,
                                  QStringLiteral(u"ReadAlias"), {QStringLiteral(u"default")}, timeout_ms);
  if (alias.type() != QDBusMessage::ReplyMessage) return FromDBusError(alias);
  const QString collection =
      alias.arguments().isEmpty() ? QString() : qdbus_cast<QDBusObjectPath>(alias.arguments().at(0)).path();
  // No default collection: a write would ask the member to make one.
  if (collection.isEmpty() || collection == u"/") {
    return may_ask_unlock ? KeyringState::kAnswers : KeyringState::kNoCollection;
  }
  // A first write would go where nothing lasts.
  if (!Lasts(collection, session)) return KeyringState::kNotLasting;
  const QDBusMessage state =
      Call(bus, kSecretsName, collection, QStringLiteral(u"org.freedesktop.DBus.Properties"),
           QStringLiteral(u"Get"),
           {QStringLiteral(u"org.freedesktop.Secret.Collection"), QStringLiteral(u"Locked")}, timeout_ms);
  if (state.type() != QDBusMessage::ReplyMessage) return FromDBusError(state);
  // A reply without a value counts as locked, so a run that may not ask never risks a prompt on an
  // unclear answer. The property arrives wrapped in a D-Bus variant, hence the double unpacking.
  const bool is_locked =
      state.arguments().isEmpty() || qdbus_cast<QDBusVariant>(state.arguments().at(0)).variant().toBool();
  return is_locked && !may_ask_unlock ? KeyringState::kLocked : KeyringState::kAnswers;
}

// QtKeychain prefers KWallet on a Plasma desktop that runs it; opening a closed wallet asks for its
// password.
bool UsesKWallet(QDBusConnection& bus) {
  // The variable may list several desktops, such as "ubuntu:KDE", so it is searched rather than
  // compared. Both this and the running service are required; otherwise the Secret Service is
  // probed.
  if (!qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QStringLiteral(u"KDE"), Qt::CaseInsensitive)) {
    return false;
  }
  const QDBusConnectionInterface* names = bus.interface();
  return names != nullptr && names->isServiceRegistered(kKWalletName).value();
}

// Where prompting is allowed, the wallet is not contacted at all. Otherwise two calls are needed:
// the first gives the name of the network wallet, the second tells whether the wallet of that name
// is open, without opening it.
KeyringState ProbeKWallet(QDBusConnection& bus, bool may_ask_unlock, int timeout_ms) {
  if (may_ask_unlock) return KeyringState::kAnswers;
  const QString path = QStringLiteral(u"/modules/kwalletd5");
  const QString interface = QStringLiteral(u"org.kde.KWallet");
  const QDBusMessage wallet =
      Call(bus, kKWalletName, path, interface, QStringLiteral(u"networkWallet"), {}, timeout_ms);
  if (wallet.type() != QDBusMessage::ReplyMessage || wallet.arguments().isEmpty())
    return FromDBusError(wallet);
  const QDBusMessage open = Call(bus, kKWalletName, path, interface, QStringLiteral(u"isOpen"),
                                 {wallet.arguments().at(0)}, timeout_ms);
  if (open.type() != QDBusMessage::ReplyMessage || open.arguments().isEmpty()) return FromDBusError(open);
  return open.arguments().at(0).toBool() ? KeyringState::kAnswers : KeyringState::kLocked;
}

// A missing entry still means that the keyring answered. Callers that must tell "not there" from
// "done" look at the raw error, which RunJob hands out beside the state.
KeyringState FromJobError(QKeychain::Error error) {
  switch (error) {
    case QKeychain::NoError:
    case QKeychain::EntryNotFound:
      return KeyringState::kAnswers;
    case QKeychain::NoBackendAvailable:
      return KeyringState::kNoService;
    default:
      return KeyringState::kRefused;
  }
}

// Runs job to its end or for timeout_ms, whichever comes first. Ours to delete when it ended; one
// that is still running is left to delete itself when it ends (QtKeychain's back ends call back
// into it, and its queue runs one job at a time), so deleting it here could crash later.
KeyringState RunJob(QKeychain::Job* job, int timeout_ms, QKeychain::Error* error) {
  // Without this the job would delete itself after finishing, and the caller could not read its
  // error or data any more.
  job->setAutoDelete(false);
  // Makes QtKeychain fail when it has no keyring back end instead of storing the secret in plain
  // settings.
  job->setInsecureFallback(false);
  bool ended = false;
  QEventLoop loop;
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&ended, &loop] {
    ended = true;
    loop.quit();
  });
  QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
  job->start();
  // Clicks and keys wait, as they do during a request: no handler starts inside another.
  if (!ended) loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (!ended) {
    // The handler refers to ended and loop, which are gone once this function returns, while the
    // job may finish much later. After kTimedOut the caller must not touch or delete the job, and
    // *error is left unset.
    QObject::disconnect(job, nullptr, &loop, nullptr);
    job->setAutoDelete(true);
    return KeyringState::kTimedOut;
  }
  *error = job->error();
  return FromJobError(*error);
}

// QByteArray shares its bytes between copies: wiping through the one we hold wipes the job's too.
void WipeShared(const QByteArray& bytes) {
  // Goes through constData() on purpose: data() would detach a shared array first and wipe a fresh
  // copy, leaving the original bytes in memory.
  if (!bytes.isEmpty())
    sodium_memzero(const_cast<char*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

// Picks the same back end that the QtKeychain jobs are expected to use, so the answer holds for
// the read or write that follows.
KeyringState ProbeKeyring(const KeyringEntry& entry, bool may_ask_unlock, int timeout_ms) {
  if (!OnProgramThread()) return KeyringState::kNoProgram;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return KeyringState::kNoBus;
  if (UsesKWallet(bus)) return ProbeKWallet(bus, may_ask_unlock, timeout_ms);
  return ProbeSecretService(bus, entry, may_ask_unlock, timeout_ms);
}

// An entry that does not exist gives kAnswers with found false, so callers must check both. The
// secret is copied with its explicit size and may contain zero bytes.
KeyringRead ReadKeyringSecret(const KeyringEntry& entry, int timeout_ms) {
  KeyringRead read;
  if (!OnProgramThread()) {
    read.state = KeyringState::kNoProgram;
    return read;
  }
  auto* job = new QKeychain::ReadPasswordJob(entry.service);
  job->setKey(entry.key);
  QKeychain::Error error = QKeychain::NoError;
  read.state = RunJob(job, timeout_ms, &error);
  // The job is still running and now deletes itself, so the delete below must not be reached.
  if (read.state == KeyringState::kTimedOut) return read;
  if (error == QKeychain::NoError) {
    const QByteArray bytes = job->binaryData();
    read.secret =
        SecureBuffer::Copy(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // Stays false when the secure copy could not be made, even though the keyring did hand out the
    // secret.
    read.found = read.secret.ok();
    WipeShared(bytes);
  }
  delete job;
  return read;
}

namespace {

// The secret of item through an open "plain" session, and how QtKeychain wrote it (its "type"
// attribute: base64 for binary data).
std::optional<QByteArray> ItemSecret(QDBusConnection& bus, const QString& item,
                                     const QDBusObjectPath& session, int timeout_ms) {
  const QDBusMessage got = Call(bus, kSecretsName, item, QStringLiteral(u"org.freedesktop.Secret.Item"),
                                QStringLiteral(u"GetSecret"), {QVariant::fromValue(session)}, timeout_ms);
  if (got.type() != QDBusMessage::ReplyMessage || got.arguments().isEmpty()) return std::nullopt;
  const auto argument = got.arguments().at(0).value<QDBusArgument>();
  QDBusObjectPath secret_session;
  QByteArray parameters;
  QByteArray value;
  QString content_type;
  // The reply is one structure, and its fields must be read in this order. The session and the
  // parameters are taken out only to get at the value.
  argument.beginStructure();
  argument >> secret_session >> parameters >> value >> content_type;
  argument.endStructure();
  const QDBusMessage attributes = Call(
      bus, kSecretsName, item, QStringLiteral(u"org.freedesktop.DBus.Properties"), QStringLiteral(u"Get"),
      {QStringLiteral(u"org.freedesktop.Secret.Item"), QStringLiteral(u"Attributes")}, timeout_ms);
  QMap<QString, QString> map;
  if (attributes.type() == QDBusMessage::ReplyMessage && !attributes.arguments().isEmpty()) {
    map = qdbus_cast<QMap<QString, QString>>(
        qdbus_cast<QDBusVariant>(attributes.arguments().at(0)).variant().value<QDBusArgument>());
  }
  // When the attributes cannot be read the map is empty and the value goes back as stored.
  if (map.value(QStringLiteral(u"type")) != u"base64") return value;
  const QByteArray decoded = QByteArray::fromBase64(value);
  // The decoded bytes are an array of their own, so wiping the encoded text does not harm them.
  WipeShared(value);
  return decoded;
}

}  // namespace

// Reads past QtKeychain and past the program's shared session bus connection. Locked items are
// reported as kLocked and never opened, so this shows no prompt on the Secret Service path.
// lasting tells whether the copy that was read lies in a collection that outlives the session.
KeyringRead ReadKeyringSecretAfresh(const KeyringEntry& entry, int timeout_ms) {
  KeyringRead read;
  if (!OnProgramThread()) {
    read.state = KeyringState::kNoProgram;
    return read;
  }
  // connectToBus returns the existing connection when the name is already in use, so each call
  // needs a name of its own.
  const QString name = QStringLiteral(u"qinglan-read-back-") + QUuid::createUuid().toString(QUuid::Id128);
  // Closes the named connection on every return path. It is declared before bus, so the bus handle
  // is destroyed first and the disconnect comes last.
  struct Closed {
    QString name;
    ~Closed() { QDBusConnection::disconnectFromBus(name); }
  } closed{name};
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
  if (!bus.isConnected()) {
    read.state = KeyringState::kNoBus;
    return read;
  }
  // KWallet is not spoken to directly for reading, so here the read goes through an ordinary job.
  if (UsesKWallet(bus)) return ReadKeyringSecret(entry, timeout_ms);
  const QDBusMessage found = Call(bus, kSecretsName, kSecretsPath, kSecretService,
                                  QStringLiteral(u"SearchItems"), {ItemAttributes(entry)}, timeout_ms);
  if (found.type() != QDBusMessage::ReplyMessage || found.arguments().size() != 2) {
    read.state = found.type() == QDBusMessage::ErrorMessage ? FromDBusError(found) : KeyringState::kRefused;
    return read;
  }
  QList<QDBusObjectPath> items = qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(0));
  if (items.isEmpty()) {
    const bool locked = !qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(1)).isEmpty();
    read.state = locked ? KeyringState::kLocked : KeyringState::kAnswers;
    return read;
  }
  const QString session_collection = SessionCollection(bus, timeout_ms);
  // Puts lasting copies first and otherwise keeps the order: session/1, login/2 becomes login/2,
  // session/1. The first item is then a session copy only if there is no lasting one.
  std::stable_partition(items.begin(), items.end(), [&](const QDBusObjectPath& item) {
    return Lasts(CollectionOf(item.path()), session_collection);
  });
  // A "plain" session needs no key exchange, hence the empty string as input. The reply holds the
  // exchange output first and the session's path second.
  const QDBusMessage opened =
      Call(bus, kSecretsName, kSecretsPath, kSecretService, QStringLiteral(u"OpenSession"),
           {QStringLiteral(u"plain"), QVariant::fromValue(QDBusVariant(QString()))}, timeout_ms);
  if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() != 2) {
    read.state = FromDBusError(opened);
    return read;
  }
  const auto session = qdbus_cast<QDBusObjectPath>(opened.arguments().at(1));
  const std::optional<QByteArray> secret = ItemSecret(bus, items.first().path(), session, timeout_ms);
  // Closed before the secret is checked, so a failed read does not leave the session open. The
  // reply is ignored because the value is already here.
  Call(bus, kSecretsName, session.path(), QStringLiteral(u"org.freedesktop.Secret.Session"),
       QStringLiteral(u"Close"), {}, timeout_ms);
  if (!secret) {
    read.state = KeyringState::kRefused;
    return read;
  }
  read.state = KeyringState::kAnswers;
  read.secret =
      SecureBuffer::Copy(std::string_view(secret->constData(), static_cast<std::size_t>(secret->size())));
  WipeShared(*secret);
  read.found = read.secret.ok();
  read.lasting = Lasts(CollectionOf(items.first().path()), session_collection);
  return read;
}

KeyringState WriteKeyringSecret(const KeyringEntry& entry, const SecureBuffer& secret, int timeout_ms) {
  if (!OnProgramThread()) return KeyringState::kNoProgram;
  auto* job = new QKeychain::WritePasswordJob(entry.service);
  job->setKey(entry.key);
  // This makes a copy outside the secure buffer. The job's copy shares its bytes, so the one wipe
  // below covers both, provided the job has ended.
  const QByteArray bytes(reinterpret_cast<const char*>(secret.data()), static_cast<qsizetype>(secret.size()));
  job->setBinaryData(bytes);
  QKeychain::Error error = QKeychain::NoError;
  const KeyringState state = RunJob(job, timeout_ms, &error);
  if (state == KeyringState::kTimedOut) return state;  // the job still needs its bytes
  WipeShared(bytes);
  delete job;
  // For a write, an error that FromJobError counts as an answer is still a failure: EntryNotFound
  // comes out of RunJob as kAnswers and turns into kRefused here, while NoBackendAvailable stays
  // kNoService.
  return error == QKeychain::NoError ? KeyringState::kAnswers
                                     : (state == KeyringState::kAnswers ? KeyringState::kRefused : state);
}

// Removing an entry that is not there gives kAnswers too, so the call can be repeated. After a
// timeout the removal may still go through later, because the job keeps running.
KeyringState RemoveKeyringSecret(const KeyringEntry& entry, int timeout_ms) {
  if (!OnProgramThread()) return KeyringState::kNoProgram;
  auto* job = new QKeychain::DeletePasswordJob(entry.service);
  job->setKey(entry.key);
  QKeychain::Error error = QKeychain::NoError;
  const KeyringState state = RunJob(job, timeout_ms, &error);
  if (state == KeyringState::kTimedOut) return state;
  delete job;
  return state;
}

}  // namespace qinglan
