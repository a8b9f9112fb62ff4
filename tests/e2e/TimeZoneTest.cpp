// The built clock when the system's time zone changes under it: its time follows at its next
// tick, as a program started then would show it.
#include "e2e/ClockScenario.h"
#include "e2e/Waiting.h"

#include <gtest/gtest.h>

#include <filesystem>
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

} // namespace
} // namespace quelton::testing
