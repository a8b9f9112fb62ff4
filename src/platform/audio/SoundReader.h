// Reads a sound file as it plays: libsndfile over a descriptor of our own, a block at a time, so
// memory stays the same whatever the file's length and whatever its header claims.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct sf_private_tag;

namespace quelton {

class SoundReader {
public:
    // Opens the file without blocking (a FIFO or a device never holds the caller up), accepts
    // only a regular file, and reads its first block, so a file without samples is refused
    // here. Throws EMCIDeviceError with the reason alone; the caller names the file.
    static std::unique_ptr<SoundReader> open(const std::string& path);
    ~SoundReader();

    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    // The frame that the next read returns first.
    std::size_t position() const { return m_position; }

    // Reads up to `frames` frames of interleaved samples scaled to [-1, 1] (a float file keeps
    // its own values) into `out`, which holds frames * channels() values. Returns the frames
    // read; 0 at the end of the samples, or where the rest of the file cannot be read, so a
    // file shorter than its header claims plays what it holds.
    std::size_t read(float* out, std::size_t frames);

    // Moves to the frame, so that looping starts over by seeking; false when the file cannot.
    bool seek(std::size_t frame);

private:
    struct Descriptor {
        int fd = -1;
        explicit Descriptor(int value) : fd(value) {}
        ~Descriptor();
        Descriptor(const Descriptor&) = delete;
        Descriptor& operator=(const Descriptor&) = delete;
    };
    struct SndfileCloser {
        void operator()(sf_private_tag* file) const noexcept;
    };

    SoundReader(std::unique_ptr<Descriptor> descriptor, sf_private_tag* file, int sampleRate, int channels);

    // Declared first so that it is closed after libsndfile's handle that reads through it.
    std::unique_ptr<Descriptor> m_descriptor;
    std::unique_ptr<sf_private_tag, SndfileCloser> m_file;
    int m_sampleRate;
    int m_channels;
    std::size_t m_position = 0;
    // The first block, read by open and handed out by the first reads.
    std::vector<float> m_firstBlock;
    std::size_t m_firstBlockFrames = 0;
    std::size_t m_firstBlockTaken = 0;
};

} // namespace quelton
