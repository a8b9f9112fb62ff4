// The sound libraries are loaded at the first Open and not before: a process that has opened no
// sound maps neither libsndfile nor libpulse, and a library that cannot be loaded, or lacks a
// function, makes the Open fail with a message that names it instead of crashing. This suite
// links neither library itself, so what it finds mapped is what the player loaded.
#include "platform/audio/AudioOutput.h"
#include "platform/audio/MCIDeviceError.h"
#include "platform/audio/MediaPlayer.h"
#include "platform/audio/PulseAudioOutput.h"
#include "platform/audio/SoundReader.h"
#include "platform/audio/detail/PulseFunctions.h"
#include "platform/audio/detail/SndfileFunctions.h"
#include "support/TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quelton {
namespace {

using ::testing::HasSubstr;

// Whether a file whose name starts with the soname is mapped into this process.
bool isMapped(const std::string& soname)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.rfind('/');
        if (slash != std::string::npos && line.compare(slash + 1, soname.size(), soname) == 0)
            return true;
    }
    return false;
}

void appendLittleEndian(std::string& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A short mono 16-bit PCM wave file, written byte by byte so that no sound library is needed.
std::string squareWave(int frames)
{
    constexpr std::uint32_t kRate = 8000;
    const auto dataBytes = static_cast<std::uint32_t>(frames) * 2;
    std::string bytes = "RIFF";
    appendLittleEndian(bytes, 36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    appendLittleEndian(bytes, 16, 4);
    appendLittleEndian(bytes, 1, 2); // PCM
    appendLittleEndian(bytes, 1, 2); // channels
    appendLittleEndian(bytes, kRate, 4);
    appendLittleEndian(bytes, kRate * 2, 4);
    appendLittleEndian(bytes, 2, 2);
    appendLittleEndian(bytes, 16, 2);
    bytes += "data";
    appendLittleEndian(bytes, dataBytes, 4);
    for (int i = 0; i < frames; ++i)
        appendLittleEndian(bytes, (i / 10) % 2 == 0 ? 0x2000 : 0xE000, 2);
    return bytes;
}

TEST(SoundLibraries, AreLoadedByTheFirstReadAndTheFirstOutputOpenAndNotBefore)
{
    ASSERT_FALSE(isMapped("libsndfile.so.1")) << "mapped before any sound was read";
    ASSERT_FALSE(isMapped("libpulse.so.0")) << "mapped before any sound device was opened";

    testing::TemporaryFolder folder;
    const std::string wave = (folder.path() / "bell.wav").string();
    testing::writeBytes(wave, squareWave(800));

    const std::unique_ptr<SoundReader> reader = SoundReader::open(wave);
    std::vector<float> samples(1000);
    EXPECT_EQ(reader->read(samples.data(), 1000), 800u);
    EXPECT_TRUE(isMapped("libsndfile.so.1"));
    EXPECT_FALSE(isMapped("libpulse.so.0")) << "reading alone needs no sound server";
    // Loaded for the player alone: nothing else in the process can bind to its functions.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "sf_open"), nullptr);

    const AudioOutputOverride systemSound(openPulseAudioOutput);
    TMediaPlayer player;
    player.SetFileName(wave);
    std::string openError;
    try {
        player.Open();
    } catch (const EMCIDeviceError& error) {
        // Without a sound server here the Open fails after the library was loaded.
        openError = error.what();
    }
    EXPECT_TRUE(isMapped("libpulse.so.0")) << "Open failed with: " << openError;
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "pa_context_new"), nullptr);
}

// Every entry of each table is resolved by loading it: none is left a null pointer to be called.
TEST(SoundLibraries, LoadingResolvesEveryFunctionOfTheirTables)
{
    const SndfileFunctions& sf = sndfile();
#define QUELTON_EXPECT_RESOLVED(name) EXPECT_NE(sf.name, nullptr) << "sf_" #name;
    QUELTON_SNDFILE_FUNCTIONS(QUELTON_EXPECT_RESOLVED)
#undef QUELTON_EXPECT_RESOLVED
    const PulseFunctions& pa = pulse();
#define QUELTON_EXPECT_RESOLVED(name) EXPECT_NE(pa.name, nullptr) << "pa_" #name;
    QUELTON_PULSE_FUNCTIONS(QUELTON_EXPECT_RESOLVED)
#undef QUELTON_EXPECT_RESOLVED
}

struct LoadFailure {
    const char* name;
    std::function<void(const std::string&)> load;
    std::string soname;
    std::string expectedStart;
    std::string expectedReason; // the dynamic loader's own words
};

void PrintTo(const LoadFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

class SoundLibraryLoadFailure : public ::testing::TestWithParam<LoadFailure> {};

TEST_P(SoundLibraryLoadFailure, RaisesTheDeviceErrorNamingTheLibraryAndTheReason)
{
    const LoadFailure& failure = GetParam();
    try {
        failure.load(failure.soname);
        FAIL() << "the load succeeded";
    } catch (const EMCIDeviceError& error) {
        EXPECT_THAT(error.what(), ::testing::StartsWith(failure.expectedStart));
        EXPECT_THAT(error.what(), HasSubstr(failure.expectedReason));
    }
}

const auto loadDecoder = [](const std::string& soname) { loadSndfileFunctions(soname); };
const auto loadServerLibrary = [](const std::string& soname) { loadPulseFunctions(soname); };

INSTANTIATE_TEST_SUITE_P(
    SoundLibraries, SoundLibraryLoadFailure,
    ::testing::Values(
        LoadFailure{"DecoderLibraryMissing", loadDecoder, "libsndfile.so.quelton-missing",
                    "The sound library libsndfile.so.quelton-missing cannot be loaded (",
                    "libsndfile.so.quelton-missing: cannot open shared object file"},
        LoadFailure{"ServerLibraryMissing", loadServerLibrary, "libpulse.so.quelton-missing",
                    "The sound library libpulse.so.quelton-missing cannot be loaded (",
                    "libpulse.so.quelton-missing: cannot open shared object file"},
        LoadFailure{"DecoderFunctionMissing", loadDecoder, "libc.so.6",
                    "The sound library libc.so.6 cannot be used (", "undefined symbol: sf_open"},
        LoadFailure{"ServerFunctionMissing", loadServerLibrary, "libc.so.6",
                    "The sound library libc.so.6 cannot be used (", "undefined symbol: pa_threaded_mainloop_new"}),
    [](const ::testing::TestParamInfo<LoadFailure>& failure) { return std::string(failure.param.name); });

} // namespace
} // namespace quelton
