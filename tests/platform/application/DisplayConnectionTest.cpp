// The platform plugin chosen from the session's environment when the user has chosen none.
#include "platform/application/DisplayConnection.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

namespace quelton::testing {
namespace {

// The environment is a map, so a variable can be absent or present with an empty value, and the
// two can be tested apart.
struct SessionCase {
    const char* name;
    std::map<std::string, QByteArray> environment;
    QByteArray expected;
};

// Stands in the same namespace as the struct so that googletest finds it, and shortens a failure
// to the name of the case.
void PrintTo(const SessionCase& session, std::ostream* out)
{
    *out << session.name;
}

class ChooseDisplayPlatform : public ::testing::TestWithParam<SessionCase> {};

// A platform chosen by the user gives an empty result, which leaves the choice alone. Otherwise a
// non-empty DISPLAY puts xcb first, with wayland after it in a Wayland session; Qt tries such a
// list in order.
TEST_P(ChooseDisplayPlatform, PrefersX11WhereverThereIsAnXDisplay)
{
    const SessionCase& session = GetParam();
    // The lookup is passed in as a function, so the cases neither read nor change the real
    // environment of the test process.
    const QByteArray chosen = chooseDisplayPlatform([&](const char* name) {
        const auto found = session.environment.find(name);
        return found == session.environment.end() ? QByteArray() : found->second;
    });
    EXPECT_EQ(chosen.toStdString(), session.expected.toStdString());
}

// The case names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Sessions, ChooseDisplayPlatform,
    ::testing::Values(
        SessionCase{"X11Session", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, "xcb"},
        SessionCase{"WaylandWithXWayland",
                    {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}},
                    "xcb;wayland"},
        SessionCase{"WaylandWithoutXDisplay", {{"WAYLAND_DISPLAY", "wayland-0"}}, "wayland"},
        SessionCase{"WaylandSessionWithDefaultDisplayName", {{"XDG_SESSION_TYPE", "wayland"}}, "wayland"},
        SessionCase{"UserChoseAPlatform",
                    {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}},
                    ""},
        SessionCase{"EmptyDisplayIsNoDisplay", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "wayland-1"}}, "wayland"},
        SessionCase{"NoDisplayAtAll", {}, ""}),
    [](const ::testing::TestParamInfo<SessionCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace quelton::testing
