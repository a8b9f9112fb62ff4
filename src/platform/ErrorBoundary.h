// The one way every event handler is reached: nothing that a handler throws may cross Qt's
// event loop, so whatever escapes goes to the application's default exception report.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace quelton {

// Runs the handler; any exception that escapes it is reported and swallowed.
void runGuarded(const std::function<void()>& handler) noexcept;

namespace detail {

// Calls the handler with the signal's arguments, or without any when it takes none.
template <class F, class... Args>
void invokeHandler(F& handler, Args&&... args)
{
    if constexpr (std::is_invocable_v<F&, Args...>)
        std::invoke(handler, std::forward<Args>(args)...);
    else
        std::invoke(handler);
}

} // namespace detail

// Wraps a callable so that each call goes through runGuarded; for connecting Qt signals. A
// handler that takes no arguments may be connected to a signal that has some.
template <class F>
auto guarded(F handler)
{
    return [handler = std::move(handler)](auto&&... args) mutable {
        runGuarded([&] { detail::invokeHandler(handler, std::forward<decltype(args)>(args)...); });
    };
}

} // namespace quelton
