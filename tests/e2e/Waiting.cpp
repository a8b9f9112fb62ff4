// The one loop behind every wait of the scenarios.
#include "e2e/Waiting.h"

#include "x11/XProbe.h"

#include <algorithm>
#include <thread>

namespace quelton::testing {

namespace {

// How often a condition that nothing announces is looked at again.
constexpr std::chrono::milliseconds LookAgain{15};

} // namespace

bool waitUntil(std::chrono::milliseconds timeout, const std::function<bool()>& condition,
               XProbe* wake)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        const auto pause = std::min(left, LookAgain);
        if (wake)
            wake->waitForActivity(static_cast<int>(pause.count()));
        else
            std::this_thread::sleep_for(pause);
    }
}

} // namespace quelton::testing
