// The steps of a test against a real window manager, from inside the program under test:
// running the program until a condition holds, a round trip after which every request made so
// far is handled, and the user's pointer.
#pragma once

#include "x11/XProbe.h"

#include <QAbstractNativeEventFilter>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace quelton::testing {

// Generous, for a loaded machine: every wait polls its condition and ends as soon as it holds.
constexpr int StepMsecs = 10000;

// Runs the program until the condition holds; false once the step's time is up.
bool RunUntil(const std::function<bool()>& condition);

// Moves the pointer to the point on the screen, then presses, releases or clicks ("mousedown",
// "mouseup", "click") button 1 there when asked to.
void PointerTo(QPoint at, const char* button = nullptr);

// "x,y wxh", for messages.
std::string Text(const QRect& r);

// Whether the form waits for the window system to be quiet before it acts on what it did.
bool WindowSystemChangePending(const QWidget& form);

// Knows when the window manager has handled every request made of it so far and the program
// has read all the window manager sent and acted on it.
class WindowManagerRoundTrip final : public QAbstractNativeEventFilter {
public:
    WindowManagerRoundTrip(XProbe& probe, std::uint32_t window);
    ~WindowManagerRoundTrip() override;
    WindowManagerRoundTrip(const WindowManagerRoundTrip&) = delete;
    WindowManagerRoundTrip& operator=(const WindowManagerRoundTrip&) = delete;

    // Makes the round trip, then waits until `programSettled` holds too. Returns an empty
    // string once done, otherwise which side did not answer in time.
    std::string run(const std::function<bool()>& programSettled);

    // Counts the notices of the test's own property that reach the program's connection.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override;

private:
    XProbe& m_probe;
    std::uint32_t m_window;
    std::uint32_t m_atom;
    int m_touches = 0;
};

} // namespace quelton::testing
