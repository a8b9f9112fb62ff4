// Tests of one clock per folder: the folder's holder, a later start that reaches it, and a
// holder that was killed.
#include "platform/application/SingleInstance.h"

#include "platform/application/Application.h"
#include "platform/widgets/Form.h"
#include "support/RunUntil.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace quelton {
namespace {

using testing::TemporaryFolder;
using testing::runUntil;
namespace fs = std::filesystem;

// Each test builds SingleInstance objects on a temporary folder, and every object stands for one
// clock. A claim lasts as long as its object, so scopes and construction order decide who holds:
// the first object built claims the folder, and one built while it lives finds the folder held.
// That later object can then ask the holder to show itself, waiting at most ReachTimeout. Only the
// test of a killed holder needs a second process, since a destructor would otherwise give the
// claim back.
constexpr std::chrono::seconds ReachTimeout(5);

TEST(SingleInstance, TheFirstClaimHoldsTheFolderUnderEverySpellingUntilItGoes)
{
    TemporaryFolder folder("quelton-instance");
    fs::create_directory(folder / "clock");
    fs::create_directory(folder / "other");
    fs::create_directory_symlink(folder / "clock", folder / "link");
    const std::string clock = (folder / "clock").string();
    {
        const SingleInstance first(clock + "/");
        EXPECT_FALSE(first.anotherClockHolds());
        // One folder written four ways: with and without the closing separator, through a symbolic
        // link, and with "./" inside. Each `later` goes at the end of its round, and its going
        // must not free the claim that `first` still has.
        for (const std::string& spelling :
             {clock + "/", clock, (folder / "link").string() + "/", folder.withSeparator() + "./clock/"}) {
            SCOPED_TRACE(spelling);
            const SingleInstance later(spelling);
            EXPECT_TRUE(later.anotherClockHolds());
            EXPECT_EQ(SingleInstance::socketName(spelling), SingleInstance::socketName(clock + "/"));
        }
        const SingleInstance elsewhere((folder / "other").string() + "/");
        EXPECT_FALSE(elsewhere.anotherClockHolds());
        EXPECT_NE(SingleInstance::socketName((folder / "other").string()), SingleInstance::socketName(clock));
    }
    const SingleInstance next(clock + "/");
    EXPECT_FALSE(next.anotherClockHolds()) << "the folder is free once its clock has gone";
}

TEST(SingleInstance, AFolderThatCannotBeLockedRunsEveryClockUnclaimed)
{
    TemporaryFolder folder("quelton-instance");
    const std::string missing = (folder / "missing").string() + "/";
    // Both objects live at once on a folder that was never created, so a lock that cannot be taken
    // must not be read as a lock held by another.
    const SingleInstance first(missing);
    const SingleInstance second(missing);
    EXPECT_FALSE(first.anotherClockHolds());
    EXPECT_FALSE(second.anotherClockHolds());
}

TEST(SingleInstance, ALaterStartReachesTheHolderWhichRestoresItsMinimisedWindow)
{
    TemporaryFolder folder("quelton-instance");
    TApplication app;
    TForm* form = nullptr;
    app.CreateForm(form);
    form->show();
    app.Minimize();
    ASSERT_TRUE(app.IsMinimized());

    const SingleInstance holder(folder.withSeparator());
    const SingleInstance later(folder.withSeparator());
    ASSERT_TRUE(later.anotherClockHolds());
    EXPECT_TRUE(later.askRunningClockToShow(ReachTimeout));

    // The answer above says only that the holder was reached; the restored window is awaited here
    // with the event loop running.
    EXPECT_TRUE(runUntil([&] { return !app.IsMinimized(); }, 5000)) << "the window stays minimised";
    EXPECT_TRUE(form->isVisible());
}

// The lock goes with the process however it ends; the socket it leaves behind is taken over.
TEST(SingleInstance, AKilledHolderLeavesTheFolderFreeForTheNextClock)
{
    TemporaryFolder folder("quelton-instance");
    // The child sends one byte through this pipe once its claim is settled, so the parent cannot
    // try the folder too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const SingleInstance claimed(folder.withSeparator());
        const char held = claimed.anotherClockHolds() ? 'n' : 'y';
        [[maybe_unused]] const ssize_t told = ::write(ready[1], &held, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    // The parent's write end is closed by now, so a child that died unheard gives end of file and
    // a failed check, not an endless wait.
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(held, 'y');

    {
        const SingleInstance whileAlive(folder.withSeparator());
        EXPECT_TRUE(whileAlive.anotherClockHolds());
    }
    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    int status = 0;
    // A signal is only sent by kill(); waiting for the child makes sure that its lock has gone
    // before the next claim.
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);

    const SingleInstance next(folder.withSeparator());
    EXPECT_FALSE(next.anotherClockHolds());
    const SingleInstance later(folder.withSeparator());
    ASSERT_TRUE(later.anotherClockHolds());
    EXPECT_TRUE(later.askRunningClockToShow(ReachTimeout)) << "the next clock listens in its place";
}

} // namespace
} // namespace quelton
