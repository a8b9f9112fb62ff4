// The one way every event handler is reached: nothing that a handler throws may cross Qt's
// event loop, so whatever escapes goes to the application's default exception report.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace quelton {

// Runs the handler; any exception that escapes it is reported and swallowed.
void runGuarded(const std::function<void()>& handler) noexcept;

// Wraps a callable so that each call goes through runGuarded; for connecting Qt signals. A
// handler that takes no arguments may be connected to a signal that has some.
template <class F>
auto guarded(F handler)
{
    return [handler = std::move(handler)](auto&&... args) mutable {
        runGuarded([&] {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>)
                handler(std::forward<decltype(args)>(args)...);
            else
                handler();
        });
    };
}

} // namespace quelton
