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

// The clock started at 14:58:50 UTC with TZ naming a zone file of its own, a copy of UTC's.
class TimeZoneChange : public ClockScenario {
protected:
    void SetUp() override
    {
        if (!fs::exists(Zones / "UTC") || !fs::exists(Zones / "Asia/Tokyo"))
            GTEST_SKIP() << "no zone files in " << Zones;
        StartDesktop();
        InstallProgram(true);
        WriteSettingsOfAnEarlierRun();
        Zone = Desktop->folder() / "localtime";
        fs::copy_file(Zones / "UTC", Zone);
        ProgramEnvironment.push_back("TZ=" + Zone.string());
        StartProgram("2026-12-18 14:58:50");
        WaitForMainWindowWhere([&](const AccessibleWindow&) { return Shows(std::regex("14:5[89]:[0-9]{2}")); },
                               "the clock shows the time in UTC");
    }

    // Puts Tokyo's zone (nine hours ahead) in the zone file's place, as a tool that sets the
    // system's zone replaces /etc/localtime, and expects the clock to show it within two seconds.
    void ExpectTokyoWithinTwoSecondsOfItsZoneFile()
    {
        fs::copy_file(Zones / "Asia/Tokyo", Desktop->folder() / "localtime.new");
        fs::rename(Desktop->folder() / "localtime.new", Zone);
        EXPECT_TRUE(waitUntil(std::chrono::seconds(2),
                              [&] { return Shows(std::regex("23:5[89]:[0-9]{2}|0?0:0[0-9]:[0-9]{2}")); },
                              Probe.get()))
            << "the clock still shows " << (TimeLabel(MainWindowNow()) ? TimeLabel(MainWindowNow())->name : "nothing");
    }

    bool Shows(const std::regex& time)
    {
        const std::optional<AccessibleNode> label = TimeLabel(MainWindowNow());
        return label && std::regex_match(label->name, time);
    }

    fs::path Zone;
};

TEST_F(TimeZoneChange, TheRunningClockFollowsAReplacedZoneFileWithinTwoSeconds)
{
    ExpectTokyoWithinTwoSecondsOfItsZoneFile();
}

// The zone file becomes a FIFO under the running clock, which would hold any reader that opens
// it: the clock ticks on in the zone it had, its window answers, and it says so once; a real
// zone file put back is read at once.
TEST_F(TimeZoneChange, AZoneFileThatBecomesAFifoLeavesTheClockTickingInItsZone)
{
    const fs::path fifo = Desktop->folder() / "localtime.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::rename(fifo, Zone);
    const PingWatch pings(MainXWindow(), std::chrono::milliseconds(100));
    ASSERT_EQ(pings.error(), "");
    WaitForTwoTicks();
    EXPECT_TRUE(Shows(std::regex("1[45]:[0-9]{2}:[0-9]{2}"))) << "the clock left UTC";
    const PingWatch::Figures answers = pings.figures();
    EXPECT_GT(answers.answered, 0) << "the window does not answer";
    EXPECT_LT(answers.longest, std::chrono::seconds(1)) << "the window did not answer for so long";

    ExpectTokyoWithinTwoSecondsOfItsZoneFile();

    std::ifstream logFile(Desktop->folder() / "quelton.log");
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    const std::string said = "quelton: the time zone file " + Zone.string() + " is not a regular file";
    const std::size_t first = log.find(said);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(said, first + 1), std::string::npos) << "said more than once:\n" << log;
}

} // namespace
} // namespace quelton::testing
