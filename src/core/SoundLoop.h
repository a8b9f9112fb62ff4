// One ringing's sound laid out on the stream that plays it: the sound from a starting frame to
// its end, then from its start again, over and over, until a cut makes one play-through the
// last. Positions are frames of the stream, counted from its first frame; frames of the sound
// are counted from the sound's start. Plain arithmetic, so that every case is reached without a
// sound server; nothing here grows with the sound's length or the number of play-throughs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace quelton {

class SoundLoop {
public:
    // A sound `lengthFrames` long (at least 1) played from `startFrame`, or from its start when
    // that lies past its end.
    SoundLoop(std::uint64_t lengthFrames, std::uint64_t startFrame);

    // What is written next at the write position.
    struct Span {
        enum class Kind {
            Sound,   // `frames` frames of the sound from `soundFrame`
            Silence, // `frames` frames of silence over what was written beyond the cut
            Done,    // nothing more: the last play-through has been written whole
        };
        Kind kind = Kind::Done;
        std::uint64_t frames = 0;
        std::uint64_t soundFrame = 0;
    };

    // The next stretch to write, at most `most` frames: it never crosses the sound's end, the
    // start of a fade or the cut, so one stretch is read from the sound in one go.
    Span next(std::uint64_t most) const;
    // The stream frame the next write goes to.
    std::uint64_t writeFrame() const { return m_write; }
    // That many frames of the span returned by next have been written.
    void advance(std::uint64_t frames);

    // The sound cannot go on at the write position: it ends there, and from there on it is
    // `lengthFrames` long (at least 1) and starts over from its start.
    void soundEndsHere(std::uint64_t lengthFrames);
    // How long the sound is in the play-throughs written from now on.
    std::uint64_t lengthFrames() const { return m_segments.back().length; }

    // The play-through under way at stream frame `played` is the last: nothing follows its end.
    // When that end lies more than `limitFrames` after `played`, the sound is cut at that point
    // instead, fading out over its last `fadeFrames`; a cut never changes sound already written,
    // so a fade starts at the write position at the earliest. Returns how many frames written
    // already lie past the end (0 when none): the next writes go over them, with silence, from
    // the write position moved back to the end.
    std::uint64_t cut(std::uint64_t played, std::uint64_t limitFrames, std::uint64_t fadeFrames);
    bool isCut() const { return m_cut.has_value(); }
    // Scales the samples of `frames` frames written from stream frame `from` down over the fade.
    void fade(float* samples, std::size_t frames, std::size_t channels, std::uint64_t from) const;
    // The gain of the fade at a stream frame: 1 before it, falling to 1/fadeFrames at its last.
    float gainAt(std::uint64_t streamFrame) const;

    // How many play-throughs have been heard to their end since the last call, when the stream
    // has played up to `played` (its frames before `played` have been heard).
    std::uint64_t takeEndedPasses(std::uint64_t played);
    // The first stream frame after `played` at which a play-through ends, if any follows.
    std::optional<std::uint64_t> nextEndAfter(std::uint64_t played) const;
    // The last play-through has been heard to its end.
    bool isOver(std::uint64_t played) const { return m_cut && played >= *m_cut; }

    // The sound's frame that plays at a stream frame.
    std::uint64_t soundFrameAt(std::uint64_t streamFrame) const;
    // Where a stream made again resumes: the sound's frame that was playing when the old one
    // went, `playedSince` frames after the server last said it had played up to `played`, and
    // no further than what had been written.
    std::uint64_t resumeFrame(std::uint64_t played, std::uint64_t playedSince) const;

private:
    // A stretch of the stream over which the sound has one length. A new one begins where the
    // sound turned out shorter than it was.
    struct Segment {
        std::uint64_t streamStart = 0;
        std::uint64_t startFrame = 0;
        std::uint64_t length = 1;
        std::optional<std::uint64_t> streamEnd;

        // Where the first play-through of the segment ends, if the segment lasts that long.
        std::uint64_t firstEnd() const { return streamStart + (length - startFrame); }
        // Ends of play-throughs within the segment up to and including `played`.
        std::uint64_t endsBy(std::uint64_t played) const;
        // The first end after `played`: a play-through's end or the segment's end.
        std::uint64_t endAfter(std::uint64_t played) const;
        std::uint64_t soundFrameAt(std::uint64_t streamFrame) const;
    };

    const Segment& segmentAt(std::uint64_t streamFrame) const;
    std::uint64_t endsBy(std::uint64_t played) const;

    std::deque<Segment> m_segments;
    // Play-throughs of segments already heard and dropped, and ends already taken.
    std::uint64_t m_droppedEnds = 0;
    std::uint64_t m_takenEnds = 0;
    std::uint64_t m_write = 0;
    std::optional<std::uint64_t> m_cut;
    std::uint64_t m_fadeStart = 0;
    // After a cut that came behind the write position: silence is written up to here.
    std::uint64_t m_silenceUntil = 0;
};

} // namespace quelton
