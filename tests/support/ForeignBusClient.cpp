// The other program's connection and its marks. One sender's messages reach each receiver in the
// order sent, and Qt delivers them to the receivers in the GUI thread in that order, so once the
// mark has arrived the signal before it has been handled.
#include "support/ForeignBusClient.h"

#include "support/RunUntil.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QVariant>

namespace quelton::testing {

namespace {

const QString ConnectionName = QStringLiteral("quelton-test-foreign-client");
const QString NotificationPath = QStringLiteral("/org/freedesktop/Notifications");
const QString NotificationInterface = QStringLiteral("org.freedesktop.Notifications");
const QString MarkPath = QStringLiteral("/quelton/test/mark");
const QString MarkInterface = QStringLiteral("quelton.test.Mark");
const QString MarkSignal = QStringLiteral("Mark");

// The reason of NotificationClosed for a notification the user dismissed.
constexpr quint32 DismissedByUser = 2;

} // namespace

ForeignBusClient::ForeignBusClient() : m_connection(QString()) {}

ForeignBusClient::~ForeignBusClient()
{
    QDBusConnection::sessionBus().disconnect(QString(), MarkPath, MarkInterface, MarkSignal, this,
                                             SLOT(onMark()));
    QDBusConnection::disconnectFromBus(ConnectionName);
}

std::string ForeignBusClient::start()
{
    // By the bus's address as it is now: libdbus keeps the session bus's address of the first
    // connection for the whole process, which would be the bus of an earlier test.
    m_connection = QDBusConnection::connectToBus(
        QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), ConnectionName);
    if (!m_connection.isConnected())
        return "cannot reach the session bus: " + m_connection.lastError().message().toStdString();
    if (!QDBusConnection::sessionBus().connect(QString(), MarkPath, MarkInterface, MarkSignal, this,
                                               SLOT(onMark())))
        return "cannot listen for the marks";
    return {};
}

bool ForeignBusClient::sendActionInvoked(quint32 id, const QString& actionKey, int timeoutMs)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(NotificationPath, NotificationInterface, QStringLiteral("ActionInvoked"));
    signal << id << actionKey;
    return sendThenMark(signal, timeoutMs);
}

bool ForeignBusClient::sendNotificationClosed(quint32 id, int timeoutMs)
{
    QDBusMessage signal = QDBusMessage::createSignal(NotificationPath, NotificationInterface,
                                                     QStringLiteral("NotificationClosed"));
    signal << id << DismissedByUser;
    return sendThenMark(signal, timeoutMs);
}

bool ForeignBusClient::sendThenMark(const QDBusMessage& signal, int timeoutMs)
{
    const int marksBefore = m_marks;
    // The mark goes to the process's connection alone, so no match rule has to be in place.
    const QDBusMessage mark = QDBusMessage::createTargetedSignal(
        QDBusConnection::sessionBus().baseService(), MarkPath, MarkInterface, MarkSignal);
    if (!m_connection.send(signal) || !m_connection.send(mark))
        return false;
    return runUntil([&] { return m_marks > marksBefore; }, timeoutMs);
}

void ForeignBusClient::onMark()
{
    ++m_marks;
}

} // namespace quelton::testing
