// Keeps the C library's local time zone in step with the system's, so that a clock that runs
// for days shows the wall time that a program started now would show.
#pragma once

namespace quelton {

// Reloads the local time zone when the zone file it comes from has changed since the last call
// (the file TZ names, or /etc/localtime when TZ is not set): one stat of that file a call, and
// nothing more while it stays the same. Called before each conversion to local time.
// Only a regular file (after links) is read, and never in a way that can block: a zone file
// that is anything else (a FIFO, a folder, a device) or cannot be read leaves the zone as it
// was, and is said once on stderr. TZ is then set to name the zone file read (by its open
// descriptor), so that no tzset anywhere in the process opens the zone file itself.
void FollowLocalZone();

} // namespace quelton
