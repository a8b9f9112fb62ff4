// Tests of the error boundary on its own: nothing a handler throws gets past it, and it goes to
// the reporter installed, or to the warning output when there is none.
#include "platform/base/ErrorBoundary.h"

#include "core/Errors.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QSpinBox>
#include <QString>
#include <QTimer>
#include <QtGlobal>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace quelton {
namespace {

// What an exception says: its message, or "?" for one of another type.
std::string describe(const std::exception_ptr& error)
{
    try {
        // Rethrowing is the only standard way to look inside an exception_ptr. The pointer must
        // not be null, since rethrowing a null one is undefined behaviour.
        std::rethrow_exception(error);
    } catch (const std::exception& escaped) {
        return escaped.what();
    } catch (...) {
        return "?";
    }
}

// A reporter that notes what reaches it, installed for the test's lifetime.
class RunGuarded : public ::testing::Test {
protected:
    std::vector<std::string> reported;
    // Declared after the vector it writes to, so it is destroyed first and the lambda never sees a
    // dead vector.
    ScopedExceptionReporter reporter{[this](const std::exception_ptr& error) { reported.push_back(describe(error)); }};
};

// Collects Qt's warning output for its lifetime.
class WarningCapture {
public:
    // The collected lines are static and outlive each capture, so they are cleared here; otherwise
    // a test would also see the warnings of an earlier one.
    WarningCapture() : m_previous(qInstallMessageHandler(&WarningCapture::collect)) { lines().clear(); }
    ~WarningCapture() { qInstallMessageHandler(m_previous); }
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    // Qt takes a plain function pointer as message handler, which can carry no object, so the
    // handler reaches its storage through this static function.
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> collected;
        return collected;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        // Messages of other types are dropped, not passed on to the previous handler, while a
        // capture is alive.
        if (type == QtWarningMsg)
            lines().push_back(message.toStdString());
    }

    QtMessageHandler m_previous;
};

TEST_F(RunGuarded, RunsTheHandlerAndReportsNothingWhenItSucceeds)
{
    int calls = 0;
    runGuarded([&calls] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(reported.empty());
}

TEST_F(RunGuarded, HandsEachEscapedErrorToTheReporterOnce)
{
    runGuarded([] { throw EFOpenError("Cannot open file /x/alarm.ini"); });
    // An int is not derived from std::exception, so it takes the catch-all branch of describe and
    // is noted as "?".
    runGuarded([] { throw 7; });
    EXPECT_EQ(reported, (std::vector<std::string>{"Cannot open file /x/alarm.ini", "?"}));
}

TEST_F(RunGuarded, AnErrorWhileReportingDoesNotEscapeAndLeavesATrace)
{
    const WarningCapture warnings;
    // Installed on top of the fixture's reporter, so this one receives "first" and throws in its
    // turn.
    const ScopedExceptionReporter failing([](const std::exception_ptr&) {
        throw std::runtime_error("the box itself failed");
    });
    runGuarded([] { throw std::runtime_error("first"); });
    EXPECT_EQ(WarningCapture::lines(), std::vector<std::string>{"An error occurred while reporting an error"});
}

TEST_F(RunGuarded, AReporterInstalledLaterServesUntilItGoesThenThePreviousOneAgain)
{
    std::vector<std::string> inner;
    {
        const ScopedExceptionReporter nested(
            [&inner](const std::exception_ptr& error) { inner.push_back(describe(error)); });
        runGuarded([] { throw std::runtime_error("while nested"); });
    }
    // The inner scope has ended, so this error must land in the fixture's list and leave the inner
    // one at its single entry.
    runGuarded([] { throw std::runtime_error("after"); });
    EXPECT_EQ(inner, std::vector<std::string>{"while nested"});
    EXPECT_EQ(reported, std::vector<std::string>{"after"});
}

TEST(RunGuardedWithoutReporter, SwallowsTheErrorAndWritesAWarning)
{
    const WarningCapture warnings;
    runGuarded([] { throw std::runtime_error("nobody to tell"); });
    runGuarded([] { throw 1; });
    EXPECT_EQ(WarningCapture::lines(),
              (std::vector<std::string>{"Unhandled error: nobody to tell", "Unhandled error of unknown type"}));
}

TEST_F(RunGuarded, ErrorFromAQtSignalDoesNotLeaveTheEventLoop)
{
    QEventLoop loop;
    bool ranAfter = false;
    QTimer::singleShot(0, &loop, guarded([] { throw std::runtime_error("from a timer"); }));
    // Queued behind the throwing handler, this one runs only if the loop survived the error. Its
    // quit makes exec return 0.
    QTimer::singleShot(0, &loop, [&] {
        ranAfter = true;
        loop.quit();
    });
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_TRUE(ranAfter);
    EXPECT_EQ(reported, std::vector<std::string>{"from a timer"});
}

TEST_F(RunGuarded, GuardedPassesSignalArgumentsOrDropsThemForAHandlerWithout)
{
    QSpinBox spin;
    int received = -1;
    int plainCalls = 0;
    QObject::connect(&spin, &QSpinBox::valueChanged, &spin, guarded([&received](int value) { received = value; }));
    QObject::connect(&spin, &QSpinBox::valueChanged, &spin, guarded([&plainCalls] { ++plainCalls; }));
    // A new spin box holds 0, so 5 is a real change and emits valueChanged; setting 0 would emit
    // nothing. Both connections are direct within one thread, so the handlers have run when
    // setValue returns.
    spin.setValue(5);
    EXPECT_EQ(received, 5);
    EXPECT_EQ(plainCalls, 1);
}

} // namespace
} // namespace quelton
