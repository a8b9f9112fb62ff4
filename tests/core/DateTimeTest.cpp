// Tests for the date-time value, its encoding and decoding, and the clock Now and Time read.
#include "core/DateTime.h"
#include "core/Errors.h"
#include "support/FakeClock.h"
#include "support/TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

namespace quelton {
namespace {

using testing::FakeClock;
using testing::ScopedFakeClock;

// The rejection test shares this type; it puts 0 in expected and does not read it.
struct DateCase {
    int year, month, day;
    double expected;
};

// Day 0 is 30 December 1899. 1900 has no leap day: 1 January is 2, plus 31 and 28 days makes 1
// March 61.
TEST(EncodeDate, CountsDaysFromTheEpochOnTheProlepticCalendar)
{
    const DateCase cases[] = {
        {1899, 12, 30, 0},      {1899, 12, 29, -1},     {1900, 1, 1, 2},
        {1900, 3, 1, 61},       {2000, 1, 1, 36526},    {2024, 2, 29, 45351},
        {2026, 12, 18, 46374},  {1600, 3, 1, -109511},  {1, 1, 1, -693593},
        {9999, 12, 31, 2958465},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-"
                     + std::to_string(c.day));
        // Exact comparison is right here, since a double holds whole day counts of this size
        // without error.
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.expected);
    }
}

TEST(EncodeDate, RejectsDaysThatDoNotExist)
{
    // The leap year rule is tried from both sides: 2023 is not divisible by 4, and 1900 is a
    // century not divisible by 400. The years 0 and 10000 lie just outside the range whose ends
    // the test above encodes.
    const DateCase cases[] = {
        {2023, 2, 29, 0}, {1900, 2, 29, 0}, {2024, 4, 31, 0}, {2024, 13, 1, 0},
        {2024, 0, 1, 0},  {2024, 1, 0, 0},  {0, 1, 1, 0},     {10000, 1, 1, 0},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-"
                     + std::to_string(c.day));
        EXPECT_THROW(EncodeDate(c.year, c.month, c.day), EConvertError);
    }
    // 2000 is divisible by 400, so this century year does have a 29 February.
    EXPECT_NO_THROW(EncodeDate(2000, 2, 29));
}

TEST(EncodeTime, GivesTheFractionOfTheDayAndRejectsOutOfRangeFields)
{
    EXPECT_EQ(EncodeTime(0, 0, 0, 0), 0.0);
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_EQ(EncodeTime(18, 0, 0, 0), 0.75);
    // The last valid time stays below 1, so adding it to a date cannot reach the next day.
    EXPECT_EQ(EncodeTime(23, 59, 59, 999), 86399999.0 / MSecsPerDay);

    // Each row has one bad field, either one past its upper limit or -1, so no other field can
    // cause the exception.
    const int bad[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0},
                          {0, 0, 0, 1000}, {-1, 0, 0, 0}, {0, 0, 0, -1}};
    for (const auto& b : bad) {
        SCOPED_TRACE(std::to_string(b[0]) + ":" + std::to_string(b[1]) + ":" + std::to_string(b[2])
                     + "." + std::to_string(b[3]));
        EXPECT_THROW(EncodeTime(b[0], b[1], b[2], b[3]), EConvertError);
    }
}

struct Decoded {
    int hour, minute, second, msec;
};

Decoded decode(TDateTime value)
{
    // The start values are out of range for their fields, so a field that DecodeTime failed to
    // write would show up in the comparison.
    std::uint16_t h = 99, m = 99, s = 99, ms = 9999;
    DecodeTime(value, h, m, s, ms);
    return {h, m, s, ms};
}

TEST(DecodeTime, SplitsTheTimeOfDayRoundedToTheMillisecond)
{
    const double day = EncodeDate(2026, 12, 18);
    // One millisecond as a fraction of a day, used to place values a little off a whole
    // millisecond.
    const double msec = 1.0 / MSecsPerDay;
    struct Case {
        const char* name;
        TDateTime value;
        Decoded expected;
    } cases[] = {
        {"midnight", day, {0, 0, 0, 0}},
        {"noon", day + 0.5, {12, 0, 0, 0}},
        {"every field", day + EncodeTime(21, 5, 7, 123), {21, 5, 7, 123}},
        {"last millisecond", day + EncodeTime(23, 59, 59, 999), {23, 59, 59, 999}},
        {"just under a second rounds up", day + EncodeTime(9, 5, 6, 999) + 0.6 * msec, {9, 5, 7, 0}},
        {"just over a second rounds down", day + EncodeTime(9, 5, 7, 0) + 0.4 * msec, {9, 5, 7, 0}},
        {"under a minute carries into it", day + EncodeTime(9, 59, 59, 999) + 0.7 * msec,
         {10, 0, 0, 0}},
        {"end of day becomes midnight, never 24:00", day + 1.0 - 0.3 * msec, {0, 0, 0, 0}},
        {"date part ignored", EncodeTime(6, 30, 0, 0), {6, 30, 0, 0}},
        {"before the epoch the fraction counts forward", -1.25, {6, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = decode(c.value);
        EXPECT_EQ(d.hour, c.expected.hour);
        EXPECT_EQ(d.minute, c.expected.minute);
        EXPECT_EQ(d.second, c.expected.second);
        EXPECT_EQ(d.msec, c.expected.msec);
    }
}

TEST(DecodeTime, InvertsEncodeTimeForEveryMinuteOfTheDay)
{
    const double day = EncodeDate(2026, 12, 18);
    for (int hour = 0; hour < 24; ++hour) {
        for (int minute = 0; minute < 60; ++minute) {
            // 59.999 s is the value next to a carry into the minute. The sum of date and time is
            // inexact, so a decoder that cut off instead of rounding could return 998 here.
            const Decoded d = decode(day + EncodeTime(hour, minute, 59, 999));
            // ASSERT ends the test at the first mismatch, which spares up to 1440 repeats of the
            // same failure.
            ASSERT_EQ(d.hour, hour) << minute;
            ASSERT_EQ(d.minute, minute) << hour;
            ASSERT_EQ(d.second, 59);
            ASSERT_EQ(d.msec, 999);
        }
    }
}

TEST(Now, ReadsTheInstalledClockAnewOnEachCall)
{
    ScopedFakeClock clock;
    clock->setTimeOfDay(9, 5, 7, 250);
    const TDateTime first = Now();
    EXPECT_EQ(first, EncodeDate(2026, 12, 18) + EncodeTime(9, 5, 7, 250));
    // Compares addresses: the clock in use must be the fake object itself.
    EXPECT_EQ(&currentClock(), &*clock);

    clock->advanceSeconds(1);
    const Decoded d = decode(Now());
    EXPECT_EQ(d.second, 8);
    EXPECT_EQ(d.msec, 250);
    // The first reading is a stored value, so it stays put while the clock moves on.
    EXPECT_GT(Now(), first);
}

TEST(Time, GivesTheTimeOfDayAloneFromTheInstalledClock)
{
    ScopedFakeClock clock;
    clock->setTimeOfDay(18, 0);
    EXPECT_EQ(Time(), 0.75);

    clock->set(EncodeDate(2030, 1, 1) + EncodeTime(6, 0, 0, 0));
    EXPECT_EQ(Time(), 0.25);
    // The fake clock stands still between the two calls, and 0.25 is exact in binary, so the
    // difference is exactly the whole date.
    EXPECT_EQ(Now() - Time(), EncodeDate(2030, 1, 1));
}

TEST(ClockOverride, PutsThePreviousClockBackWhenItEnds)
{
    const Clock* original = &currentClock();
    // Both fakes are declared before the overrides, so they outlive the time they are installed.
    // Their readings are exact in binary and can be compared with EXPECT_EQ.
    FakeClock outer(100.5);
    FakeClock inner(200.25);
    {
        ClockOverride outerOverride(outer);
        {
            ClockOverride innerOverride(inner);
            EXPECT_EQ(Now(), 200.25);
        }
        // The inner override has to restore the clock it found, which is the outer fake, and not a
        // fixed default.
        EXPECT_EQ(Now(), 100.5);
    }
    EXPECT_EQ(&currentClock(), original);
}

// Sets the process time zone for the lifetime of a test.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // The old value is copied before setenv, because the text getenv points to may change or
        // go away when the variable is set.
        if (const char* old = std::getenv("TZ"))
            m_previous = old;
        setenv("TZ", zone, 1);
        // The C library keeps its own zone data; tzset makes it read TZ again.
        tzset();
    }
    ~ScopedTimeZone()
    {
        // An unset TZ and an empty one mean different zones, so a variable that was not there is
        // removed, not set to an empty string.
        if (m_previous)
            setenv("TZ", m_previous->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set at all.
    std::optional<std::string> m_previous;
};

// Days since the epoch of the date-time for a Unix time in milliseconds, shifted by a zone offset.
double localDays(long long unixMsecs, double offsetHours)
{
    constexpr double unixEpochDays = 25569; // 1970-01-01
    // For Unix time 0 and 5.5 hours this gives 25569 + 19800000 / 86400000, about 25569.229.
    return unixEpochDays + (static_cast<double>(unixMsecs) + offsetHours * 3600000.0) / MSecsPerDay;
}

long long unixMsecsNow()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TEST(SystemClock, ReadsLocalWallTimeToTheMillisecond)
{
    // A zone half an hour off whole hours shows any mix-up of local and universal time.
    struct Zone {
        // In a POSIX zone string the sign counts westward, so QLT-5:30 is 5.5 hours ahead of
        // universal time and offsetHours has the opposite sign.
        const char* tz;
        double offsetHours;
    } zones[] = {{"UTC0", 0.0}, {"QLT-5:30", 5.5}, {"QLT+9:30", -9.5}};
    const SystemClock clock;
    for (const Zone& zone : zones) {
        SCOPED_TRACE(zone.tz);
        // Must be set before the clock is read, and is undone at the end of each pass.
        ScopedTimeZone tz(zone.tz);
        // Time runs on during the test, so the reading is held between one taken before and one
        // taken after instead of being compared for equality.
        const long long before = unixMsecsNow();
        const TDateTime reading = clock.now();
        const long long after = unixMsecsNow();
        // Two ways of summing days and milliseconds differ in the last bits of a double.
        const double tolerance = 0.5 / MSecsPerDay;
        EXPECT_GE(reading, localDays(before, zone.offsetHours) - tolerance);
        EXPECT_LE(reading, localDays(after, zone.offsetHours) + tolerance);
    }
}

namespace fs = std::filesystem;

const fs::path Zones = "/usr/share/zoneinfo";

// Whether the zone files the tests below use, UTC's and Tokyo's, are installed.
bool ZoneFilesInstalled()
{
    return fs::exists(Zones / "UTC") && fs::exists(Zones / "Asia/Tokyo");
}

// A running clock follows its zone when the zone file changes under an unchanged TZ: replaced by
// a new file (as tools that set the zone do) or rewritten in place within the same second.
TEST(SystemClock, FollowsAZoneFileReplacedWhileItRuns)
{
    if (!ZoneFilesInstalled())
        GTEST_SKIP() << "no zone files in " << Zones;
    const struct {
        const char* name;
        bool inPlace;
    } changes[] = {{"replaced by another file", false}, {"rewritten in place", true}};
    const SystemClock clock;
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        const testing::TemporaryFolder folder("quelton-zone");
        const fs::path zone = folder / "localtime";
        fs::copy_file(Zones / "UTC", zone);
        ScopedTimeZone tz(zone.c_str());
        const double tolerance = 0.5 / MSecsPerDay;
        long long before = unixMsecsNow();
        EXPECT_GE(clock.now(), localDays(before, 0) - tolerance);
        EXPECT_LE(clock.now(), localDays(unixMsecsNow(), 0) + tolerance);

        if (change.inPlace) {
            testing::writeBytes(zone, testing::readBytes(Zones / "Asia/Tokyo"));
        } else {
            fs::copy_file(Zones / "Asia/Tokyo", folder / "new");
            fs::rename(folder / "new", zone);
        }
        before = unixMsecsNow();
        const TDateTime reading = clock.now();
        EXPECT_GE(reading, localDays(before, 9) - tolerance) << "the zone stayed UTC";
        EXPECT_LE(reading, localDays(unixMsecsNow(), 9) + tolerance);
    }
}

// Reads the clock on a thread of its own, so that a clock held by its zone file fails the test
// rather than hanging it: nothing within five seconds, and a reader waiting on a FIFO at `zone`
// is let go by opening the FIFO for writing.
std::optional<TDateTime> readClockWithin5s(const SystemClock& clock, const fs::path& zone)
{
    std::packaged_task<TDateTime()> task([&clock] { return clock.now(); });
    std::future<TDateTime> reading = task.get_future();
    std::thread reader(std::move(task));
    const bool answered = reading.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!answered) {
        const int writer = ::open(zone.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    reader.join();
    if (!answered)
        return std::nullopt;
    return reading.get();
}

// A zone file that becomes something other than a regular file, whatever links lead to it (a
// FIFO, which would hold a reader for ever; a folder; a device), is not read: the clock goes on
// in the zone it had, says so once on stderr, and reads a real zone file put back.
TEST(SystemClock, KeepsItsZoneWhileTheZoneFileIsNoRegularFile)
{
    if (!ZoneFilesInstalled())
        GTEST_SKIP() << "no zone files in " << Zones;
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
    } strangers[] = {
        {"a FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"a folder", [](const fs::path& at) { fs::create_directory(at); }},
        {"a link to a device", [](const fs::path& at) { fs::create_symlink("/dev/null", at); }},
    };
    const SystemClock clock;
    const double tolerance = 0.5 / MSecsPerDay;
    for (const auto& stranger : strangers) {
        SCOPED_TRACE(stranger.name);
        const testing::TemporaryFolder folder("quelton-zone");
        const fs::path zone = folder / "localtime";
        fs::copy_file(Zones / "Asia/Tokyo", zone);
        ScopedTimeZone tz(zone.c_str());
        long long before = unixMsecsNow();
        EXPECT_GE(clock.now(), localDays(before, 9) - tolerance);

        fs::remove(zone);
        stranger.make(zone);
        ::testing::internal::CaptureStderr();
        before = unixMsecsNow();
        const std::optional<TDateTime> first = readClockWithin5s(clock, zone);
        const std::optional<TDateTime> second = readClockWithin5s(clock, zone);
        const long long after = unixMsecsNow();
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (!first || !second) {
            ADD_FAILURE() << "the clock waits on the zone file";
            continue;
        }
        EXPECT_GE(*first, localDays(before, 9) - tolerance) << "the zone did not stay Tokyo's";
        EXPECT_LE(*second, localDays(after, 9) + tolerance) << "the zone did not stay Tokyo's";
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_THAT(said, ::testing::StartsWith("quelton: the time zone file " + zone.string()
                                                + " is not a regular file"));

        fs::remove(zone);
        fs::copy_file(Zones / "UTC", zone);
        before = unixMsecsNow();
        const std::optional<TDateTime> back = readClockWithin5s(clock, zone);
        ASSERT_TRUE(back);
        EXPECT_GE(*back, localDays(before, 0) - tolerance) << "the zone put back was not read";
        EXPECT_LE(*back, localDays(unixMsecsNow(), 0) + tolerance) << "the zone put back was not read";
    }
}

// The zone file swapped back and forth between a real zone file and a FIFO as fast as it goes,
// while the clock reads: whenever the clock looks and the C library then reads, the file may have
// changed in between, and no reading may wait on the FIFO for it. The zone files read hold one
// descriptor between them, however many there were.
TEST(SystemClock, NeverWaitsOnAZoneFileSwappedWithAFifoWhileItReads)
{
    if (!ZoneFilesInstalled())
        GTEST_SKIP() << "no zone files in " << Zones;
    const testing::TemporaryFolder folder("quelton-zone");
    const fs::path zone = folder / "localtime";
    const fs::path regular = folder / "tokyo";
    const fs::path fifo = folder / "fifo";
    fs::copy_file(Zones / "Asia/Tokyo", regular);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::copy_file(regular, zone);
    ScopedTimeZone tz(zone.c_str());
    const SystemClock clock;

    const auto openDescriptors = [] {
        const fs::directory_iterator fds("/proc/self/fd");
        return std::distance(begin(fds), end(fds));
    };
    clock.now();
    const auto descriptorsBefore = openDescriptors();
    std::atomic<bool> reading{true};
    // Each of the two stays where it is under its own name too (a second link), so that a reader
    // held on the FIFO can be let go through `fifo`.
    std::thread swapper([&] {
        const fs::path next = folder / "next";
        for (bool toFifo = true; reading; toFifo = !toFifo) {
            if (::link((toFifo ? fifo : regular).c_str(), next.c_str()) == 0)
                ::rename(next.c_str(), zone.c_str());
        }
    });
    ::testing::internal::CaptureStderr();
    int answered = 0;
    for (; answered < 2000; ++answered) {
        if (!readClockWithin5s(clock, fifo))
            break;
    }
    reading = false;
    swapper.join();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answered, 2000) << "the clock waited on the FIFO at reading " << answered;
    EXPECT_EQ(openDescriptors(), descriptorsBefore) << "each zone file read holds a descriptor of its own";
}

} // namespace
} // namespace quelton
