// One clock per folder: the first clock started from a folder holds it for as long as it runs;
// a later start from the same folder asks that clock to show itself and ends.
#pragma once

#include "core/UniqueFd.h"
#include "platform/application/RuntimeFolder.h"

#include <QObject>

#include <chrono>
#include <string>

class QSocketNotifier;

namespace quelton {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Claims `folder` for this clock: a lock, kept in the user's own runtime folder under the
    // folder's key, which the system lets go of with the process however it ends (killed, or the
    // machine losing power), and a socket beside it through which a later start reaches this
    // clock. Other users cannot take the lock or the socket's name: they cannot enter that
    // folder. When the claim fails (no runtime folder of the user's own, a folder that cannot
    // be resolved, a lock or socket refused) this clock runs unclaimed, as any number of clocks
    // there would, and problem() says why.
    explicit SingleInstance(const std::string& folder);
    ~SingleInstance() override;

    // Whether another running clock holds the folder.
    bool anotherClockHolds() const { return m_heldElsewhere; }
    // Asks the clock that holds the folder to show itself; false when it could not be reached
    // within the time.
    bool askRunningClockToShow(std::chrono::milliseconds timeout) const;
    // One line on what failed or was worked around in the claim; empty when nothing was.
    const std::string& problem() const { return m_problem; }

    // The folder's key: the same for every spelling of the same folder, from the bytes of its
    // canonical path (names that are not valid UTF-8 stay apart); empty when the folder cannot
    // be resolved.
    static std::string keyOf(const std::string& folder);

private:
    void claim(const std::string& folder);
    bool startListening();
    void answerCallers();
    void showThisClock();

    RuntimeFolder m_runtime;
    std::string m_socketName;
    UniqueFd m_folderLock;
    bool m_heldElsewhere = false;
    std::string m_problem;
    UniqueFd m_listener;                    // while this clock holds the folder and listens
    QSocketNotifier* m_callers = nullptr;   // a child, over m_listener
};

} // namespace quelton
