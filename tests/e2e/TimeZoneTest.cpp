// The built clock when the system's time zone changes under it: its time follows at its next
// tick, as a program started then would show it.
#include "e2e/ClockScenario.h"
#include "e2e/PingWatch.h"
#include "e2e/Waiting.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace quelton::testing {
namespace {

namespace fs = std::filesystem;

const fs::path Zones = "/usr/share/zoneinfo";

class TimeZoneChange : public ClockScenario {};

// The zone file TZ names is replaced, UTC by Tokyo (nine hours ahead), as a tool that sets the
// system's zone replaces /etc/localtime: the running clock shows Tokyo's time within two seconds.
TEST_F(TimeZoneChange, TheRunningClockFollowsAReplacedZoneFileWithinTwoSeconds)
{
    if (!fs::exists(Zones / "UTC") || !fs::exists(Zones / "Asia/Tokyo"))
        GTEST_SKIP() << "no zone files in " << Zones;
    StartDesktop();
    InstallProgram(true);
    // Settings of an earlier run, so that no question comes before the window.
    WriteAppFile("alarm.ini", AppDir() + "alarm.wav\r\nSwitch off stove \r\n~\r\n");
    WriteAppFile("font.#", FontRecordBytes("DejaVu Sans", 20, 0, WindowTextColour));
    const fs::path zone = Desktop->folder() / "localtime";
    fs::copy_file(Zones / "UTC", zone);
    ProgramEnvironment.push_back("TZ=" + zone.string());
    StartProgram("2026-12-18 14:58:50");

    const auto shows = [&](const std::regex& time) {
        const std::optional<AccessibleNode> label = TimeLabel(MainWindowNow());
        return label && std::regex_match(label->name, time);
    };
    WaitForMainWindowWhere([&](const AccessibleWindow&) { return shows(std::regex("14:5[89]:[0-9]{2}")); },
                           "the clock shows the time in UTC");

    fs::copy_file(Zones / "Asia/Tokyo", Desktop->folder() / "localtime.new");
    fs::rename(Desktop->folder() / "localtime.new", zone);
    EXPECT_TRUE(waitUntil(std::chrono::seconds(2), [&] { return shows(std::regex("23:5[89]:[0-9]{2}")); },
                          Probe.get()))
        << "the clock still shows " << (TimeLabel(MainWindowNow()) ? TimeLabel(MainWindowNow())->name : "nothing");
}

// The zone file becomes a FIFO under the running clock, which would hold any reader that opens
// it: the clock ticks on in the zone it had, its window answers, and it says so once; a real
// zone file put back is read at once.
TEST_F(TimeZoneChange, AZoneFileThatBecomesAFifoLeavesTheClockTickingInItsZone)
{
    if (!fs::exists(Zones / "UTC") || !fs::exists(Zones / "Asia/Tokyo"))
        GTEST_SKIP() << "no zone files in " << Zones;
    StartDesktop();
    InstallProgram(true);
    WriteAppFile("alarm.ini", AppDir() + "alarm.wav\r\nSwitch off stove \r\n~\r\n");
    WriteAppFile("font.#", FontRecordBytes("DejaVu Sans", 20, 0, WindowTextColour));
    const fs::path zone = Desktop->folder() / "localtime";
    fs::copy_file(Zones / "UTC", zone);
    ProgramEnvironment.push_back("TZ=" + zone.string());
    StartProgram("2026-12-18 14:58:50");

    const auto shows = [&](const std::regex& time) {
        const std::optional<AccessibleNode> label = TimeLabel(MainWindowNow());
        return label && std::regex_match(label->name, time);
    };
    const std::regex utc("1[45]:[0-9]{2}:[0-9]{2}");
    WaitForMainWindowWhere([&](const AccessibleWindow&) { return shows(utc); }, "the clock shows the time in UTC");

    const fs::path fifo = Desktop->folder() / "localtime.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::rename(fifo, zone);
    const PingWatch pings(MainXWindow(), std::chrono::milliseconds(100));
    ASSERT_EQ(pings.error(), "");
    WaitForTwoTicks();
    EXPECT_TRUE(shows(utc)) << "the clock left UTC";
    const PingWatch::Figures answers = pings.figures();
    EXPECT_GT(answers.answered, 0) << "the window does not answer";
    EXPECT_LT(answers.longest, std::chrono::seconds(1)) << "the window did not answer for so long";

    fs::copy_file(Zones / "Asia/Tokyo", Desktop->folder() / "localtime.new");
    fs::rename(Desktop->folder() / "localtime.new", zone);
    EXPECT_TRUE(waitUntil(std::chrono::seconds(2), [&] { return shows(std::regex("0?0:[0-9]{2}:[0-9]{2}|23:5[89]:[0-9]{2}")); },
                          Probe.get()))
        << "the clock still shows " << (TimeLabel(MainWindowNow()) ? TimeLabel(MainWindowNow())->name : "nothing");

    std::ifstream logFile(Desktop->folder() / "quelton.log");
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    const std::string said = "quelton: the time zone file " + zone.string() + " is not a regular file";
    const std::size_t first = log.find(said);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(said, first + 1), std::string::npos) << "said more than once:\n" << log;
}

} // namespace
} // namespace quelton::testing
