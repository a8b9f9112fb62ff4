// Steps against the window manager: the program runs its event loop until a condition holds, a
// marker state and a property of the test's own show when every earlier request is through, and
// xdotool moves and presses the pointer.
#include "x11/WindowManagerSteps.h"

#include "platform/windowsystem/WindowSystemSync.h"
#include "support/RunUntil.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <sstream>

namespace quelton::testing {

// Waits on the window manager without stopping the program: RunUntil lends the program's event
// loop to a condition for at most StepMsecs. A WindowManagerRoundTrip is installed as a native
// event filter for its lifetime, so nativeEventFilter counts property notices while run() waits
// inside RunUntil. The rest places the pointer and puts state into words for failure messages.
bool RunUntil(const std::function<bool()>& condition)
{
    return runUntil(condition, StepMsecs);
}

// Blocks until xdotool exits, so the program sees the pointer's events in a later RunUntil. A
// failed assertion leaves just this function; the caller goes on.
void PointerTo(QPoint at, const char* button)
{
    QStringList arguments{QStringLiteral("mousemove"), QString::number(at.x()),
                          QString::number(at.y())};
    // xdotool chains commands: (130, 200) with "click" becomes "mousemove 130 200 click 1".
    if (button)
        arguments << QString::fromLatin1(button) << QStringLiteral("1");
    QProcess xdotool;
    xdotool.start(QStringLiteral(QUELTON_XDOTOOL), arguments);
    ASSERT_TRUE(xdotool.waitForFinished(StepMsecs)) << arguments.join(u' ').toStdString();
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

std::string Text(const QRect& r)
{
    std::ostringstream out;
    out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    return out.str();
}

bool WindowSystemChangePending(const QWidget& form)
{
    const WindowSystemSync* sync = WindowSystemSync::of(form);
    return sync && sync->changePending();
}

WindowManagerRoundTrip::WindowManagerRoundTrip(XProbe& probe, std::uint32_t window)
    : m_probe(probe), m_window(window), m_atom(probe.touchAtom())
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowManagerRoundTrip::~WindowManagerRoundTrip()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowManagerRoundTrip::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
    if (type != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client and is no part of the type.
    if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
        const auto* notice = static_cast<const xcb_property_notify_event_t*>(message);
        if (notice->window == m_window && notice->atom == m_atom)
            ++m_touches;
    }
    return false;
}

std::string WindowManagerRoundTrip::run(const std::function<bool()>& programSettled)
{
    // Asks for the opposite of the present state, so a marker left by an earlier run cannot end
    // the wait early.
    const bool marker = !m_probe.hasMarker(m_window);
    m_probe.setMarker(m_window, marker);
    if (!RunUntil([&] { return m_probe.hasMarker(m_window) == marker; }))
        return "the window manager does not answer";
    // Taken before the touch, so that its notice has to raise the count.
    const int before = m_touches;
    m_probe.touch(m_window);
    if (!RunUntil([&] { return m_touches > before && programSettled(); }))
        return "the program does not settle";
    return {};
}

} // namespace quelton::testing
