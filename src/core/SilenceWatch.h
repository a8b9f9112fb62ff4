// What a ringing that has been heard nothing of does when the server has told its stream's
// timing afresh: a new stream that has played nothing after a while is taken for one that cannot
// map the server's shared memory, and a ringing silent for seconds is reported. A file slow to
// come is not the stream's fault: the silence is looked at again later instead. Plain logic, so
// that every case is reached without a sound server.
#pragma once

namespace quelton::silenceWatch {

// What is looked at.
enum class Check {
    StreamStart, // a new stream has had its time to start playing
    Silence,     // the ringing has had its time to be heard
};

enum class Verdict {
    None,                     // nothing to do
    LookAgainLater,           // the silence is looked at again later
    RetryWithoutSharedMemory, // the connection is made again without shared memory
    ReportSilence,            // the user is told that nothing is heard
};

struct Ringing {
    bool heard = false;        // some of the sound has been heard
    bool wanted = false;       // a play-through is asked for
    bool formatKnown = false;  // the file's format is known, so a stream can be made
    bool feedBehind = false;   // the last write found the file's frames not there yet
    bool sharedMemory = false; // the connection maps the server's shared memory
};

constexpr Verdict verdict(Check check, const Ringing& ringing)
{
    if (ringing.heard || !ringing.wanted)
        return Verdict::None;
    if (!ringing.formatKnown || ringing.feedBehind)
        return check == Check::Silence ? Verdict::LookAgainLater : Verdict::None;
    if (check == Check::StreamStart)
        return ringing.sharedMemory ? Verdict::RetryWithoutSharedMemory : Verdict::None;
    return Verdict::ReportSilence;
}

} // namespace quelton::silenceWatch
