// Waiting for what a scenario expects: each wait looks again at its condition as soon as
// something may have changed, and gives up at its own bounded timeout.
#pragma once

#include <chrono>
#include <functional>

namespace quelton::testing {

class XProbe;

// Generous, for a loaded machine: a wait ends as soon as its condition holds.
constexpr std::chrono::milliseconds StartTimeout{20000};
constexpr std::chrono::milliseconds StepTimeout{10000};

// Whether the condition came to hold before the timeout. With a probe, news from the X server
// wakes the wait at once; otherwise, and between such news, it looks again every few
// milliseconds.
bool waitUntil(std::chrono::milliseconds timeout, const std::function<bool()>& condition,
               XProbe* wake = nullptr);

} // namespace quelton::testing
