// The account an audio output keeps of one ringing's play requests against the play-throughs its
// stream has been heard to end: the player asks for each play-through in turn, while the stream
// goes on from the sound's end to its start without waiting, so a request may come for a
// play-through under way, or for one already heard to its end. It also keeps the finish: once the
// last play-through is asked for, when it must be over at the latest, so that a stream made again
// meanwhile ends where the first one would have. Plain logic, so that every case is reached
// without a sound server; times are microseconds on one steady clock.
#pragma once

#include <cstdint>
#include <optional>

namespace quelton {

class PlayThroughLedger {
public:
    // What the output does with a play request.
    enum class Start {
        Continues,    // the play-through under way is this request's; nothing else to do
        EndedAlready, // one was heard to its end while none was asked for: this request ends now
        Begins,       // a play-through starts from the asked frame: the stream is made for it
    };
    // The player asks for a play-through from `fromFrame`. `flowing`: the stream is writing the
    // sound on from its start at the end of each play-through, so a request from frame 0 is the
    // one under way.
    Start start(bool flowing, std::uint64_t fromFrame);

    // The player silenced the output: nothing is wanted or owed any more.
    void stop();
    // The output cannot play: nothing more is wanted, and no end will be told.
    void abandon();

    // A play-through has been heard to its end. True when a request is told of its end; false
    // when none was asked for, so that the next request ends at once.
    bool passEnded();
    // The last play-through has been heard to its end (or was ended regardless): nothing more is
    // wanted. True when a request is told of its end.
    bool lastPassEnded();
    // The request under way ends without being heard (a finish with nothing playing). True when
    // there was one to tell.
    bool takeRequest();

    // "Kill Alarm" at `nowUsec`: the play-through under way is the last, over `limitUsec` from now
    // at the latest. False when nothing is wanted or a finish is under way already.
    bool finish(std::uint64_t nowUsec, std::uint64_t limitUsec, std::uint64_t graceUsec);
    // How long a stream made at `nowUsec` may still play the last play-through: the rest of the
    // finish's limit (0 once past it). Nothing when no finish is under way.
    std::optional<std::uint64_t> finishLimitLeft(std::uint64_t nowUsec) const;
    // When the sound is ended regardless, the limit and its grace past.
    std::optional<std::uint64_t> finishDeadline() const;

    // A play-through is wanted: the sound should be heard.
    bool wanted() const { return m_wanted; }
    bool finishing() const { return m_finishing; }
    // Counts requests and stops, so that an end told for an earlier one is recognised as such.
    std::uint64_t requestNumber() const { return m_requestNumber; }

private:
    bool m_wanted = false;
    bool m_requestOpen = false;
    bool m_finishing = false;
    // Play-throughs heard to their end while none was asked for.
    int m_unclaimedEnds = 0;
    std::uint64_t m_requestNumber = 0;
    std::uint64_t m_finishAtUsec = 0;
    std::uint64_t m_graceUsec = 0;
};

} // namespace quelton
