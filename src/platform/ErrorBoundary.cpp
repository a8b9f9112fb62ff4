// The error boundary every Qt handler goes through: what escapes a handler is reported, never rethrown.
#include "ErrorBoundary.h"

#include "Application.h"

#include <QtGlobal>

#include <exception>

namespace quelton {

namespace {

// Without an application object (early start-up, some tests) there is no box to show.
void warnUnreported() noexcept
{
    try {
        throw;
    } catch (const std::exception& error) {
        qWarning("Unhandled error: %s", error.what());
    } catch (...) {
        qWarning("Unhandled error of unknown type");
    }
}

} // namespace

void runGuarded(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        // The report itself may fail (a dialog that throws); that must not escape either.
        try {
            if (Application)
                Application->HandleException();
            else
                warnUnreported();
        } catch (...) {
            qWarning("An error occurred while reporting an error");
        }
    }
}

} // namespace quelton
