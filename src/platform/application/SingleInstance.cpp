// The folder's lock and the socket between a clock and a later start from its folder.
#include "platform/application/SingleInstance.h"

#include "platform/application/Application.h"
#include "platform/base/ErrorBoundary.h"
#include "platform/base/TextConversion.h"
#include "platform/widgets/Form.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace quelton {

namespace {

// Where the sockets live: the user's own runtime folder, which no one else may enter, or else
// the temporary folder (the socket itself is then open to its owner alone).
std::string socketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return toBytes(runtime);
    return toBytes(QDir::tempPath());
}

// The socket's address; none when the path is too long for one.
std::optional<sockaddr_un> addressOf(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

UniqueFd newSocket()
{
    return UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
}

// A plain Unix socket rather than Qt's local socket: it needs no network library loaded at start.
bool reach(const std::string& path)
{
    const std::optional<sockaddr_un> address = addressOf(path);
    UniqueFd socket = newSocket();
    if (!address || !socket)
        return false;
    int connected = 0;
    do {
        connected = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
    } while (connected != 0 && errno == EINTR);
    // A clock's listener takes a caller into its queue at once; a full queue is tried again.
    return connected == 0;
}

} // namespace

SingleInstance::SingleInstance(const std::string& folder)
    : m_socketPath(socketFolder() + "/" + toBytes(socketName(folder)))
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

    startListening();
}

void SingleInstance::startListening()
{
    // Holding the lock, this clock owns the name: a socket left by a clock that was killed is
    // removed first.
    const std::optional<sockaddr_un> address = addressOf(m_socketPath);
    UniqueFd listener = newSocket();
    if (!address || !listener)
        return;
    ::unlink(m_socketPath.c_str());
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0)
        return;
    // Only this user's own starts may ask this clock to show itself.
    if (::chmod(m_socketPath.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(listener.get(), 8) != 0) {
        ::unlink(m_socketPath.c_str());
        return;
    }
    m_listener = std::move(listener);
    m_callers = new QSocketNotifier(m_listener.get(), QSocketNotifier::Read, this);
    connect(m_callers, &QSocketNotifier::activated, this, guarded([this] { answerCallers(); }));
}

SingleInstance::~SingleInstance()
{
    if (m_listener) {
        delete m_callers;
        m_listener.reset();
        ::unlink(m_socketPath.c_str());
    }
}

void SingleInstance::answerCallers()
{
    // Each caller only rings: it is let go at once.
    bool called = false;
    while (true) {
        const int caller = ::accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (caller < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        ::close(caller);
        called = true;
    }
    if (called)
        showThisClock();
}

QString SingleInstance::socketName(const std::string& folder)
{
    const QFileInfo info(toQString(folder.empty() ? std::string(".") : folder));
    const QString canonical = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath()
                                                                  : info.canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("quelton-") + QString::fromLatin1(hash.toHex().left(24));
}

bool SingleInstance::askRunningClockToShow(std::chrono::milliseconds timeout) const
{
    // The clock that holds the folder may still be starting up: try again until it listens.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        if (reach(m_socketPath))
            return true;
        QThread::msleep(20);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

void SingleInstance::showThisClock()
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
