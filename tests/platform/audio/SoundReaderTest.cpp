// The sound reader over files of every length that matters to its blocks, read to the end and
// then again from the start through its one position; every wave variant it is to play, read as
// libsndfile reads the file itself; the containers it refuses before libsndfile parses them; and
// the reads of the file it costs.
#include "platform/audio/MCIDeviceError.h"
#include "platform/audio/SoundReader.h"
#include "support/IndexedWave.h"
#include "support/ReadShaping.h"
#include "support/TestFiles.h"
#include "support/ToneWave.h"
#include "support/WaveTags.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace quelton {
namespace {

using testing::indexedSample;

constexpr std::uint64_t kThreeHours = 3ull * 3600 * 8000;

// Reads `frames` frames in blocks of 4096 and checks each against the indexed sample it must be;
// returns the frames read.
// Every sample of the file as libsndfile reads the file itself.
std::vector<float> readBySndfile(const std::string& path)
{
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_READ, &info), sf_close);
    if (!file)
        return {};
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    samples.resize(static_cast<std::size_t>(sf_readf_float(file.get(), samples.data(), info.frames) * info.channels));
    return samples;
}

std::uint64_t readChecked(SoundReader& reader, std::uint64_t frames, std::uint64_t from, std::uint64_t written)
{
    std::vector<float> block(4096);
    std::uint64_t read = 0;
    while (read < frames) {
        const std::size_t got = reader.read(block.data(), static_cast<std::size_t>(std::min<std::uint64_t>(4096, frames - read)));
        if (got == 0)
            break;
        for (std::size_t i = 0; i < got; ++i) {
            const std::uint64_t frame = from + read + i;
            const float expected = frame < written ? indexedSample(frame) : 0.0f;
            if (block[i] != expected) {
                ADD_FAILURE() << "frame " << frame << " reads " << block[i] << ", not " << expected;
                return read;
            }
        }
        read += got;
    }
    return read;
}

TEST(SoundReader, ReadsToTheEndAndThenTheSameFramesAgainFromTheStart)
{
    testing::TemporaryFolder folder;
    for (const std::uint64_t length : {std::uint64_t{1}, std::uint64_t{2000}, std::uint64_t{4095}, std::uint64_t{4096},
                                       std::uint64_t{4097}, kThreeHours}) {
        SCOPED_TRACE("length " + std::to_string(length));
        const std::string path = (folder.path() / "sound.wav").string();
        std::uint64_t written = length;
        if (length == kThreeHours) {
            // Three hours held sparsely: a second of indexed frames, then silence.
            written = 8000;
            testing::writeIndexedWave(path, written);
            const auto header = std::filesystem::file_size(path) - written * 2;
            testing::claimSampleBytes(path, static_cast<std::uint32_t>(length * 2));
            std::filesystem::resize_file(path, header + length * 2);
        } else {
            testing::writeIndexedWave(path, length);
        }
        const std::unique_ptr<SoundReader> reader = SoundReader::open(path);
        EXPECT_EQ(reader->claimedFrames(), length);
        EXPECT_EQ(reader->position(), 0u);
        // An hours-long file is read from close to its end rather than whole.
        const std::uint64_t from = length > 100000 ? length - 10000 : 0;
        if (from > 0) {
            ASSERT_TRUE(reader->seek(from));
        }
        EXPECT_EQ(readChecked(*reader, length, from, written), length - from);
        EXPECT_EQ(reader->position(), length);
        std::vector<float> block(16);
        EXPECT_EQ(reader->read(block.data(), 16), 0u) << "nothing past the end";
        EXPECT_EQ(reader->failure(), "") << "the end is no failure";

        ASSERT_TRUE(reader->seek(0));
        EXPECT_EQ(reader->position(), 0u);
        const std::uint64_t again = std::min<std::uint64_t>(length, 9000);
        EXPECT_EQ(readChecked(*reader, again, 0, written), again) << "the same frames from the start";
        EXPECT_EQ(reader->position(), again);
    }
}

TEST(SoundReader, OpensEveryWaveVariantAndRefusesOtherContainers)
{
    struct Case {
        const char* name;
        int format;
        int channels;
        int rate;
        bool plays;
        bool tagged = false; // with a title (LIST), broadcast info, cue points and a loop
        // libsndfile cannot open it itself: it writes the cue and smpl chunks of a RIFX
        // little-endian and then misreads them, so it played nothing before our own walk.
        bool unreadByLibsndfile = false;
    };
    const Case cases[] = {
        {"8-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000, true},
        {"16-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, true},
        {"24-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, true},
        {"float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, true},
        {"u-law", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 8000, true},
        {"IMA ADPCM", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 22050, true},
        {"MS ADPCM", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 2, 22050, true},
        {"8 channels", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8, 48000, true},
        {"192 kHz", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 192000, true},
        {"WAVEX", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 4, 44100, true},
        {"RF64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, 44100, true},
        {"32-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1, 96000, true},
        {"A-law", SF_FORMAT_WAV | SF_FORMAT_ALAW, 1, 8000, true},
        {"GSM 6.10", SF_FORMAT_WAV | SF_FORMAT_GSM610, 1, 8000, true},
        {"RIFX", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 2, 44100, true},
        {"WAVEX float", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 2, 48000, true},
        {"RF64 float", SF_FORMAT_RF64 | SF_FORMAT_FLOAT, 1, 44100, true},
        {"16-bit, tagged", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, true, true},
        {"MS ADPCM, tagged", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 1, 22050, true, true},
        {"RIFX, tagged", SF_FORMAT_WAV | SF_FORMAT_PCM_24 | SF_ENDIAN_BIG, 1, 8000, true, true, true},
        {"WAVEX, tagged", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 44100, true, true},
        {"RF64, tagged", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 2, 48000, true, true},
        {"AU", SF_FORMAT_AU | SF_FORMAT_PCM_16, 1, 8000, false},
        {"AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 8000, false},
        {"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 8000, false},
        {"Ogg Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 8000, false},
        {"Wave64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 1, 8000, false},
    };
    testing::TemporaryFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder.path() / "sound.wav").string();
        SF_INFO info{};
        info.samplerate = c.rate;
        info.channels = c.channels;
        info.format = c.format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        if (c.tagged)
            testing::addWaveTags(file);
        std::vector<short> samples(4000 * static_cast<std::size_t>(c.channels), 1000);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<short>(static_cast<int>(i * 997 % 20000) - 10000);
        ASSERT_EQ(sf_writef_short(file, samples.data(), 4000), 4000);
        sf_close(file);

        if (!c.plays) {
            try {
                SoundReader::open(path);
                ADD_FAILURE() << "opened";
            } catch (const EMCIDeviceError& error) {
                EXPECT_STREQ(error.what(), "it is not a wave file");
            }
            continue;
        }
        const std::unique_ptr<SoundReader> reader = SoundReader::open(path);
        EXPECT_EQ(reader->channels(), c.channels);
        EXPECT_EQ(reader->sampleRate(), c.rate);
        std::vector<float> block(4096 * static_cast<std::size_t>(c.channels));
        std::vector<float> heard;
        std::uint64_t frames = 0;
        while (const std::size_t got = reader->read(block.data(), 4096)) {
            frames += got;
            heard.insert(heard.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got) * c.channels);
        }
        EXPECT_GE(frames, 4000u) << "every frame written is read";
        EXPECT_EQ(frames, reader->claimedFrames());
        // The frames written sound as libsndfile itself reads them; past them, the codec's last
        // block is decoded from whatever follows the data in the file, which differs.
        std::vector<float> expected = readBySndfile(path);
        if (c.unreadByLibsndfile) {
            ASSERT_TRUE(expected.empty()) << "libsndfile reads it now";
            for (const short sample : samples)
                expected.push_back(static_cast<float>(sample) / 32768.0f);
        }
        const std::size_t written = samples.size();
        ASSERT_GE(heard.size(), written);
        ASSERT_GE(expected.size(), written);
        EXPECT_TRUE(std::equal(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(written), expected.begin()))
            << "the samples differ from libsndfile's own reading of the file";
    }
}

// Recorders that write to a pipe write the header before the sound and never come back to it:
// the container's size stays 0, or covers the header alone. libsndfile plays such a file whole,
// and so must the walk in front of it.
TEST(SoundReader, PlaysAWholeFileWhoseContainerSizeWasNeverFilledIn)
{
    const std::uint32_t sizes[] = {0, 36};
    testing::TemporaryFolder folder;
    for (const std::uint32_t size : sizes) {
        SCOPED_TRACE("RIFF size " + std::to_string(size));
        const std::string path = (folder.path() / "piped.wav").string();
        testing::ToneWave tone;
        tone.milliseconds = 500;
        testing::writeToneWave(path, tone);
        {
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            const char little[4] = {static_cast<char>(size & 0xff), static_cast<char>((size >> 8) & 0xff), 0, 0};
            file.seekp(4);
            file.write(little, 4);
            ASSERT_TRUE(file.good());
        }
        const std::vector<float> expected = readBySndfile(path);
        ASSERT_FALSE(expected.empty()) << "libsndfile plays it itself";

        const std::unique_ptr<SoundReader> reader = SoundReader::open(path);
        std::vector<float> block(4096 * static_cast<std::size_t>(reader->channels()));
        std::vector<float> heard;
        while (const std::size_t got = reader->read(block.data(), 4096))
            heard.insert(heard.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got) * reader->channels());
        EXPECT_EQ(heard, expected);
    }
}

TEST(SoundReader, OpensAndGivesTheFirstSoundInOneReadOfTheFileAndTheRestInLargeReads)
{
    testing::TemporaryFolder folder;
    const std::string path = (folder.path() / "counted.wav").string();
    // Ten minutes: far more than the first block holds.
    constexpr std::uint64_t kFrames = 10 * 60 * 8000;
    testing::writeIndexedWave(path, kFrames);
    const auto fileSize = std::filesystem::file_size(path);

    const testing::ReadShaping counted("counted.wav", std::chrono::milliseconds(0));
    const std::unique_ptr<SoundReader> reader = SoundReader::open(path);
    std::vector<float> block(4096);
    ASSERT_EQ(reader->read(block.data(), 4096), 4096u);
    EXPECT_EQ(testing::ReadShaping::reads(), 1) << "reads before the first sound";

    EXPECT_EQ(readChecked(*reader, kFrames - 4096, 4096, kFrames), kFrames - 4096);
    // The first block, then the rest in reads of 256 KiB, and the one that finds the end.
    const long largeReads = static_cast<long>((fileSize - 64 * 1024 + 256 * 1024 - 1) / (256 * 1024));
    EXPECT_LE(testing::ReadShaping::reads(), 1 + largeReads + 1) << "a file of " << fileSize << " bytes";
}

TEST(SoundReader, AReadOfTheFileThatFailsIsToldAndNotTakenForTheEnd)
{
    testing::TemporaryFolder folder;
    const std::string path = (folder.path() / "failing.wav").string();
    testing::writeIndexedWave(path, 200000);
    // The first read, of the first block, succeeds; every later one fails.
    const testing::ReadShaping failing("failing.wav", std::chrono::milliseconds(0), 1);
    const std::unique_ptr<SoundReader> reader = SoundReader::open(path);
    std::vector<float> block(4096);
    std::uint64_t frames = 0;
    while (const std::size_t got = reader->read(block.data(), 4096))
        frames += got;
    EXPECT_LT(frames, 200000u);
    EXPECT_GT(frames, 0u) << "what the first block held is played";
    EXPECT_EQ(reader->failure(), "Input/output error");
}

} // namespace
} // namespace quelton
