// Writes the fuzzer's seed corpus into the folder it is given: a short wave of every variant
// the clock plays, some carrying the chunks that writers add beside the sound (LIST, bext, cue,
// smpl, PEAK), and hand-made ones with an odd-sized chunk and a recording cut short.
// Usage: wave_seeds FOLDER
#include "support/WaveTags.h"

#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Variant {
    const char* name;
    int format;
    int channels;
    int rate;
    bool tagged; // carries a title, broadcast info, cue points and a loop
};

const Variant kVariants[] = {
    {"pcm8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000, false},
    {"pcm16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, true},
    {"pcm24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, false},
    {"pcm32", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1, 96000, false},
    {"float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, true},
    {"double", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 44100, false},
    {"ulaw", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 8000, false},
    {"alaw", SF_FORMAT_WAV | SF_FORMAT_ALAW, 1, 8000, true},
    {"ima-adpcm", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 22050, false},
    {"ms-adpcm", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 2, 22050, true},
    {"gsm", SF_FORMAT_WAV | SF_FORMAT_GSM610, 1, 8000, false},
    {"8-channels", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8, 48000, false},
    {"192k", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 192000, false},
    {"wavex", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 4, 44100, true},
    {"wavex-float", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 2, 48000, false},
    {"rifx", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 1, 8000, true},
    {"rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, 44100, false},
    {"rf64-float", SF_FORMAT_RF64 | SF_FORMAT_FLOAT, 1, 44100, true},
};

bool writeVariant(const std::string& path, const Variant& v)
{
    SF_INFO info{};
    info.samplerate = v.rate;
    info.channels = v.channels;
    info.format = v.format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    if (v.tagged)
        quelton::testing::addWaveTags(file);
    constexpr sf_count_t kFrames = 320; // a whole GSM block, a few ADPCM ones
    std::vector<short> samples(static_cast<std::size_t>(kFrames * v.channels));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>((i * 997) % 20000 - 10000);
    const bool written = sf_writef_short(file, samples.data(), kFrames) == kFrames;
    sf_close(file);
    return written;
}

void put32(std::string& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xff);
}

void chunk(std::string& bytes, const char* tag, const std::string& body, bool pad = true)
{
    bytes.append(tag, 4);
    put32(bytes, static_cast<std::uint32_t>(body.size()));
    bytes += body;
    if (pad && body.size() % 2 != 0)
        bytes += '\0';
}

// A mono 16-bit PCM wave at 8000 Hz with the given chunks before its data; the data chunk
// claims `claimed` bytes and holds `held`.
std::string handMade(const std::string& before, std::uint32_t claimed, std::uint32_t held)
{
    std::string format;
    for (const std::uint32_t field : {0x00010001u, 8000u, 16000u, 0x00100002u})
        put32(format, field);
    std::string body = "WAVE";
    chunk(body, "fmt ", format);
    body += before;
    body += "data";
    put32(body, claimed);
    for (std::uint32_t i = 0; i < held; ++i)
        body += static_cast<char>(i * 31);
    std::string file = "RIFF";
    put32(file, static_cast<std::uint32_t>(body.size()));
    return file + body;
}

bool save(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    for (const Variant& v : kVariants)
        ok = writeVariant(folder + "/" + v.name + ".wav", v) && ok;

    std::string oddChunk;
    chunk(oddChunk, "JUNK", "odd");
    std::string info = "INFO";
    chunk(info, "INAM", std::string("Bell\0", 5));
    std::string listChunk;
    chunk(listChunk, "LIST", info);
    ok = save(folder + "/odd-chunk.wav", handMade(oddChunk, 64, 64)) && ok;
    ok = save(folder + "/list-before-data.wav", handMade(listChunk, 64, 64)) && ok;
    ok = save(folder + "/cut-short.wav", handMade("", 4000, 100)) && ok;
    return ok ? 0 : 1;
}
