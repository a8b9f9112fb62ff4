// One notification of the desktop's notification server (org.freedesktop.Notifications on the
// session bus): shown, closed, and its one action heard, from that server alone. Every call to
// the server is asynchronous, so a slow or absent server never holds up the program.
#pragma once

#include <QDBusContext>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QDBusMessage;

namespace quelton {

// What one notification says and offers.
struct NotificationContent {
    QString appName;
    QString summary;
    QString body;        // plain text; escaped for servers that read markup
    QString iconName;    // the icon by its name, for servers that look icons up by name
    QImage icon;         // the icon itself, for servers that show the picture they are given
    QString desktopEntry; // the name of the program's desktop entry, without ".desktop"
    QString actionLabel; // the one action offered; none when empty
    bool critical = false;      // urgency critical: the server keeps it until it is dealt with
    bool suppressSound = false; // the server plays no sound of its own
};

class DesktopNotification : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    // `onAction` runs, through the error boundary, when the user chooses the action: its signal
    // names the notification shown and the action's own key, and comes from the server that
    // answered with that notification's number.
    explicit DesktopNotification(std::function<void()> onAction, QObject* parent = nullptr);
    ~DesktopNotification() override; // closes what it shows

    // Sends the notification, closing the one shown before. Without a session bus or a
    // server, or when the server refuses, nothing is shown and one line on stderr says why.
    void show(const NotificationContent& content);
    // Takes the notification away, also one that is still on its way to the server.
    void close();

    // The server's number of the notification that shows; 0 when none does (yet).
    quint32 shownId() const { return m_id; }
    // Whether a call of show() is still waiting for the server's answers.
    bool sending() const { return m_sending; }

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    void sendNotify(const NotificationContent& content, const QStringList& capabilities,
                    quint64 generation);
    void sendClose(quint32 id);
    void connectSignals();
    void reportFailure(const QString& reason);
    // Whether the signal being delivered comes from the server that shows the notification.
    bool fromShowingServer() const;

    std::function<void()> m_onAction;
    quint32 m_id = 0;
    // The unique bus name of the server that answered with m_id; empty while none is shown.
    QString m_server;
    // Each show and close starts a new generation; an answer that arrives for an older one
    // belongs to a notification no longer wanted.
    quint64 m_generation = 0;
    bool m_sending = false;
    bool m_signalsConnected = false;
};

} // namespace quelton
