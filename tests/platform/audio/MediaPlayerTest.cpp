// The media player over the fake output: opening closes first, playing returns to the start at the
// end, every ended request gets exactly one queued notice, closing is silent, the output is
// silenced when a notice asks for no more, and every failure names the file.
#include "platform/application/Application.h"
#include "platform/audio/MediaPlayer.h"
#include "platform/base/ErrorBoundary.h"
#include "support/FakeAudioOutput.h"
#include "support/RunUntil.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFiles.h"
#include "support/ToneWave.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <sndfile.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace quelton {
namespace {

using testing::FakeAudioOutput;
using testing::TemporaryFolder;
using testing::ToneWave;
using namespace std::string_literals;

// The fixture points a TMediaPlayer at a short tone on disk, while FakeAudioOutput takes the place
// of the sound device and lets a test finish, break off or fail a play by hand. Open and Play
// reach the fake, the test ends the play-through there, the player queues a notice, and
// deliverNotices() runs the event loop so that OnNotify is called. Counts are therefore meaningful
// only after a delivery. Tests of reported errors add a TApplication and ScriptedDialogs, script
// the answer before the message is due, and then read its text.
const ToneWave kTone{440.0, 250, 8000, 2, 0.5};

class MediaPlayerTest : public ::testing::Test {
protected:
    MediaPlayerTest()
    {
        wavePath = (folder.path() / "bell.wav").string();
        testing::writeToneWave(wavePath, kTone);
        player.SetFileName(wavePath);
        // This handler only counts and asks for nothing more; tests that need a loop or an error
        // put their own in its place.
        player.OnNotify = [this] { ++notices; };
    }

    // Delivers what the player has queued; every notice is posted before its call returns.
    void deliverNotices() { QCoreApplication::processEvents(); }

    // The order of these members matters: the output exists before the player is built, and the
    // player is destroyed before the output and the folder.
    TemporaryFolder folder;
    std::string wavePath;
    FakeAudioOutput output;
    TMediaPlayer player;
    int notices = 0;
};

TEST_F(MediaPlayerTest, OpensTheSoundAndPlaysItFromTheStartAsynchronously)
{
    player.Open();
    EXPECT_TRUE(player.IsOpen());
    EXPECT_EQ(output.OpenDevices(), 1);
    EXPECT_EQ(output.LastSoundFrames(), static_cast<std::size_t>(testing::toneFrames(kTone)));
    EXPECT_FALSE(output.IsPlaying()); // opening asks for nothing to be played

    player.Play();
    EXPECT_TRUE(output.IsPlaying());
    EXPECT_EQ(output.LastStartFrame(), 0u);
    // Starting a play must queue nothing, so this delivery finds no notice.
    deliverNotices();
    EXPECT_EQ(notices, 0);

    output.FinishPlayThrough();
    EXPECT_EQ(notices, 0) << "the notice must come through the event queue";
    deliverNotices();
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(player.IsOpen()) << "the device stays open after a play-through";
}

TEST_F(MediaPlayerTest, PlayAtTheEndStartsOverAndAfterABreakOffGoesOnWhereItStopped)
{
    player.Open();
    player.Play();
    output.FinishPlayThrough();
    player.Play();
    EXPECT_EQ(output.LastStartFrame(), 0u);

    // Frame 700 lies inside the tone: 250 ms at 8000 frames a second make 2000 frames. The next
    // Play must start there and not at 0, as it did after the full play-through.
    output.BreakOff(700);
    player.Play();
    EXPECT_EQ(output.LastStartFrame(), 700u);
    deliverNotices();
    EXPECT_EQ(notices, 2) << "a broken-off request ends with a notice too";
}

TEST_F(MediaPlayerTest, ReplacedRequestGetsItsNoticeWhileThePlayThroughGoesOn)
{
    player.Open();
    player.Play();
    // The second Play takes over the sound already running. The first request ends at once with
    // its own notice, and the second gets one when the play-through finishes, which makes two
    // notices for one start.
    player.Play();
    EXPECT_EQ(output.Plays(), 1) << "the sound is not restarted";
    EXPECT_TRUE(output.IsPlaying());
    deliverNotices();
    EXPECT_EQ(notices, 1);

    output.FinishPlayThrough();
    deliverNotices();
    EXPECT_EQ(notices, 2);
}

TEST_F(MediaPlayerTest, LoopsWhileTheNoticeHandlerPlaysAgain)
{
    // Notices 1 and 2 play again and notice 3 closes, so the player is also closed from inside its
    // own handler. With the Play before the loop that makes three plays.
    player.OnNotify = [this] {
        ++notices;
        if (notices < 3)
            player.Play();
        else
            player.Close();
    };
    player.Open();
    player.Play();
    for (int expected = 1; expected <= 3; ++expected) {
        output.FinishPlayThrough();
        deliverNotices();
        EXPECT_EQ(notices, expected);
    }
    EXPECT_EQ(output.Plays(), 3);
    EXPECT_FALSE(player.IsOpen());
    EXPECT_EQ(output.OpenDevices(), 0);
}

TEST_F(MediaPlayerTest, PlayWithoutAnOpenDeviceRaises)
{
    // A player that once had a device must raise the same error as one that never had any.
    for (const bool openedAndClosed : {false, true}) {
        SCOPED_TRACE(openedAndClosed ? "after Close" : "never opened");
        if (openedAndClosed) {
            player.Open();
            player.Close();
        }
        try {
            player.Play();
            ADD_FAILURE() << "Play raised nothing";
        } catch (const EMCIDeviceError& error) {
            // Both sides are C strings here, so their text is compared with STREQ; where the
            // expected text is a std::string, EXPECT_EQ compares the text as well.
            EXPECT_STREQ(error.what(), "No MCI device open");
        }
    }
    EXPECT_EQ(output.Plays(), 0);
}

TEST_F(MediaPlayerTest, CloseAndReopenEndThePlayingWithoutANotice)
{
    // The player is passed in because a lambda that captures `this` would not convert to a plain
    // function pointer.
    struct Case {
        const char* name;
        void (*end)(TMediaPlayer&);
        int devicesAfter;
    };
    // Close leaves no device. Open closes the playing one and opens another, so one remains, but
    // it is silent until the next Play.
    const Case cases[] = {
        {"Close", [](TMediaPlayer& p) { p.Close(); }, 0},
        {"Open", [](TMediaPlayer& p) { p.Open(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notices = 0;
        player.Open();
        player.Play();
        c.end(player);
        deliverNotices();
        EXPECT_EQ(notices, 0);
        EXPECT_FALSE(output.IsPlaying());
        EXPECT_EQ(output.OpenDevices(), c.devicesAfter);
        player.Close();
    }
    player.Close(); // nothing open: nothing happens
    EXPECT_EQ(output.OpenDevices(), 0);
}

TEST_F(MediaPlayerTest, NoticeQueuedWhenTheDeviceClosesIsDropped)
{
    // The end of a play-through and a second ringing's Open+Play can fall in one pass of the
    // event loop; the old notice must not reach the new request.
    player.Open();
    player.Play();
    output.FinishPlayThrough();
    // This Open closes the first device while its notice is still in the queue. A count of 1 below
    // would mean that the old notice had outlived its device.
    player.Open();
    player.Play();
    deliverNotices();
    EXPECT_EQ(notices, 0);
    EXPECT_TRUE(output.IsPlaying());
}

TEST_F(MediaPlayerTest, AStartThatFailsRaisesNothingAndSendsNoNotice)
{
    struct Case {
        const char* name;
        void (*fail)(FakeAudioOutput&, TMediaPlayer&);
    };
    // The two cases differ in when the failure comes: the first is armed beforehand and strikes
    // inside Play, the second arrives after Play has returned.
    const Case cases[] = {
        {"refused at once", [](FakeAudioOutput& o, TMediaPlayer& p) { o.FailNextStart(); p.Play(); }},
        {"failed before playing", [](FakeAudioOutput& o, TMediaPlayer& p) { p.Play(); o.NeverStarted(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notices = 0;
        player.Open();
        EXPECT_NO_THROW(c.fail(output, player));
        EXPECT_FALSE(output.IsPlaying());
        deliverNotices();
        EXPECT_EQ(notices, 0);

        player.Play(); // the device is still open and can try again
        EXPECT_TRUE(output.IsPlaying());
        output.FinishPlayThrough();
        deliverNotices();
        EXPECT_EQ(notices, 1) << "the retry is a request of its own";
    }
}

TEST_F(MediaPlayerTest, ASoundWithoutSamplesIsRefusedByOpenNamingTheFile)
{
    // A wave file with a header and no samples would ring with no sound and no word; a loop
    // over it would end as soon as it starts.
    const std::string empty = (folder.path() / "empty.wav").string();
    // A length of 0 ms gives a valid header with no frames after it.
    testing::writeToneWave(empty, ToneWave{440.0, 0, 8000, 1, 0.5});
    player.SetFileName(empty);
    try {
        player.Open();
        ADD_FAILURE() << "Open raised nothing";
    } catch (const EMCIDeviceError& error) {
        EXPECT_EQ(error.what(), "Cannot play the sound file " + empty + ": it holds no samples");
    }
    EXPECT_FALSE(player.IsOpen());
    // The player turns the file down before it asks the output for a device, so there is nothing
    // to close again.
    EXPECT_EQ(output.Opens(), 0);
}

TEST_F(MediaPlayerTest, ANoticeThatAsksForNoMoreSilencesTheOutput)
{
    // The output goes on into the next play-through so that a loop has no gap; a handler that
    // neither plays again nor closes must not leave that next play-through sounding.
    player.Open();
    player.Play();
    output.FinishPlayThrough();
    deliverNotices();
    EXPECT_EQ(notices, 1);
    // The fixture's handler has only counted, so the player itself stops the output once the
    // notice has been delivered.
    EXPECT_EQ(output.Stops(), 1);

    player.OnNotify = [this] {
        ++notices;
        player.Play();
    };
    player.Play();
    output.FinishPlayThrough();
    deliverNotices();
    EXPECT_EQ(notices, 2);
    // The count still stands at 1 from the first delivery; a second stop here would cut a loop
    // between two rounds.
    EXPECT_EQ(output.Stops(), 1) << "a handler that plays again keeps the sound going";
    EXPECT_TRUE(output.IsPlaying());
}

TEST_F(MediaPlayerTest, EndPlayThroughWithinHandsTheLimitToTheOutput)
{
    player.EndPlayThroughWithin(std::chrono::milliseconds(3000)); // nothing open: nothing happens
    // No limit may reach the output while no device is open, nor be kept for the next Open.
    EXPECT_FALSE(output.LastFinishLimit());
    player.Open();
    player.Play();
    player.EndPlayThroughWithin(std::chrono::milliseconds(3000));
    EXPECT_EQ(output.LastFinishLimit(), std::chrono::milliseconds(3000));
    output.FinishPlayThrough();
    deliverNotices();
    EXPECT_EQ(notices, 1) << "the last play-through ends with its notice";
}

TEST_F(MediaPlayerTest, ADeviceThatFailsAfterOpenIsReportedOnceNamingTheFileAndCloses)
{
    testing::ScriptedDialogs dialogs;
    TApplication app;
    dialogs.answerMessage(MessageButton::OK);
    player.Open();
    player.Play();
    output.FailOpenDevice("No audio output is available (the sound server does not answer)");
    EXPECT_TRUE(dialogs.messages().empty()) << "reported from the event queue, not within the output";
    // One pass of the event loop both shows the message and closes the device. The request that
    // was playing gets no notice, since the report takes its place.
    deliverNotices();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text, "Cannot play the sound file " + wavePath
                                              + ": No audio output is available (the sound server does not answer).");
    EXPECT_FALSE(player.IsOpen());
    EXPECT_EQ(output.OpenDevices(), 0);
    EXPECT_EQ(notices, 0);
}

TEST_F(MediaPlayerTest, ADeviceWaitingForItsServerIsReportedNamingTheFileAndStaysOpenToPlay)
{
    testing::ScriptedDialogs dialogs;
    TApplication app;
    dialogs.answerMessage(MessageButton::OK);
    player.Open();
    player.Play();
    output.FailOpenDevice("No audio output is available (Connection refused)", true);
    deliverNotices();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text,
              "Cannot play the sound file " + wavePath + ": No audio output is available (Connection refused).");
    ASSERT_TRUE(player.IsOpen()) << "the device waits for its server";
    EXPECT_EQ(output.OpenDevices(), 1);
    // Once the server is there, the play-through is heard and ends as usual.
    output.FinishPlayThrough();
    deliverNotices();
    EXPECT_EQ(notices, 1);
}

TEST_F(MediaPlayerTest, FreeingThePlayerClosesItsDeviceAndDropsItsNotices)
{
    // A player of its own on the heap lets the test end its life while a notice is queued; the
    // fixture's player stays closed throughout.
    auto owned = std::make_unique<TMediaPlayer>();
    owned->SetFileName(wavePath);
    owned->OnNotify = [this] { ++notices; };
    owned->Open();
    owned->Play();
    output.FinishPlayThrough(); // a notice is now queued for a player about to go
    owned.reset();
    EXPECT_EQ(output.OpenDevices(), 0);
    // The queued notice must not call into the destroyed player or its handler.
    deliverNotices();
    EXPECT_EQ(notices, 0);
}

TEST_F(MediaPlayerTest, AnErrorInTheNoticeHandlerGoesToTheDefaultReport)
{
    testing::ScriptedDialogs dialogs;
    TApplication app;
    dialogs.answerMessage(MessageButton::OK);
    // The handler runs from the event loop, where no caller of Play could catch this. The error
    // has to end in a message, to which the report adds the full stop.
    player.OnNotify = [] { throw EMCIDeviceError("No MCI device open"); };
    player.Open();
    player.Play();
    output.FinishPlayThrough();
    deliverNotices();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text, "No MCI device open.");
}

TEST_F(MediaPlayerTest, AnOutputThatCannotOpenRaisesItsTextAndLeavesNothingOpen)
{
    // The first Open succeeds so that the failing one has a device to close; neither the old nor a
    // half-opened one may remain.
    player.Open();
    output.FailNextOpen("No audio output device is available");
    try {
        player.Open();
        ADD_FAILURE() << "Open raised nothing";
    } catch (const EMCIDeviceError& error) {
        EXPECT_EQ(error.what(), "Cannot play the sound file " + wavePath + ": No audio output device is available");
    }
    EXPECT_FALSE(player.IsOpen());
    EXPECT_EQ(output.OpenDevices(), 0);
    EXPECT_THROW(player.Play(), EMCIDeviceError);
}

// libsndfile's own text for a file it cannot open, as the user will read it.
std::string sndfileOpenError(const std::string& path)
{
    // The zeroed structure is needed: libsndfile expects the format field to be 0 when it opens a
    // file for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file != nullptr) {
        sf_close(file);
        throw std::logic_error(path + " opens");
    }
    // There is no handle after a failed open, so a null one asks for the error that the last
    // sf_open left behind.
    return sf_strerror(nullptr);
}

// A sound that libsndfile would play, in Sun's AU container: a header, then 16-bit samples.
std::string auSound()
{
    std::string bytes = ".snd"s + "\x00\x00\x00\x18"s + "\x00\x00\x00\x40"s + "\x00\x00\x00\x03"s
                        + "\x00\x00\x1f\x40"s + "\x00\x00\x00\x01"s;
    for (int i = 0; i < 32; ++i)
        bytes += i % 2 == 0 ? "\x20\x00"s : "\xe0\x00"s;
    return bytes;
}

TEST_F(MediaPlayerTest, AFileThatCannotBeReadRaisesItsReasonNamingTheFileWithOneFullStop)
{
    const std::string notWave = "it is not a wave file";
    struct Case {
        const char* name;
        std::optional<std::string> content; // none: no file at all
        std::optional<std::string> reason;  // none: libsndfile's own
    };
    const Case cases[] = {
        {"missing file", std::nullopt, "No such file or directory"s},
        {"empty file", ""s, notWave},
        {"text, not a wave", "This is not a sound.\n"s, notWave},
        // Other containers never reach libsndfile's parsers, even where it would play them.
        {"an AU sound named .wav", auSound(), notWave},
        {"Ogg named .wav", "OggS\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00"s, notWave},
        {"FLAC named .wav", "fLaC\x00\x00\x00\x22\x10\x00\x10\x00"s, notWave},
        {"a RIFF that holds no wave", "RIFF\x24\x00\x00\x00AVI LIST"s, notWave},
        // Chunk lists that do not hold together never reach libsndfile.
        {"damaged wave header", "RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00"s,
         "its chunk \"fmt \" runs past the end of the file"s},
        {"a LIST past the end", "RIFF\x24\x00\x00\x00WAVELIST\xf0\xff\xff\x7fINFO"s,
         "its chunk \"LIST\" runs past the end of the file"s},
        {"no sound data", "RIFF\x1c\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00"
                          "\x80\x3e\x00\x00\x02\x00\x10\x00"s,
         "it has no sound data"s},
        // One that holds together in a format libsndfile does not know gets libsndfile's word.
        {"an unknown codec", "RIFF\x2a\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x34\x12\x01\x00\x40\x1f\x00\x00"
                             "\x80\x3e\x00\x00\x02\x00\x10\x00"
                             "data\x06\x00\x00\x00\x01\x02\x03\x04\x05\x06"s,
         std::nullopt},
    };
    testing::ScriptedDialogs dialogs;
    TApplication app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder.path() / "broken.wav").string();
        std::filesystem::remove(path);
        if (c.content)
            testing::writeBytes(path, *c.content);
        std::string reason;
        if (c.reason) {
            reason = *c.reason;
        } else {
            reason = sndfileOpenError(path);
            ASSERT_EQ(reason.back(), '.') << "libsndfile ends its texts in a full stop";
            reason.pop_back();
        }
        player.Open(); // a device open before the failing Open is closed by it
        player.SetFileName(path);
        dialogs.answerMessage(MessageButton::OK);
        runGuarded([this] { player.Open(); });
        ASSERT_FALSE(dialogs.messages().empty());
        EXPECT_EQ(dialogs.messages().back().text, "Cannot play the sound file " + path + ": " + reason + ".");
        EXPECT_FALSE(player.IsOpen());
        EXPECT_EQ(output.OpenDevices(), 0);
        player.SetFileName(wavePath);
    }
}

// The threads the process runs now.
std::size_t runningThreads()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// Each of these once held libsndfile's header parser in a loop for ever, in a LIST-like chunk:
// now a chunk list that does not hold together is refused, and one that does plays with its
// damaged LIST stepped over. Either comes within a second, and nothing runs on once it is closed.
TEST_F(MediaPlayerTest, AWaveThatOnceHungTheDecoderIsToldOrPlaysAtOnceAndLeavesNoThreadRunning)
{
    struct Case {
        const char* input; // in the fuzzer's corpus of inputs that hung
        std::optional<std::string> reason; // none: it plays
    };
    const Case cases[] = {
        {"list-subchunk-5a905080", "its chunk \"\\x00\\x00\\x00\\x00\" runs past the end of the file"s},
        {"list-subchunk-85ef1d79", "its chunk \"bext\" runs past the end of the file"s},
        {"list-subchunk-b23a9686", "its chunk \"\\x00\\x01\\x00\\x01\" runs past the end of the file"s},
        {"list-subchunk-ca91e3b8", "it holds no samples"s},
        {"rf64-list-subchunk-8ba574e9", std::nullopt},
    };
    testing::ScriptedDialogs dialogs;
    TApplication app;
    const std::string path = (folder.path() / "hung.wav").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::filesystem::copy_file(std::filesystem::path(QUELTON_FUZZ_CORPUS) / "hangs" / c.input, path,
                                   std::filesystem::copy_options::overwrite_existing);
        player.SetFileName(path);
        const std::size_t threadsBefore = runningThreads();
        const std::size_t messagesBefore = dialogs.messages().size();
        if (c.reason)
            dialogs.answerMessage(MessageButton::OK);

        const auto rang = std::chrono::steady_clock::now();
        runGuarded([this] {
            player.Open();
            player.Play();
        });
        const auto told = [&] { return dialogs.messages().size() > messagesBefore; };
        ASSERT_TRUE(testing::runUntil([&] { return told() || output.IsPlaying(); }, 1000))
            << "neither told nor playing within a second";
        EXPECT_LT(std::chrono::steady_clock::now() - rang, std::chrono::seconds(1));
        if (c.reason) {
            ASSERT_TRUE(told());
            EXPECT_EQ(dialogs.messages().back().text, "Cannot play the sound file " + path + ": " + *c.reason + ".");
        } else {
            EXPECT_TRUE(output.IsPlaying());
        }
        player.Close();
        EXPECT_TRUE(testing::runUntil([&] { return runningThreads() <= threadsBefore; }, 1000))
            << "a thread is left running";
        player.SetFileName(wavePath);
    }
}

TEST_F(MediaPlayerTest, OnlyARegularFileIsOpenedAndAFifoDoesNotHoldOpenUp)
{
    // Opening a FIFO for reading would wait for a writer for ever.
    const std::string fifo = (folder.path() / "pipe.wav").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string directory = (folder.path() / "folder.wav").string();
    std::filesystem::create_directory(directory);
    // A pipe, a directory and a device that never runs out of bytes: each exists under its name,
    // so a check for existence alone would let all three through.
    for (const std::string& path : {fifo, directory, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        player.SetFileName(path);
        try {
            player.Open();
            ADD_FAILURE() << "Open raised nothing";
        } catch (const EMCIDeviceError& error) {
            EXPECT_EQ(error.what(), "Cannot play the sound file " + path + ": it is not a regular file");
        }
        EXPECT_FALSE(player.IsOpen());
    }
    // None of the three got as far as the output, so the kind of file is settled before a device
    // is opened.
    EXPECT_EQ(output.Opens(), 0);
}

} // namespace
} // namespace quelton
