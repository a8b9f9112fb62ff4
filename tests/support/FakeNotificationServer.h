// A notification server of the test's own on the session bus: it records what it is asked,
// answers as told (with or without markup in bodies, or refusing), and can play the user's part
// by choosing an action or closing a notification.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <string>
#include <vector>

namespace quelton::testing {

// One Notify call as the server received it.
struct ReceivedNotification {
    quint32 id = 0; // what the server answered
    QString appName;
    quint32 replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    qint32 expireTimeout = -1;

    // The picture of the image-data hint; null without one.
    QImage image() const;
};

class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    FakeNotificationServer();
    ~FakeNotificationServer() override;

    // Takes the server's name on the session bus (DBUS_SESSION_BUS_ADDRESS); an empty string on
    // success, otherwise what went wrong.
    std::string start();

    // How it answers from now on.
    bool readsMarkup = false;
    bool refuses = false; // every Notify gets an error answer
    bool holdsAnswers = false; // Notify is recorded, but answered only by releaseAnswers()

    const std::vector<ReceivedNotification>& notifications() const { return m_notifications; }
    const std::vector<quint32>& closeRequests() const { return m_closeRequests; }

    // The user chooses the action with this key on the notification; and closes it.
    void invokeAction(quint32 id, const QString& key);
    void dismiss(quint32 id);
    // Sends the answers held back so far.
    void releaseAnswers();

public slots:
    QStringList GetCapabilities();
    quint32 Notify(const QString& appName, quint32 replacesId, const QString& appIcon,
                   const QString& summary, const QString& body, const QStringList& actions,
                   const QVariantMap& hints, qint32 expireTimeout);
    void CloseNotification(quint32 id);
    QString GetServerInformation(QString& vendor, QString& version, QString& protocolVersion);

signals:
    void ActionInvoked(quint32 id, const QString& actionKey);
    void NotificationClosed(quint32 id, quint32 reason);

private:
    QDBusConnection m_connection;
    std::vector<ReceivedNotification> m_notifications;
    std::vector<quint32> m_closeRequests;
    std::vector<QDBusMessage> m_heldAnswers;
    quint32 m_nextId = 1;
};

} // namespace quelton::testing
