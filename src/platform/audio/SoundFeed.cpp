// The sound file's own reader thread. It opens the file, keeps the sound's first stretch (the
// head) for the whole ringing and, for a sound longer than that, a small store of the frames
// that follow the ones being played. Every disk access happens on that thread, outside the
// feed's lock; the lock guards memory only, so whoever copies frames out never waits for a read.
#include "platform/audio/SoundFeed.h"

#include "platform/audio/MCIDeviceError.h"
#include "platform/audio/SoundReader.h"

#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

namespace quelton {

namespace {

// Frames read from the file at a time.
constexpr std::size_t kBlockFrames = 4096;
// The most memory the head and the store ahead take, whatever the sound's format.
constexpr std::size_t kHeadBytes = 1024 * 1024;
constexpr std::size_t kStoreBytes = 512 * 1024;
// The reader thread's stack: it holds a few frames of locals and the decoder's calls, so a small
// one spares the process the eight megabytes of address space a thread reserves by default.
constexpr std::size_t kReaderStackBytes = 256 * 1024;

} // namespace

struct SoundFeed::State {
    std::mutex mutex;
    std::condition_variable changed;

    const std::string path;
    ProblemHandler onProblem;
    std::function<void()> wakeup;
    bool cancelled = false;

    // Opening: decided once, told once, either to a waiter or through the handler.
    bool opened = false;
    std::optional<std::string> openError;
    bool nobodyWaits = false;
    bool problemTold = false;
    Format format;

    std::size_t channels = 1;
    // The first frames of the sound, [0, headHeld), kept for the whole ringing.
    std::vector<float> head;
    std::uint64_t headCapacity = 0;
    std::uint64_t headHeld = 0;
    // Frames [storeStart, storeStart + storeFrames) read ahead past the head, as a ring whose
    // first frame sits at storeFirst.
    std::vector<float> store;
    std::uint64_t storeCapacity = 0;
    std::uint64_t storeStart = 0;
    std::uint64_t storeFrames = 0;
    std::uint64_t storeFirst = 0;
    // The frame the reader reads next, and one a consumer asked for elsewhere.
    std::uint64_t readFrame = 0;
    std::optional<std::uint64_t> moveTo;
    // The sound's length: the header's claim until the file's end has been met.
    std::uint64_t length = 0;
    // The reader met the end; it reads on from the end of the head once the store is played.
    bool atEnd = false;
    // The file is no longer read: everything the sound is from now on is in memory.
    bool memoryOnly = false;
    bool consumerWaits = false;

    explicit State(std::string soundPath, ProblemHandler handler)
        : path(std::move(soundPath)), onProblem(std::move(handler))
    {
    }

    void wake()
    {
        if (consumerWaits && wakeup) {
            consumerWaits = false;
            wakeup();
        }
    }

    bool roomAhead() const
    {
        return (readFrame == headHeld && readFrame < headCapacity) || storeFrames < storeCapacity;
    }

    // With the lock held: the file can no longer be opened.
    void openFailed(std::string reason)
    {
        openError = std::move(reason);
        if (nobodyWaits && onProblem && !std::exchange(problemTold, true))
            onProblem(true, *openError);
        changed.notify_all();
    }

    // With the lock held: the file failed while playing. What memory holds is the sound now.
    void playFailed(const std::string& reason)
    {
        memoryOnly = true;
        length = headHeld;
        if (onProblem && !std::exchange(problemTold, true))
            onProblem(false, reason);
        consumerWaits = true;
        wake();
    }

    void copyOut(std::uint64_t first, float* out, std::uint64_t frames) const
    {
        const std::uint64_t ringFirst = (storeFirst + (first - storeStart)) % storeCapacity;
        const std::uint64_t before = std::min(frames, storeCapacity - ringFirst);
        std::copy_n(store.data() + ringFirst * channels, before * channels, out);
        std::copy_n(store.data(), (frames - before) * channels, out + before * channels);
    }

    void append(const float* frames, std::uint64_t count)
    {
        const std::uint64_t ringAt = (storeFirst + storeFrames) % storeCapacity;
        const std::uint64_t before = std::min(count, storeCapacity - ringAt);
        std::copy_n(frames, before * channels, store.data() + ringAt * channels);
        std::copy_n(frames + before * channels, (count - before) * channels, store.data());
        storeFrames += count;
    }

    void dropStoreBefore(std::uint64_t frame)
    {
        const std::uint64_t drop = std::min(frame - storeStart, storeFrames);
        storeFirst = (storeFirst + drop) % storeCapacity;
        storeStart += drop;
        storeFrames -= drop;
    }

    void restartStoreAt(std::uint64_t frame)
    {
        readFrame = storeStart = frame;
        storeFrames = storeFirst = 0;
    }
};

namespace {

using State = SoundFeed::State;

// Opens the file and reads its first samples into the head; false when it cannot be played.
bool openSound(State& state, std::unique_ptr<SoundReader>& reader, std::vector<float>& block)
{
    std::string failure;
    try {
        reader = SoundReader::open(state.path);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    std::size_t read = 0;
    if (reader) {
        const auto channels = static_cast<std::size_t>(reader->channels());
        const std::uint64_t claimed = reader->claimedFrames();
        const std::uint64_t length = claimed > 0 ? claimed : std::numeric_limits<std::uint64_t>::max();
        const std::uint64_t headFrames = std::max<std::uint64_t>(kBlockFrames, kHeadBytes / (channels * sizeof(float)));
        const std::uint64_t headCapacity = std::min(length, headFrames);
        try {
            block.resize(kBlockFrames * channels);
            read = reader->read(block.data(), static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, headCapacity)));
            if (read == 0)
                failure = reader->failure().empty() ? "it holds no samples" : reader->failure();
        } catch (const std::bad_alloc&) {
            failure = "there is not enough memory for it";
        }
        std::lock_guard lock(state.mutex);
        if (state.cancelled)
            return false;
        if (failure.empty()) {
            state.channels = channels;
            state.head.reserve(static_cast<std::size_t>(headCapacity) * channels);
            state.head.assign(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(read * channels));
            state.headCapacity = headCapacity;
            state.headHeld = state.readFrame = read;
            state.length = length;
            state.storeCapacity = std::max<std::uint64_t>(2 * kBlockFrames, kStoreBytes / (channels * sizeof(float)));
            if (length > headCapacity)
                state.store.resize(static_cast<std::size_t>(state.storeCapacity) * channels);
            state.format = SoundFeed::Format{reader->sampleRate(), reader->channels(), length};
            state.opened = true;
            state.changed.notify_all();
            state.consumerWaits = true;
            state.wake();
            return true;
        }
    }
    std::lock_guard lock(state.mutex);
    state.openFailed(failure);
    return false;
}

// The reader thread: reads ahead of what is played until the feed is gone or nothing is left
// to read. It owns the reader, so the file closes on this thread, once its last read returns.
void readSound(const std::shared_ptr<State>& shared)
{
    State& state = *shared;
    std::unique_ptr<SoundReader> reader;
    std::vector<float> block;
    if (!openSound(state, reader, block))
        return;
    for (;;) {
        std::uint64_t at = 0;
        std::size_t count = 0;
        bool seekFirst = false;
        bool intoHead = false;
        {
            std::unique_lock lock(state.mutex);
            state.changed.wait(lock, [&state] {
                return state.cancelled || state.moveTo
                       || (!state.memoryOnly && (state.atEnd ? state.storeFrames == 0 : state.roomAhead()));
            });
            if (state.cancelled || state.memoryOnly)
                return;
            if (state.moveTo) {
                state.restartStoreAt(*std::exchange(state.moveTo, std::nullopt));
                seekFirst = true;
            } else if (state.atEnd) {
                // The store's last frame has been taken: the next play-through reads on past
                // the head while the head is played.
                state.restartStoreAt(state.headHeld);
                seekFirst = true;
            }
            state.atEnd = false;
            at = state.readFrame;
            intoHead = at == state.headHeld && at < state.headCapacity;
            count = static_cast<std::size_t>(intoHead ? std::min<std::uint64_t>(kBlockFrames, state.headCapacity - at)
                                                      : std::min<std::uint64_t>(kBlockFrames, state.storeCapacity - state.storeFrames));
        }
        const bool sought = !seekFirst || reader->seek(at);
        const std::size_t read = sought ? reader->read(block.data(), count) : 0;
        const std::string failure = !sought ? "it cannot be read again from its frame " + std::to_string(at)
                                            : read == 0 ? reader->failure() : std::string();

        std::lock_guard lock(state.mutex);
        if (state.cancelled)
            return;
        if (state.moveTo)
            continue; // read for a place no longer wanted
        if (read > 0) {
            if (intoHead) {
                state.head.insert(state.head.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(read * state.channels));
                state.headHeld += read;
            } else {
                if (state.storeFrames == 0)
                    state.restartStoreAt(at); // the first frames past the head, or past a move
                state.append(block.data(), read);
            }
            state.readFrame += read;
            state.wake();
            continue;
        }
        if (!failure.empty()) {
            state.playFailed(failure);
            return;
        }
        // The end of the samples, before the header's count: a file cut short since it was
        // opened has failed; one that always held less is simply that long.
        if (at < state.length) {
            if (reader->isCutShort()) {
                state.playFailed("the file was cut short");
                return;
            }
            state.length = at;
        }
        state.consumerWaits = true;
        if (state.length <= state.headHeld) {
            state.memoryOnly = true; // the whole sound is in memory: the file is read no more
            state.wake();
            return;
        }
        state.atEnd = true;
        state.wake();
    }
}

} // namespace

namespace {

// Starts the detached reader thread on a stack of kReaderStackBytes; the error number when it
// cannot start.
int startReader(const std::shared_ptr<State>& state)
{
    pthread_attr_t attributes;
    if (const int error = pthread_attr_init(&attributes); error != 0)
        return error;
    int error = pthread_attr_setstacksize(&attributes, std::max<std::size_t>(kReaderStackBytes, PTHREAD_STACK_MIN));
    if (error == 0)
        error = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto owned = std::make_unique<std::shared_ptr<State>>(state);
    pthread_t thread;
    if (error == 0) {
        error = pthread_create(
            &thread, &attributes,
            [](void* argument) -> void* {
                const std::unique_ptr<std::shared_ptr<State>> shared(static_cast<std::shared_ptr<State>*>(argument));
                readSound(*shared);
                return nullptr;
            },
            owned.get());
    }
    pthread_attr_destroy(&attributes);
    if (error == 0)
        owned.release(); // the thread owns it now
    return error;
}

} // namespace

SoundFeed::SoundFeed(std::string path, ProblemHandler onProblem)
    : m_state(std::make_shared<State>(std::move(path), std::move(onProblem)))
{
    if (const int error = startReader(m_state); error != 0)
        throw EMCIDeviceError(std::string("The sound file cannot be read (") + std::strerror(error) + ")");
}

SoundFeed::~SoundFeed()
{
    std::lock_guard lock(m_state->mutex);
    m_state->cancelled = true;
    m_state->onProblem = nullptr;
    m_state->wakeup = nullptr;
    // The frames go now, on the caller's thread, so that the memory handed back when a device
    // closes includes them; the reader touches them no more once it sees the feed is gone.
    std::vector<float>().swap(m_state->head);
    std::vector<float>().swap(m_state->store);
    m_state->changed.notify_all();
}

std::optional<SoundFeed::Format> SoundFeed::waitUntilOpen(std::chrono::milliseconds limit)
{
    State& state = *m_state;
    std::unique_lock lock(state.mutex);
    state.nobodyWaits = false;
    const bool decided = state.changed.wait_for(lock, limit, [&state] { return state.opened || state.openError; });
    if (!decided) {
        state.nobodyWaits = true;
        return std::nullopt;
    }
    if (state.openError) {
        if (std::exchange(state.problemTold, true))
            return std::nullopt; // told through the handler already
        throw EMCIDeviceError(*state.openError);
    }
    return state.format;
}

std::optional<SoundFeed::Format> SoundFeed::format() const
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->opened)
        return std::nullopt;
    return m_state->format;
}

void SoundFeed::setWakeup(std::function<void()> wakeup)
{
    std::lock_guard lock(m_state->mutex);
    m_state->wakeup = std::move(wakeup);
}

SoundFeed::Fetched SoundFeed::fetch(std::uint64_t soundFrame, float* out, std::size_t frames)
{
    State& state = *m_state;
    std::lock_guard lock(state.mutex);
    if (!state.opened) {
        state.consumerWaits = true;
        return Fetched{};
    }
    if (soundFrame < state.headHeld) {
        const std::uint64_t count = std::min<std::uint64_t>(frames, state.headHeld - soundFrame);
        std::copy_n(state.head.data() + soundFrame * state.channels, count * state.channels, out);
        return Fetched{Fetched::Status::Frames, static_cast<std::size_t>(count), 0};
    }
    if (state.storeFrames > 0 && soundFrame >= state.storeStart && soundFrame < state.storeStart + state.storeFrames) {
        state.dropStoreBefore(soundFrame);
        const std::uint64_t count = std::min<std::uint64_t>(frames, state.storeFrames);
        state.copyOut(soundFrame, out, count);
        state.dropStoreBefore(soundFrame + count);
        state.changed.notify_all();
        return Fetched{Fetched::Status::Frames, static_cast<std::size_t>(count), 0};
    }
    if (soundFrame >= state.length || state.memoryOnly)
        return Fetched{Fetched::Status::Ended, 0, std::max<std::uint64_t>(state.length, 1)};
    state.consumerWaits = true;
    const std::uint64_t readsNext = state.moveTo ? *state.moveTo : state.atEnd ? state.headHeld : state.readFrame;
    const bool onItsWay = readsNext == soundFrame;
    if (!onItsWay) {
        state.moveTo = soundFrame;
        state.changed.notify_all();
    }
    return Fetched{};
}

} // namespace quelton
