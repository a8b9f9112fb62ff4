// The folder's lock and the socket between a clock and a later start from its folder.
#include "platform/application/SingleInstance.h"

#include "platform/application/Application.h"
#include "platform/base/ErrorBoundary.h"
#include "platform/widgets/Form.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace quelton {

namespace {

UniqueFd newSocket()
{
    return UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
}

// A plain Unix socket rather than Qt's local socket: it needs no network library loaded at start.
bool reach(const std::optional<sockaddr_un>& address)
{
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

// The folder's canonical path, as bytes; empty with errno set when it cannot be resolved.
std::string canonicalPath(const std::string& folder)
{
    struct FreeDeleter {
        void operator()(char* path) const { std::free(path); }
    };
    const std::unique_ptr<char, FreeDeleter> resolved(::realpath(folder.empty() ? "." : folder.c_str(), nullptr));
    return resolved ? std::string(resolved.get()) : std::string();
}

std::string errorText(int error)
{
    return std::strerror(error);
}

} // namespace

SingleInstance::SingleInstance(const std::string& folder)
    : m_runtime(RuntimeFolder::find())
{
    claim(folder);
}

void SingleInstance::claim(const std::string& folder)
{
    const std::string canonical = canonicalPath(folder);
    if (canonical.empty()) {
        const int error = errno;
        m_problem = "cannot resolve the folder " + folder + " (" + errorText(error)
                    + "); clocks started from it run side by side";
        return;
    }
    if (!m_runtime.isValid()) {
        m_problem = m_runtime.problem() + "; with no runtime folder of this user's own, clocks run side by side";
        return;
    }
    if (!m_runtime.problem().empty())
        m_problem = m_runtime.problem() + "; the clocks meet in " + m_runtime.path() + " instead";

    // The lock is a file of the user's own runtime folder rather than the folder itself, which
    // anyone who may read the folder could lock. It stays when the clock ends: removing it could
    // let two starts lock two different files of the same name.
    const std::string key = keyOf(canonical);
    m_socketName = "quelton-" + key;
    const std::string lockName = m_socketName + ".lock";
    UniqueFd lock(::openat(m_runtime.fd(), lockName.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock) {
        m_problem = "cannot open the lock " + m_runtime.path() + "/" + lockName + " (" + errorText(errno)
                    + "); clocks run side by side";
        return;
    }
    int locked = 0;
    do {
        locked = ::flock(lock.get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        m_heldElsewhere = errno == EWOULDBLOCK;
        if (!m_heldElsewhere)
            m_problem = "cannot lock " + m_runtime.path() + "/" + lockName + " (" + errorText(errno)
                        + "); clocks run side by side";
        return;
    }
    m_folderLock = std::move(lock);
    // A clock that no later start could reach lets the folder go, so that a later start runs
    // rather than call in vain.
    if (!startListening())
        m_folderLock.reset();
}

bool SingleInstance::startListening()
{
    const std::string shown = m_runtime.path() + "/" + m_socketName;
    const auto fail = [&](const std::string& why) {
        m_problem = "cannot listen on " + shown + " (" + why + "); a later start runs a clock of its own";
        return false;
    };
    const std::optional<sockaddr_un> address = m_runtime.socketAddress(m_socketName);
    if (!address)
        return fail("its path is too long");
    UniqueFd listener = newSocket();
    if (!listener)
        return fail(errorText(errno));
    // Holding the lock, this clock owns the name: a socket left by a clock that was killed is
    // removed first.
    ::unlinkat(m_runtime.fd(), m_socketName.c_str(), 0);
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0)
        return fail(errorText(errno));
    if (::listen(listener.get(), 8) != 0) {
        const int error = errno;
        ::unlinkat(m_runtime.fd(), m_socketName.c_str(), 0);
        return fail(errorText(error));
    }
    m_listener = std::move(listener);
    m_callers = new QSocketNotifier(m_listener.get(), QSocketNotifier::Read, this);
    connect(m_callers, &QSocketNotifier::activated, this, guarded([this] { answerCallers(); }));
    return true;
}

SingleInstance::~SingleInstance()
{
    if (m_listener) {
        delete m_callers;
        m_listener.reset();
        ::unlinkat(m_runtime.fd(), m_socketName.c_str(), 0);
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

std::string SingleInstance::keyOf(const std::string& folder)
{
    const std::string canonical = canonicalPath(folder);
    if (canonical.empty())
        return {};
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(canonical), QCryptographicHash::Sha1);
    return hash.toHex().left(24).toStdString();
}

bool SingleInstance::askRunningClockToShow(std::chrono::milliseconds timeout) const
{
    // The clock that holds the folder may still be starting up: try again until it listens.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::optional<sockaddr_un> address = m_runtime.socketAddress(m_socketName);
    do {
        if (reach(address))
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
