// Another program on the session bus, on a connection of its own: it sends the notification
// server's signals under its own name, as `dbus-send --type=signal` would, and knows when the
// test process's session bus connection has delivered them.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <string>

class QDBusMessage;

namespace quelton::testing {

class ForeignBusClient : public QObject {
    Q_OBJECT
public:
    ForeignBusClient();
    ~ForeignBusClient() override;

    // Connects to the session bus (DBUS_SESSION_BUS_ADDRESS); an empty string on success,
    // otherwise what went wrong. Call once the process's own session bus connection is made.
    std::string start();

    // ActionInvoked and NotificationClosed on the notification server's path and interface, to
    // every listener; each returns once the process's connection has delivered the signal (a
    // mark sent after it has arrived), false if that takes longer than `timeoutMs`.
    bool sendActionInvoked(quint32 id, const QString& actionKey, int timeoutMs);
    bool sendNotificationClosed(quint32 id, int timeoutMs);

private slots:
    void onMark();

private:
    bool sendThenMark(const QDBusMessage& signal, int timeoutMs);

    QDBusConnection m_connection;
    int m_marks = 0;
};

} // namespace quelton::testing
