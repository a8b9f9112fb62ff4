// The arithmetic of one ringing's stream: where each play-through starts and ends, what is
// written next, where a cut falls and how its fade goes.
#include "core/SoundLoop.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace quelton {

namespace {

std::uint64_t addSaturated(std::uint64_t a, std::uint64_t b)
{
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

} // namespace

std::uint64_t SoundLoop::Segment::endsBy(std::uint64_t played) const
{
    // Ends come one length apart after the first. With a segment starting at stream frame 0, start
    // frame 40 and length 100, the first end is 60: frame 159 gives 1 + 99 / 100 = 1, frame 160
    // gives 2.
    const auto regularEnds = [this](std::uint64_t at) -> std::uint64_t {
        return at < firstEnd() ? 0 : 1 + (at - firstEnd()) / length;
    };
    // Counting up to one frame before the segment's end keeps an end that falls on both from
    // counting twice: in that example a segment ending at 160 gives regularEnds(159) + 1 = 2.
    if (streamEnd && played >= *streamEnd) // the segment's own end ends a play-through too
        return regularEnds(*streamEnd - 1) + 1;
    return regularEnds(played);
}

std::uint64_t SoundLoop::Segment::endAfter(std::uint64_t played) const
{
    std::uint64_t end = firstEnd();
    if (played >= end)
        end = addSaturated(end, ((played - end) / length + 1) * length);
    return streamEnd ? std::min(end, *streamEnd) : end;
}

std::uint64_t SoundLoop::Segment::soundFrameAt(std::uint64_t streamFrame) const
{
    const std::uint64_t at = std::max(streamFrame, streamStart);
    return at < firstEnd() ? startFrame + (at - streamStart) : (at - firstEnd()) % length;
}

SoundLoop::SoundLoop(std::uint64_t lengthFrames, std::uint64_t startFrame)
{
    // A length of at least 1 and a start frame below it keep the divisions by length valid and put
    // the first end after the segment's start.
    const std::uint64_t length = std::max<std::uint64_t>(lengthFrames, 1);
    m_segments.push_back(Segment{0, startFrame < length ? startFrame : 0, length, std::nullopt});
}

SoundLoop::Span SoundLoop::next(std::uint64_t most) const
{
    if (m_cut && m_write >= *m_cut) {
        if (m_write < m_silenceUntil)
            return Span{Span::Kind::Silence, std::min(most, m_silenceUntil - m_write), 0};
        return Span{};
    }
    // Writing goes on in the newest segment only.
    const Segment& segment = m_segments.back();
    const std::uint64_t frame = segment.soundFrameAt(m_write);
    std::uint64_t frames = std::min(segment.length - frame, most);
    // Below the cut there are two stops: the fade start, then the cut itself.
    if (m_cut)
        frames = std::min(frames, (m_write < m_fadeStart ? m_fadeStart : *m_cut) - m_write);
    return Span{Span::Kind::Sound, frames, frame};
}

void SoundLoop::advance(std::uint64_t frames)
{
    m_write += frames;
}

void SoundLoop::soundEndsHere(std::uint64_t lengthFrames)
{
    Segment& last = m_segments.back();
    if (m_cut) {
        // The last play-through cannot go on: the sound is over where it stops.
        if (m_write < *m_cut) {
            // The cut moves back to the write position, and the fade start with it, so that the
            // fade start does not end up past the cut.
            m_cut = m_write;
            m_fadeStart = std::min(m_fadeStart, m_write);
            last.streamEnd = m_write;
        }
        return;
    }
    const std::uint64_t length = std::max<std::uint64_t>(lengthFrames, 1);
    // A second segment here would leave the old one with its end on its start, and endsBy would
    // count a play-through that had no frames.
    if (m_write == last.streamStart) {
        // Nothing of the segment was written: it simply starts over, shorter.
        last.startFrame = 0;
        last.length = length;
        return;
    }
    last.streamEnd = m_write;
    m_segments.push_back(Segment{m_write, 0, length, std::nullopt});
}

std::uint64_t SoundLoop::cut(std::uint64_t played, std::uint64_t limitFrames, std::uint64_t fadeFrames)
{
    if (m_cut)
        return 0;
    played = std::max(played, m_segments.front().streamStart);
    const Segment& underWay = segmentAt(played);
    const std::uint64_t passEnd = underWay.endAfter(played);
    // What the server already holds is heard as written, so a fade can start no earlier than
    // the write position.
    const std::uint64_t fadeCut = std::max(addSaturated(played, limitFrames), addSaturated(m_write, fadeFrames));
    // With `played` 1000, limit 500, write position 1200 and fade 400, `fadeCut` is max(1500,
    // 1600) = 1600. A play-through ending at 5000 is cut at 1600 and fades from 1200; one ending
    // at 1400 ends there whole, its fade start on the cut, which means no fade.
    const std::uint64_t cutAt = std::min(passEnd, fadeCut);
    m_fadeStart = passEnd <= fadeCut ? cutAt : cutAt - fadeFrames;
    m_cut = cutAt;
    // Play-throughs written beyond the cut are not heard.
    while (m_segments.size() > 1 && m_segments.back().streamStart >= cutAt)
        m_segments.pop_back();
    m_segments.back().streamEnd = cutAt;
    if (m_write <= cutAt)
        return 0;
    // The write position had passed the end: with the end at 1100 and 1200 written, writing goes
    // back to 1100 and 100 frames are to become silence.
    m_silenceUntil = m_write;
    m_write = cutAt;
    return m_silenceUntil - cutAt;
}

float SoundLoop::gainAt(std::uint64_t streamFrame) const
{
    if (!m_cut || streamFrame < m_fadeStart)
        return 1.0f;
    if (streamFrame >= *m_cut)
        return 0.0f;
    // The fade start lies below the cut here, so the divisor is not zero. In a fade from 1200 to
    // 1600, frame 1400 gets 200 / 400 = 0.5.
    return static_cast<float>(static_cast<double>(*m_cut - streamFrame) / static_cast<double>(*m_cut - m_fadeStart));
}

void SoundLoop::fade(float* samples, std::size_t frames, std::size_t channels, std::uint64_t from) const
{
    if (!m_cut || from + frames <= m_fadeStart)
        return;
    for (std::size_t i = 0; i < frames; ++i) {
        const float gain = gainAt(from + i);
        for (std::size_t c = 0; c < channels; ++c)
            samples[i * channels + c] *= gain;
    }
}

std::uint64_t SoundLoop::takeEndedPasses(std::uint64_t played)
{
    // Every segment but the newest has its `streamEnd` set. The ends of a dropped one move into
    // `m_droppedEnds`, so the total from endsBy stays the same.
    while (m_segments.size() > 1 && played >= *m_segments.front().streamEnd) {
        m_droppedEnds += m_segments.front().endsBy(played);
        m_segments.pop_front();
    }
    const std::uint64_t ended = endsBy(played);
    // A position told lower than before yields nothing and leaves the total taken as it was, so no
    // end is taken twice.
    if (ended <= m_takenEnds)
        return 0;
    return ended - std::exchange(m_takenEnds, ended);
}

std::optional<std::uint64_t> SoundLoop::nextEndAfter(std::uint64_t played) const
{
    if (isOver(played))
        return std::nullopt;
    return segmentAt(played).endAfter(played);
}

std::uint64_t SoundLoop::soundFrameAt(std::uint64_t streamFrame) const
{
    return segmentAt(streamFrame).soundFrameAt(streamFrame);
}

std::uint64_t SoundLoop::resumeFrame(std::uint64_t played, std::uint64_t playedSince) const
{
    return soundFrameAt(std::min(addSaturated(played, playedSince), m_write));
}

const SoundLoop::Segment& SoundLoop::segmentAt(std::uint64_t streamFrame) const
{
    // Segments lie in stream order, so the first match from the back is the one that covers the
    // frame.
    for (auto segment = m_segments.rbegin(); segment != m_segments.rend(); ++segment) {
        if (segment->streamStart <= streamFrame)
            return *segment;
    }
    return m_segments.front();
}

std::uint64_t SoundLoop::endsBy(std::uint64_t played) const
{
    std::uint64_t ended = m_droppedEnds;
    for (const Segment& segment : m_segments)
        ended += segment.endsBy(played);
    return ended;
}

} // namespace quelton
