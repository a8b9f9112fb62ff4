// The one way every event handler is reached: nothing that a handler throws may cross Qt's
// event loop, so whatever escapes goes to the reporter the application installed.
#pragma once

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace quelton {

// Receives an exception that escaped a handler. The application installs the one that shows its
// default exception report.
using ExceptionReporter = std::function<void(std::exception_ptr)>;

// Installs a reporter for its lifetime and puts the previous one back on destruction. Without
// any, an escaped exception is written to Qt's warning output (stderr unless redirected).
class ScopedExceptionReporter {
public:
    explicit ScopedExceptionReporter(ExceptionReporter reporter);
    ~ScopedExceptionReporter();
    ScopedExceptionReporter(const ScopedExceptionReporter&) = delete;
    ScopedExceptionReporter& operator=(const ScopedExceptionReporter&) = delete;

private:
    ExceptionReporter m_previous;
};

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
