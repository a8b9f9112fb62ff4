// The error boundary every Qt handler goes through: what escapes a handler is reported, never rethrown.
#include "platform/base/ErrorBoundary.h"

#include <QtGlobal>

#include <utility>

namespace quelton {

namespace {

ExceptionReporter installedReporter;

// With no reporter installed (early start-up, after the application has gone) there is no box
// to show, so the error at least leaves a trace.
void warnUnreported(const std::exception_ptr& error) noexcept
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& escaped) {
        qWarning("Unhandled error: %s", escaped.what());
    } catch (...) {
        qWarning("Unhandled error of unknown type");
    }
}

} // namespace

ScopedExceptionReporter::ScopedExceptionReporter(ExceptionReporter reporter)
    : m_previous(std::exchange(installedReporter, std::move(reporter)))
{
}

ScopedExceptionReporter::~ScopedExceptionReporter()
{
    installedReporter = std::move(m_previous);
}

void runGuarded(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // The report itself may fail (a dialog that throws); that must not escape either.
        try {
            // A copy: the reporter may run events that install or remove reporters meanwhile.
            const ExceptionReporter reporter = installedReporter;
            if (reporter)
                reporter(error);
            else
                warnUnreported(error);
        } catch (...) {
            qWarning("An error occurred while reporting an error");
        }
    }
}

} // namespace quelton
