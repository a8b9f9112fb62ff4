// The wave chunk walk over small files built here: where it finds the format, the fact and the
// sound data of each container, what it steps over without reading, and each chunk list that
// does not hold together, refused with its reason.
#include "core/WaveChunkWalk.h"

#include "support/WaveBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quelton {
namespace {

using namespace std::string_literals;

using testing::waveNumber;

// A chunk with its padding; `size` overrides the size written in its header.
std::string chunk(const std::string& tag, const std::string& body, std::int64_t size = -1, bool bigEndian = false)
{
    // A negative size, the default, writes the body's real length. Zero or more is written as
    // given, so chunk("data", kSamples, 4000) has a header claiming 4000 bytes in front of only
    // 16. The byte order affects the number alone; the tag's letters stay in reading order.
    std::string bytes = tag + waveNumber(size >= 0 ? static_cast<std::uint64_t>(size) : body.size(), 4, bigEndian) + body;
    // The padding follows the real body and not the claimed size. "odd" gives 8 + 3 + 1 = 12 bytes
    // while its header still says 3, which is where the 12 in the offset of that case comes from.
    if (body.size() % 2 != 0)
        bytes += '\0';
    return bytes;
}

// A RIFF (or RIFX) wave of the chunks; `size` overrides the container's size.
std::string riff(const std::string& chunks, std::int64_t size = -1, bool bigEndian = false)
{
    // The container's size counts the "WAVE" tag and the chunks, but not the 8 bytes of the tag
    // and size in front. A format chunk of 24 bytes and a data chunk of 24 give 4 + 48 = 52 in a
    // file of 60 bytes. An explicit 0 is written as 0, since only a negative size asks for the
    // sum.
    const std::uint64_t claimed = size >= 0 ? static_cast<std::uint64_t>(size) : chunks.size() + 4;
    // The s suffix makes both tags std::string, so that + joins text here.
    return (bigEndian ? "RIFX"s : "RIFF"s) + waveNumber(claimed, 4, bigEndian) + "WAVE" + chunks;
}

// PCM, mono, 8000 Hz, 16000 bytes a second, frames of 2 bytes, 16 bits.
const std::string kFormat = waveNumber(1, 2) + waveNumber(1, 2) + waveNumber(8000, 4) + waveNumber(16000, 4)
                            + waveNumber(2, 2) + waveNumber(16, 2);
// Sixteen bytes, an even length, so the data chunk built from them has no padding. The expected
// sizes of 16 below depend on this length.
const std::string kSamples = "0123456789abcdef";

// The offset counts from the start of the file to the first byte of sound, past the data chunk's
// 8-byte header. The size is in bytes and leaves out any padding.
struct Found {
    std::uint64_t dataOffset;
    std::uint64_t dataSize;
};

// Walks the file and compares the format and the place of the data. A failed ASSERT leaves only
// this helper, so the table loop that calls it still goes on to the next case.
void expectLayout(const std::string& file, Found found, const std::string& format = kFormat)
{
    const WaveWalk walk = walkWaveChunks(waveBytesReader(file), file.size());
    // The layout is an optional that is dereferenced below, so the check has to stop the helper
    // here. The refusal is printed to show why the walk gave none.
    ASSERT_TRUE(walk.layout) << walk.refusal;
    EXPECT_EQ(walk.layout->format, format);
    EXPECT_EQ(walk.layout->dataOffset, found.dataOffset);
    EXPECT_EQ(walk.layout->dataSize, found.dataSize);
}

TEST(WaveChunkWalk, FindsTheFormatAndTheSoundDataPastEveryOtherChunk)
{
    struct Case {
        const char* name;
        std::string file;
        Found found;
    };
    // The zero after "Bell" makes the INAM body 5 bytes, so it is padded to 6 and the inner chunk
    // takes 14. The LIST is then 8 + 4 + 14 = 26 bytes, and two of them move the data from 44 to
    // 96.
    const std::string list = chunk("LIST", "INFO" + chunk("INAM", "Bell"s + '\0'));
    // A LIST whose own subchunks claim sizes past everything: never parsed, only stepped over.
    const std::string damagedList = chunk("LIST", "INFO"s + "INAM" + waveNumber(0xFFFFFFF0, 4) + "Bell");
    // The data of a wave with only its format before it starts at 12 + 8 + 16 + 8.
    const Case cases[] = {
        {"format then data", riff(chunk("fmt ", kFormat) + chunk("data", kSamples)), {44, 16}},
        {"LIST before and after the format", riff(list + chunk("fmt ", kFormat) + list + chunk("data", kSamples)),
         {44 + 2 * list.size(), 16}},
        {"a damaged LIST", riff(damagedList + chunk("fmt ", kFormat) + chunk("data", kSamples)),
         {44 + damagedList.size(), 16}},
        {"an odd-sized chunk and its padding", riff(chunk("fmt ", kFormat) + chunk("JUNK", "odd") + chunk("data", kSamples)),
         {44 + 12, 16}},
        {"odd-sized sound data", riff(chunk("fmt ", kFormat) + chunk("data", "abc")), {44, 3}},
        {"a ds64 in a RIFF is just a chunk", riff(chunk("ds64", std::string(28, '\xff')) + chunk("fmt ", kFormat)
                                               + chunk("data", kSamples)), {44 + 36, 16}},
        {"whatever follows the data is left alone",
         riff(chunk("fmt ", kFormat) + chunk("data", kSamples) + "LIST" + waveNumber(0xFFFFFFFF, 4)), {44, 16}},
        // A recording cut short: the data chunk claims more than the file holds.
        {"data past the end of the file", riff(chunk("fmt ", kFormat) + chunk("data", kSamples, 4000)), {44, 16}},
        {"a container claiming more than the file", riff(chunk("fmt ", kFormat) + chunk("data", kSamples), 0xFFFFFFFF),
         {44, 16}},
        // Recorders that write their header before the sound leave the container's size short,
        // or at 0; the data chunk's own size holds.
        {"data past the end of a container left short", riff(chunk("fmt ", kFormat) + chunk("data", kSamples),
                                                              4 + 24 + 8 + 6), {44, 16}},
        {"a container of the header alone", riff(chunk("fmt ", kFormat) + chunk("data", kSamples), 36), {44, 16}},
        {"a container size never filled in", riff(chunk("fmt ", kFormat) + chunk("data", kSamples), 0), {44, 16}},
        {"a container too short for a wave", riff(chunk("fmt ", kFormat) + chunk("data", kSamples), 2), {44, 16}},
        {"bytes after the container", riff(chunk("fmt ", kFormat) + chunk("data", kSamples)) + "trailing", {44, 16}},
        {"big-endian RIFX", riff(chunk("fmt ", kFormat, -1, true) + chunk("data", kSamples, -1, true), -1, true),
         {44, 16}},
        {"RIFX with a little-endian cue chunk, as libsndfile writes one",
         riff(chunk("fmt ", kFormat, -1, true) + chunk("cue ", std::string(28, 'c')) + chunk("data", kSamples, -1, true),
              -1, true),
         {44 + 36, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectLayout(c.file, c.found);
    }
}

TEST(WaveChunkWalk, KeepsTheFirstFactChunk)
{
    // The two fact chunks hold different numbers, so the result shows which one was kept. With
    // equal bodies, a walk that let the second replace the first would pass as well.
    const std::string file = riff(chunk("fmt ", kFormat) + chunk("fact", waveNumber(320, 4)) + chunk("fact", waveNumber(9, 4))
                                  + chunk("data", kSamples));
    const WaveWalk walk = walkWaveChunks(waveBytesReader(file), file.size());
    ASSERT_TRUE(walk.layout) << walk.refusal;
    ASSERT_TRUE(walk.layout->fact);
    // The fact is handed over as the raw bytes of the chunk's body, not as a decoded number, so it
    // is compared with the bytes that were written.
    EXPECT_EQ(*walk.layout->fact, waveNumber(320, 4));
    // The fact chunk is optional: without one the walk still gives a layout, and its fact stays
    // empty.
    const std::string without = riff(chunk("fmt ", kFormat) + chunk("data", kSamples));
    EXPECT_FALSE(walkWaveChunks(waveBytesReader(without), without.size()).layout->fact);
}

TEST(WaveChunkWalk, TakesRf64SizesFromItsDs64Chunk)
{
    // The data chunk's own size is "unknown"; ds64 gives it, the container's and the sample count.
    const std::uint64_t dataSize = 12;
    // The body is 8 + 8 + 8 + 4 = 28 bytes, 36 with its header. The container size given here is
    // 2^32, one more than a 4-byte field can hold and far more than this small file has, and the
    // walk must accept it all the same.
    const std::string ds64 = chunk("ds64", waveNumber(0x1'0000'0000ull, 8) + waveNumber(dataSize, 8) + waveNumber(6, 8)
                                               + waveNumber(0, 4));
    // Sixteen bytes of samples follow, although ds64 says 12. The expected 12 can therefore come
    // only from ds64, and not from the data chunk's own size or the end of the file.
    const std::string chunks = ds64 + chunk("fmt ", kFormat) + "data" + waveNumber(0xFFFFFFFF, 4) + kSamples;
    const std::string file = "RF64"s + waveNumber(0xFFFFFFFF, 4) + "WAVE" + chunks;
    const WaveWalk walk = walkWaveChunks(waveBytesReader(file), file.size());
    ASSERT_TRUE(walk.layout) << walk.refusal;
    EXPECT_EQ(walk.layout->container, WaveContainer::Rf64);
    // The container header takes 12 bytes, ds64 36, the format chunk 24 and the data chunk's
    // header 8, so the sound starts at 80.
    EXPECT_EQ(walk.layout->dataOffset, 12 + 36 + 24 + 8);
    EXPECT_EQ(walk.layout->dataSize, dataSize);
    EXPECT_EQ(walk.layout->sampleCount, 6u);
}

TEST(WaveChunkWalk, ReadsNoByteOfTheChunksItStepsOver)
{
    // The body is filled with 5000 bytes, an even number, so no padding byte follows it and the
    // next chunk starts right at its end.
    const std::string list = chunk("LIST", std::string(5000, 'L'));
    const std::string file = riff(list + chunk("fmt ", kFormat) + chunk("data", kSamples));
    const WaveByteReader bytes = waveBytesReader(file);
    std::vector<std::pair<std::uint64_t, std::size_t>> reads;
    // The walk gets a reader that notes the offset and length of each request before passing it
    // on, so the test sees what was asked for and not only the result.
    const WaveWalk walk = walkWaveChunks(
        [&](std::uint64_t offset, std::size_t length) {
            reads.emplace_back(offset, length);
            return bytes(offset, length);
        },
        file.size());
    ASSERT_TRUE(walk.layout) << walk.refusal;
    // The LIST is the first chunk: its header lies at 12 to 19 and must be read to learn its size.
    // Its body starts at 20.
    const std::uint64_t listBody = 12 + 8;
    for (const auto& [offset, length] : reads) {
        SCOPED_TRACE("read of " + std::to_string(length) + " bytes at " + std::to_string(offset));
        // A read must end at or before 20, or start at 5020 or later. One that begins in the
        // LIST's header and runs on into its body fails too.
        EXPECT_TRUE(offset + length <= listBody || offset >= listBody + 5000) << "read inside the LIST";
    }
}

TEST(WaveChunkWalk, RefusesAChunkListThatDoesNotHoldTogether)
{
    struct Case {
        const char* name;
        std::string file;
        std::string reason;
    };
    const std::string fmt = chunk("fmt ", kFormat);
    const std::string data = chunk("data", kSamples);
    std::string manyChunks;
    // These are 1025 empty chunks of 8 bytes each, one more than the 1024 named in the message. A
    // good format and data chunk follow them, so the count is the one thing wrong with that file.
    for (int i = 0; i < 1025; ++i)
        manyChunks += chunk("JUNK", "");
    // Literals with zero bytes need the s suffix, or the text would end at the first zero. "\x00"
    // and "AVI " are split because A is a hex digit and would be read as part of the escape. In
    // the case of a chunk past its container, the LIST ends at 12 + 48 = 60, inside the file, but
    // the container ends at 8 + 24 = 32.
    const Case cases[] = {
        {"empty", "", "it is not a wave file"},
        {"shorter than a container header", "RIFF\x04\x00\x00\x00WAV"s, "it is not a wave file"},
        {"a RIFF of something else", "RIFF\x04\x00\x00\x00" "AVI "s, "it is not a wave file"},
        {"a chunk past the end of the file", riff(chunk("LIST", "INFO", 0x7FFFFFF0) + fmt + data),
         "its chunk \"LIST\" runs past the end of the file"},
        {"a chunk past the end of its container", riff(chunk("LIST", std::string(40, 'x')) + fmt + data, 4 + 20),
         "its chunk \"LIST\" runs past the end of the RIFF chunk"},
        {"a format chunk past the end", riff(chunk("fmt ", kFormat, 400) + data),
         "its chunk \"fmt \" runs past the end of the file"},
        {"a chunk with an unreadable name", riff("\x01\x02\x03\x04"s + waveNumber(0x40000000, 4) + fmt + data),
         "its chunk \"\\x01\\x02\\x03\\x04\" runs past the end of the file"},
        {"a format chunk too short", riff(chunk("fmt ", kFormat.substr(0, 8)) + data), "its format chunk is too short"},
        {"two format chunks", riff(fmt + fmt + data), "it has two format chunks"},
        {"a fact chunk too short", riff(fmt + chunk("fact", "ab") + data), "its fact chunk has a size of 2 bytes"},
        {"no format chunk", riff(chunk("LIST", "INFO")), "it has no format chunk"},
        {"no sound data", riff(fmt + chunk("LIST", "INFO")), "it has no sound data"},
        {"sound data before the format", riff(data + fmt), "its sound data comes before its format chunk"},
        {"RF64 without ds64", "RF64"s + waveNumber(0xFFFFFFFF, 4) + "WAVE" + fmt + data, "its RF64 header has no ds64 chunk"},
        {"RF64 with a short ds64", "RF64"s + waveNumber(0xFFFFFFFF, 4) + "WAVE" + chunk("ds64", waveNumber(0, 8)) + fmt + data,
         "its ds64 chunk is too short"},
        {"RF64 whose ds64 runs past the file", "RF64"s + waveNumber(0xFFFFFFFF, 4) + "WAVE" + "ds64" + waveNumber(4000, 4)
                                                   + waveNumber(4100, 8) + std::string(20, '\0'),
         "its ds64 chunk runs past the end of the file"},
        {"more chunks than any wave holds", riff(manyChunks + fmt + data),
         "it holds more than 1024 chunks before its sound data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WaveWalk walk = walkWaveChunks(waveBytesReader(c.file), c.file.size());
        EXPECT_FALSE(walk.layout);
        // The whole message is compared, so a file refused for some other reason than the intended
        // one fails the case.
        EXPECT_EQ(walk.refusal, c.reason);
    }
}

TEST(WaveChunkWalk, AFileThatShrinksWhileItIsWalkedIsRefused)
{
    // The container header and the LIST chunk take 12 bytes each, so the 24 bytes that are left
    // end exactly where the format chunk's header should begin. The size passed in still covers
    // that header, and only the read itself can show that the bytes are gone.
    const std::string file = riff(chunk("LIST", "INFO") + chunk("fmt ", kFormat) + chunk("data", kSamples));
    // The file was this long when its size was taken, and holds only its first 24 bytes now.
    const WaveWalk walk = walkWaveChunks(waveBytesReader(std::string_view(file).substr(0, 24)), file.size());
    EXPECT_FALSE(walk.layout);
    EXPECT_EQ(walk.refusal, "it was cut short while it was read");
}

} // namespace
} // namespace quelton
