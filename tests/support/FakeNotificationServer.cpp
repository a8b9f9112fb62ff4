// The test's notification server, on a connection of its own to the session bus, so that the
// program's calls cross the bus as they would to a real one.
#include "support/FakeNotificationServer.h"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QVariant>

#include <utility>

namespace quelton::testing {

namespace {

const QString ServiceName = QStringLiteral("org.freedesktop.Notifications");
const QString ObjectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString ConnectionName = QStringLiteral("quelton-test-notification-server");

// Reasons of NotificationClosed.
constexpr quint32 DismissedByUser = 2;
constexpr quint32 ClosedByCall = 3;

} // namespace

QImage ReceivedNotification::image() const
{
    const auto found = hints.constFind(QStringLiteral("image-data"));
    if (found == hints.constEnd())
        return {};
    // The hint arrives as a D-Bus structure still to be read, and its fields must be taken in
    // exactly the order they were sent.
    const QDBusArgument argument = found->value<QDBusArgument>();
    int width = 0, height = 0, stride = 0, bitsPerSample = 0, channels = 0;
    bool alpha = false;
    QByteArray bytes;
    argument.beginStructure();
    argument >> width >> height >> stride >> alpha >> bitsPerSample >> channels >> bytes;
    argument.endStructure();
    // Only 8-bit RGBA is taken, and the bytes must cover every full row: 16 rows at a stride of 64
    // need 1024 bytes, or the image is null.
    if (!alpha || bitsPerSample != 8 || channels != 4 || bytes.size() < qsizetype(stride) * height)
        return {};
    // This QImage merely borrows the buffer of the local byte array, so the deep copy is needed
    // for the pixels to outlive this method.
    return QImage(reinterpret_cast<const uchar*>(bytes.constData()), width, height, stride,
                  QImage::Format_RGBA8888)
        .copy();
}

// QDBusConnection has no default constructor; the empty name gives an unconnected one that start()
// replaces.
FakeNotificationServer::FakeNotificationServer() : m_connection(QString()) {}

FakeNotificationServer::~FakeNotificationServer()
{
    // A server that was never started, or could not connect, has nothing to unregister.
    if (m_connection.isConnected()) {
        m_connection.unregisterObject(ObjectPath);
        m_connection.unregisterService(ServiceName);
    }
    // Qt keeps connections by name. Without this, the next connectToBus under the same name would
    // return this connection instead of opening one to the bus of that moment.
    QDBusConnection::disconnectFromBus(ConnectionName);
}

std::string FakeNotificationServer::start()
{
    // By the bus's address as it is now: libdbus keeps the session bus's address of the first
    // connection for the whole process, which would be the bus of an earlier test.
    m_connection = QDBusConnection::connectToBus(
        QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), ConnectionName);
    if (!m_connection.isConnected())
        return "cannot reach the session bus: " + m_connection.lastError().message().toStdString();
    // The object is exported before the name is taken, so a client that sees the name owned finds
    // the object already there. Exporting the signals is what carries each emit below onto the
    // bus.
    if (!m_connection.registerObject(ObjectPath, this,
                                     QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
        return "cannot register the notification object";
    if (!m_connection.registerService(ServiceName))
        return "cannot own " + ServiceName.toStdString();
    return {};
}

QStringList FakeNotificationServer::GetCapabilities()
{
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    if (readsMarkup)
        capabilities << QStringLiteral("body-markup");
    return capabilities;
}

quint32 FakeNotificationServer::Notify(const QString& appName, quint32 replacesId,
                                       const QString& appIcon, const QString& summary,
                                       const QString& body, const QStringList& actions,
                                       const QVariantMap& hints, qint32 expireTimeout)
{
    // A refused call is neither recorded nor given an id. The error reply takes the place of the
    // normal one, so the 0 returned here does not reach the caller.
    if (refuses) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("notifications are switched off"));
        return 0;
    }
    // Ids start at 1 and rise with each accepted call, even when replacesId names an earlier
    // notification; that value is only recorded.
    const quint32 id = m_nextId++;
    m_notifications.push_back(
        {id, appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
    if (holdsAnswers) {
        // Keeps Qt from answering with the return value. The reply is built now because message()
        // is valid only while the call is being handled; releaseAnswers() sends it later.
        setDelayedReply(true);
        m_heldAnswers.push_back(message().createReply(QVariant::fromValue(id)));
    }
    return id;
}

// The id is not checked against the recorded notifications: any close request is noted and
// answered with the signal.
void FakeNotificationServer::CloseNotification(quint32 id)
{
    m_closeRequests.push_back(id);
    emit NotificationClosed(id, ClosedByCall);
}

// Qt sends the return value as the first output and the reference parameters after it, so the
// order of the parameters is part of the D-Bus signature.
QString FakeNotificationServer::GetServerInformation(QString& vendor, QString& version,
                                                     QString& protocolVersion)
{
    vendor = QStringLiteral("Quelton tests");
    version = QStringLiteral("1");
    protocolVersion = QStringLiteral("1.2");
    return QStringLiteral("fake");
}

void FakeNotificationServer::invokeAction(quint32 id, const QString& key)
{
    // As servers do: the action, then the notification goes.
    emit ActionInvoked(id, key);
    emit NotificationClosed(id, DismissedByUser);
}

void FakeNotificationServer::releaseAnswers()
{
    // The list is emptied before anything is sent, so each answer goes out once, in the order of
    // the calls, and a second release sends nothing.
    for (const QDBusMessage& answer : std::exchange(m_heldAnswers, {}))
        m_connection.send(answer);
}

void FakeNotificationServer::dismiss(quint32 id)
{
    emit NotificationClosed(id, DismissedByUser);
}

} // namespace quelton::testing
