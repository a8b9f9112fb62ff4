// Reads a sound file as it plays: our own walk of the wave's chunk list over the file's first
// block, then libsndfile reading only the chunks it needs and the sound data through its virtual
// I/O, a block at a time, so memory stays the same whatever the file's length and whatever its
// header claims. Only wave files reach libsndfile, and of them only a header of our making: no
// other of its parsers ever reads what the user chose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct sf_private_tag;

namespace quelton {

class WaveVirtualFile;

class SoundReader {
public:
    // Opens the file without blocking on a FIFO or a device, accepts only a regular file that
    // holds a wave container (RIFF, RIFX or RF64) whose chunk list holds together, and reads its
    // header, in one read for the file's first block. Throws EMCIDeviceError
    // with the reason alone; the caller names the file. It reads the disk: callers that must
    // not wait for it open the reader on a thread of their own.
    static std::unique_ptr<SoundReader> open(const std::string& path);
    ~SoundReader();

    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    // The frames the header claims; the file may hold fewer.
    std::uint64_t claimedFrames() const { return m_claimedFrames; }
    // The frame that the next read returns first.
    std::uint64_t position() const { return m_position; }

    // Reads up to `frames` frames of interleaved samples scaled to [-1, 1] (a float file keeps
    // its own values) into `out`, which holds frames * channels() values. Returns the frames
    // read; 0 at the end of the samples, or where the rest of the file cannot be read, which
    // failure() then tells.
    std::size_t read(float* out, std::size_t frames);
    // Why the last read returned nothing when the file had more to give; empty at its end.
    std::string failure() const;
    // Whether the file is shorter now than when it was opened: cut short since.
    bool isCutShort() const;

    // Moves to the frame, so that looping starts over by seeking; false when the file cannot.
    bool seek(std::uint64_t frame);

private:
    struct SndfileCloser {
        void operator()(sf_private_tag* file) const noexcept;
    };

    SoundReader(std::unique_ptr<WaveVirtualFile> source, sf_private_tag* file, int sampleRate, int channels,
                std::uint64_t claimedFrames, std::int64_t openedBytes);

    // Declared first so that it is closed after libsndfile's handle that reads through it.
    std::unique_ptr<WaveVirtualFile> m_source;
    std::unique_ptr<sf_private_tag, SndfileCloser> m_file;
    int m_sampleRate;
    int m_channels;
    std::uint64_t m_claimedFrames;
    std::int64_t m_openedBytes;
    std::uint64_t m_position = 0;
    bool m_failed = false;
};

} // namespace quelton
