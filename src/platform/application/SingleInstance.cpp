// The folder's lock and the socket between a clock and a later start from its folder.
#include "platform/application/SingleInstance.h"

#include "platform/application/Application.h"
#include "platform/base/ErrorBoundary.h"
#include "platform/base/TextConversion.h"
#include "platform/widgets/Form.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <utility>

namespace quelton {

SingleInstance::SingleInstance(const std::string& folder)
    : m_socketName(SocketName(folder))
{
    // The folder itself is locked, not a file in it: nothing is created in the user's folder,
    // and there is no stale lock file to judge after a crash.
    UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return;
    int locked = 0;
    do {
        locked = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        m_heldElsewhere = errno == EWOULDBLOCK;
        return;
    }
    m_folderLock = std::move(fd);

    // Holding the lock, this clock owns the name: a socket left by a clock that was killed is
    // removed first.
    m_server = new QLocalServer(this);
    // Only this user's own starts may ask this clock to show itself.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(m_socketName);
    if (!m_server->listen(m_socketName))
        return;
    connect(m_server, &QLocalServer::newConnection, this, guarded([this] {
                while (QLocalSocket* caller = m_server->nextPendingConnection())
                    caller->deleteLater();
                ShowThisClock();
            }));
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::SocketName(const std::string& folder)
{
    const QFileInfo info(toQString(folder.empty() ? std::string(".") : folder));
    const QString canonical = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath()
                                                                  : info.canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("quelton-") + QString::fromLatin1(hash.toHex().left(24));
}

bool SingleInstance::AskRunningClockToShow(std::chrono::milliseconds timeout) const
{
    // The clock that holds the folder may still be starting up: try again until it listens.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        QLocalSocket socket;
        socket.connectToServer(m_socketName);
        if (socket.waitForConnected(static_cast<int>(timeout.count()))) {
            socket.disconnectFromServer();
            return true;
        }
        QThread::msleep(20);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

void SingleInstance::ShowThisClock()
{
    // Restored if minimised, then raised. While the start-up still asks its questions the window
    // is not shown yet: the question comes to the front instead.
    TForm* form = Application ? Application->MainForm() : nullptr;
    if (form && (form->isVisible() || Application->IsMinimized())) {
        Application->Restore();
        form->raise();
        form->activateWindow();
        return;
    }
    if (QWidget* question = QApplication::activeModalWidget()) {
        question->raise();
        question->activateWindow();
    }
}

} // namespace quelton
