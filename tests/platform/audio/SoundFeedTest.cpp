// The sound feed over real files, with no sound server: every frame of every play-through in
// order for lengths around its block and past its head, a place asked for far from the one read
// next, a file cut short while it plays, a header that claims more than the file holds, and a
// file that fails to open once nobody waits for it.
#include "core/SoundLoop.h"
#include "platform/audio/MCIDeviceError.h"
#include "platform/audio/SoundFeed.h"
#include "support/IndexedWave.h"
#include "support/TestFiles.h"
#include "support/ToneWave.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace quelton {
namespace {

using namespace std::chrono_literals;
using testing::indexedSample;
using Status = SoundFeed::Fetched::Status;

// Mono 16-bit frames the feed keeps in memory from the start: a sound longer than this is read
// from the disk again at each play-through.
constexpr std::uint64_t kHeadFrames = 1024 * 1024 / sizeof(float);

struct Problem {
    bool opening;
    std::string reason;
};

// A feed with its wake-ups and problems recorded, and fetches that wait for the wake-up.
class FeedDriver {
public:
    explicit FeedDriver(const std::string& path)
        : feed(path, [this](bool opening, const std::string& reason) {
              std::lock_guard lock(m_mutex);
              m_problems.push_back(Problem{opening, reason});
              m_changed.notify_all();
          })
    {
        feed.setWakeup([this] {
            std::lock_guard lock(m_mutex);
            ++m_wakeups;
            m_changed.notify_all();
        });
    }

    // Fetches at the frame, waiting for the feed to wake its consumer while it has nothing yet.
    SoundFeed::Fetched fetch(std::uint64_t frame, float* out, std::size_t frames)
    {
        for (;;) {
            const int seen = wakeups();
            const SoundFeed::Fetched fetched = feed.fetch(frame, out, frames);
            if (fetched.status != Status::Waiting)
                return fetched;
            std::unique_lock lock(m_mutex);
            if (!m_changed.wait_for(lock, 10s, [&] { return m_wakeups != seen; })) {
                ADD_FAILURE() << "no wake-up for frame " << frame;
                return fetched;
            }
        }
    }

    // Plays `frames` frames of the loop through the feed, as an output would, checking each.
    void play(SoundLoop& loop, std::uint64_t frames)
    {
        std::vector<float> block(4096);
        const std::uint64_t until = loop.writeFrame() + frames;
        while (loop.writeFrame() < until) {
            const SoundLoop::Span span = loop.next(std::min<std::uint64_t>(4096, until - loop.writeFrame()));
            ASSERT_EQ(span.kind, SoundLoop::Span::Kind::Sound);
            const SoundFeed::Fetched fetched = fetch(span.soundFrame, block.data(), static_cast<std::size_t>(span.frames));
            if (fetched.status == Status::Ended) {
                loop.soundEndsHere(fetched.lengthFrames);
                continue;
            }
            ASSERT_EQ(fetched.status, Status::Frames);
            for (std::size_t i = 0; i < fetched.frames; ++i)
                ASSERT_EQ(block[i], indexedSample(span.soundFrame + i)) << "sound frame " << span.soundFrame + i;
            loop.advance(fetched.frames);
        }
    }

    int wakeups()
    {
        std::lock_guard lock(m_mutex);
        return m_wakeups;
    }

    std::vector<Problem> problems()
    {
        std::lock_guard lock(m_mutex);
        return m_problems;
    }

    bool waitForProblem()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [this] { return !m_problems.empty(); });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_wakeups = 0;
    std::vector<Problem> m_problems;

public:
    // Last, so that it goes first: no handler runs once it is gone.
    SoundFeed feed;
};

class SoundFeedTest : public ::testing::Test {
protected:
    std::string path() const { return (folder.path() / "bell.wav").string(); }
    testing::TemporaryFolder folder;
};

TEST_F(SoundFeedTest, HandsOutEveryFrameOfEveryPlayThroughInOrder)
{
    for (const std::uint64_t length : {std::uint64_t{1}, std::uint64_t{2000}, std::uint64_t{4095}, std::uint64_t{4096},
                                       std::uint64_t{4097}, kHeadFrames + 40000}) {
        SCOPED_TRACE("length " + std::to_string(length));
        testing::writeIndexedWave(path(), length);
        FeedDriver driver(path());
        const auto format = driver.feed.waitUntilOpen(10s);
        ASSERT_TRUE(format);
        EXPECT_EQ(format->lengthFrames, length);
        EXPECT_EQ(format->channels, 1);
        EXPECT_EQ(format->sampleRate, 8000);
        SoundLoop loop(length, 0);
        driver.play(loop, std::max<std::uint64_t>(3, length * 5 / 2));
        EXPECT_EQ(loop.lengthFrames(), length);
        EXPECT_TRUE(driver.problems().empty());
    }
}

TEST_F(SoundFeedTest, GoesWhereItIsAskedForFarFromWhereItReadsNext)
{
    const std::uint64_t length = kHeadFrames + 60000;
    testing::writeIndexedWave(path(), length);
    FeedDriver driver(path());
    ASSERT_TRUE(driver.feed.waitUntilOpen(10s));
    std::vector<float> block(100);
    // Past the head, ahead of what it reads; in the head; behind what it read.
    for (const std::uint64_t frame : {length - 500, std::uint64_t{100}, kHeadFrames + 10, length - 50}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const SoundFeed::Fetched fetched = driver.fetch(frame, block.data(), 50);
        ASSERT_EQ(fetched.status, Status::Frames);
        ASSERT_GT(fetched.frames, 0u);
        for (std::size_t i = 0; i < fetched.frames; ++i)
            EXPECT_EQ(block[i], indexedSample(frame + i));
    }
}

TEST_F(SoundFeedTest, AFileCutShortWhileItPlaysIsToldOnceAndWhatMemoryHoldsLoops)
{
    const std::uint64_t length = kHeadFrames + 40000;
    testing::writeIndexedWave(path(), length);
    FeedDriver driver(path());
    ASSERT_TRUE(driver.feed.waitUntilOpen(10s));
    SoundLoop loop(length, 0);
    driver.play(loop, length);
    std::filesystem::resize_file(path(), 0);

    driver.play(loop, 4 * length);
    const std::vector<Problem> problems = driver.problems();
    ASSERT_EQ(problems.size(), 1u) << "told once";
    EXPECT_FALSE(problems.front().opening);
    EXPECT_EQ(problems.front().reason, "the file was cut short");
    EXPECT_EQ(loop.lengthFrames(), kHeadFrames) << "the frames held in memory loop on";
}

TEST_F(SoundFeedTest, AHeaderThatClaimsMoreThanTheFileHoldsLoopsWhatItHolds)
{
    testing::writeIndexedWave(path(), 5000);
    testing::claimSampleBytes(path(), 0x7FFF0000u);
    FeedDriver driver(path());
    ASSERT_TRUE(driver.feed.waitUntilOpen(10s));
    SoundLoop loop(0x7FFF0000u / 2, 0);
    driver.play(loop, 12000);
    EXPECT_EQ(loop.lengthFrames(), 5000u);
    EXPECT_EQ(loop.takeEndedPasses(12000), 2u);
    EXPECT_TRUE(driver.problems().empty()) << "a file as it always was is no failure";
}

TEST_F(SoundFeedTest, AFailureToOpenIsToldOnceToTheWaiterOrLaterThroughTheHandler)
{
    testing::writeBytes(path(), "This is not a sound.\n");
    FeedDriver driver(path());
    bool thrown = false;
    try {
        // Gives up at once, most likely before the reader has decided.
        driver.feed.waitUntilOpen(0ms);
    } catch (const EMCIDeviceError& error) {
        thrown = true;
        EXPECT_STREQ(error.what(), "it is not a wave file");
    }
    if (!thrown) {
        ASSERT_TRUE(driver.waitForProblem());
        EXPECT_TRUE(driver.problems().front().opening);
        EXPECT_EQ(driver.problems().front().reason, "it is not a wave file");
    }
    EXPECT_EQ(driver.problems().size() + (thrown ? 1 : 0), 1u);
    EXPECT_EQ(driver.feed.waitUntilOpen(0ms), std::nullopt) << "told once only";
}

} // namespace
} // namespace quelton
