// The notification's calls to the desktop's notification server, and its signals heard back.
#include "platform/desktop/DesktopNotification.h"

#include "platform/base/ErrorBoundary.h"
#include "platform/base/TextConversion.h"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QVariant>
#include <QVariantMap>

#include <cstdio>
#include <utility>

namespace quelton {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString ObjectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
// The key the action is known by to the server; the user sees its label.
const QString ActionKey = QStringLiteral("quelton-action");
// Urgency levels of the notification protocol.
constexpr uchar CriticalUrgency = 2;

// Whether a session bus can be reached without starting one: the bus's address is given, or
// the per-user bus socket is there. Without either, libdbus would try to launch a bus of its own
// for the X display, which takes time and leaves a daemon behind.
bool sessionBusKnown()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

// The icon as the image-data hint carries it: width, height, row stride, alpha, bits per
// sample, channels, then the rows of RGBA bytes.
QVariant imageData(const QImage& icon)
{
    const QImage rgba = icon.convertToFormat(QImage::Format_RGBA8888);
    QDBusArgument argument;
    argument.beginStructure();
    argument << rgba.width() << rgba.height() << static_cast<int>(rgba.bytesPerLine()) << true
             << 8 << 4
             << QByteArray(reinterpret_cast<const char*>(rgba.constBits()),
                           static_cast<qsizetype>(rgba.sizeInBytes()));
    argument.endStructure();
    return QVariant::fromValue(argument);
}

QDBusMessage notificationCall(const QString& method)
{
    return QDBusMessage::createMethodCall(Service, ObjectPath, Interface, method);
}

} // namespace

DesktopNotification::DesktopNotification(std::function<void()> onAction, QObject* parent)
    : QObject(parent), m_onAction(std::move(onAction))
{
}

DesktopNotification::~DesktopNotification()
{
    close();
}

void DesktopNotification::show(const NotificationContent& content)
{
    close();
    const quint64 generation = ++m_generation;
    if (!sessionBusKnown()) {
        reportFailure(QStringLiteral("no session bus"));
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        reportFailure(bus.lastError().message());
        return;
    }
    connectSignals();
    m_sending = true;
    // The capabilities first: whether the server reads the body as markup decides how the body
    // is written.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(notificationCall(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            guarded([this, watcher, content, generation] {
                watcher->deleteLater();
                if (generation != m_generation)
                    return;
                const QDBusPendingReply<QStringList> reply = *watcher;
                if (reply.isError()) {
                    m_sending = false;
                    reportFailure(reply.error().message());
                    return;
                }
                sendNotify(content, reply.value(), generation);
            }));
}

void DesktopNotification::sendNotify(const NotificationContent& content,
                                     const QStringList& capabilities, quint64 generation)
{
    QVariantMap hints;
    if (content.critical)
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(CriticalUrgency));
    if (content.suppressSound)
        hints.insert(QStringLiteral("suppress-sound"), true);
    if (!content.desktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), content.desktopEntry);
    if (!content.icon.isNull())
        hints.insert(QStringLiteral("image-data"), imageData(content.icon));
    QStringList actions;
    if (!content.actionLabel.isEmpty())
        actions << ActionKey << content.actionLabel;
    const QString body = capabilities.contains(QStringLiteral("body-markup"))
                             ? content.body.toHtmlEscaped()
                             : content.body;

    QDBusMessage call = notificationCall(QStringLiteral("Notify"));
    // Replaces nothing (0); never expires by itself (0).
    call << content.appName << quint32(0) << content.iconName << content.summary << body
         << actions << hints << qint32(0);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, guarded([this, watcher, generation] {
                watcher->deleteLater();
                const QDBusPendingReply<quint32> reply = *watcher;
                if (generation != m_generation) {
                    // Closed or replaced while on its way: it goes again at once.
                    if (!reply.isError())
                        sendClose(reply.value());
                    return;
                }
                m_sending = false;
                if (reply.isError()) {
                    reportFailure(reply.error().message());
                    return;
                }
                m_id = reply.value();
                // The sender of the answer is the server's own unique name, learnt here without
                // asking the bus who owns the service (a call that waits).
                m_server = reply.reply().service();
            }));
}

void DesktopNotification::close()
{
    ++m_generation;
    m_sending = false;
    m_server.clear();
    if (m_id != 0)
        sendClose(std::exchange(m_id, 0));
}

void DesktopNotification::sendClose(quint32 id)
{
    QDBusMessage call = notificationCall(QStringLiteral("CloseNotification"));
    call << id;
    // A notification the user has closed already draws an error answer, which does not matter.
    QDBusConnection::sessionBus().asyncCall(call);
}

void DesktopNotification::connectSignals()
{
    if (m_signalsConnected)
        return;
    // From any sender, and each signal's sender compared in the slot: naming the service here
    // would make Qt look its owner up, a call that waits.
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(QString(), ObjectPath, Interface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint,QString)));
    bus.connect(QString(), ObjectPath, Interface, QStringLiteral("NotificationClosed"), this,
                SLOT(onNotificationClosed(uint,uint)));
    m_signalsConnected = true;
}

bool DesktopNotification::fromShowingServer() const
{
    // Until the answer to Notify names the server, no signal is taken: the server speaks of a
    // notification only after answering with its number, and the bus keeps one sender's
    // messages in order, so what comes before can be about no notification of ours.
    return calledFromDBus() && !m_server.isEmpty() && message().service() == m_server;
}

void DesktopNotification::onActionInvoked(uint id, const QString& actionKey)
{
    // Only the action offered counts: servers also send "default" for a click on the body.
    if (id == 0 || id != m_id || actionKey != ActionKey || !fromShowingServer())
        return;
    runGuarded(m_onAction);
}

void DesktopNotification::onNotificationClosed(uint id, uint)
{
    if (id != 0 && id == m_id && fromShowingServer()) {
        m_id = 0;
        m_server.clear();
    }
}

void DesktopNotification::reportFailure(const QString& reason)
{
    QString line = reason.simplified();
    if (line.isEmpty())
        line = QStringLiteral("the notification server did not answer");
    std::fprintf(stderr, "quelton: no desktop notification: %s\n", toBytes(line).c_str());
}

} // namespace quelton
