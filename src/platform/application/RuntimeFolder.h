// The user's own folder for what a running clock shares with later starts of the same user (the
// lock of each clock's folder and the socket a later start calls it through): a folder that no
// one else can enter or put a name into.
#pragma once

#include "core/UniqueFd.h"

#include <sys/un.h>

#include <optional>
#include <string>

namespace quelton {

class RuntimeFolder {
public:
    // The session's runtime folder (XDG_RUNTIME_DIR). Without one, or when it is not the user's
    // own, a folder of the user's own in the temporary folder: "quelton-<uid>", made 0700 when
    // missing, or where another user holds that name, the first of "quelton-<uid>.1" to ".9"
    // that is the user's own or can be made, so that every start of the user finds the same.
    // A folder is used only when it is a real folder, owned by the user and closed to everyone
    // else; when there is none, isValid() is false and problem() says why.
    static RuntimeFolder find();
    // The same, from the given values of XDG_RUNTIME_DIR and the temporary folder.
    static RuntimeFolder find(const char* runtimeDir, const std::string& temporaryFolder);

    bool isValid() const { return m_fd.isValid(); }
    const std::string& path() const { return m_path; }
    // The folder, open, for the calls that take a folder's descriptor.
    int fd() const { return m_fd.get(); }
    // What went wrong, or what was passed over on the way to the folder; empty when nothing.
    const std::string& problem() const { return m_problem; }

    // The address of `name` in the folder for bind and connect: its path where that fits a
    // socket address, else the same name reached through the folder's open descriptor in /proc,
    // so that a folder with a long path still serves.
    std::optional<sockaddr_un> socketAddress(const std::string& name) const;

private:
    std::string m_path;
    UniqueFd m_fd;
    std::string m_problem;
};

} // namespace quelton
