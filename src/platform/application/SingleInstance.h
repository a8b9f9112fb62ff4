// One clock per folder: the first clock started from a folder holds it for as long as it runs;
// a later start from the same folder asks that clock to show itself and ends.
#pragma once

#include "core/UniqueFd.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <string>

class QSocketNotifier;

namespace quelton {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Claims `folder` for this clock: a lock on the folder itself, which the system lets go of
    // with the process however it ends (killed, or the machine losing power), and a local socket
    // named after the folder through which a later start reaches this clock. A folder that
    // cannot be locked (no read access, a file system without locks) leaves this clock running
    // unclaimed, as any number of clocks there would.
    explicit SingleInstance(const std::string& folder);
    ~SingleInstance() override;

    // Whether another running clock holds the folder.
    bool anotherClockHolds() const { return m_heldElsewhere; }
    // Asks the clock that holds the folder to show itself; false when it could not be reached
    // within the time.
    bool askRunningClockToShow(std::chrono::milliseconds timeout) const;

    // The socket's name for a folder: the same for every spelling of the same folder.
    static QString socketName(const std::string& folder);

private:
    void startListening();
    void answerCallers();
    void showThisClock();

    UniqueFd m_folderLock;
    bool m_heldElsewhere = false;
    std::string m_socketPath;
    UniqueFd m_listener;                    // while this clock holds the folder and listens
    QSocketNotifier* m_callers = nullptr;   // a child, over m_listener
};

} // namespace quelton
