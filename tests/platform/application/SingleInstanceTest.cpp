// Tests of one clock per folder: the folder's holder, a later start that reaches it, a holder
// that was killed, and neighbours (another user, a long runtime folder, a taken name) that must
// neither block the owner's clock nor keep a later start from reaching it.
#include "platform/application/SingleInstance.h"

#include "platform/application/Application.h"
#include "platform/widgets/Form.h"
#include "support/RunUntil.h"
#include "support/TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quelton {
namespace {

using ::testing::HasSubstr;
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

// Sets (or with nullopt removes) an environment variable for the lifetime of a test.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_previous = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_previous)
            ::setenv(m_name, m_previous->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_previous;
};

// Every test has a runtime folder of its own (mkdtemp makes it 0700), so none sees another's.
class SingleInstanceTest : public ::testing::Test {
protected:
    TemporaryFolder runtime{"quelton-runtime"};
    ScopedVariable runtimeVariable{"XDG_RUNTIME_DIR", runtime.path().string()};
    TemporaryFolder folder{"quelton-instance"};
};

// A process of its own that does `act` (as "nobody" when asked, and the test runs as root),
// tells the test whether that worked, and then keeps what it holds until the test ends it.
class Neighbour {
public:
    Neighbour(bool asNobody, const std::function<bool()>& act)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            if (asNobody)
                testing::dropPrivilegesIfRoot();
            const char done = act() ? 'y' : 'n';
            [[maybe_unused]] const ssize_t told = ::write(ready[1], &done, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char done = 0;
        m_ready = m_pid > 0 && ::read(ready[0], &done, 1) == 1 && done == 'y';
        ::close(ready[0]);
    }
    ~Neighbour() { end(); }
    Neighbour(const Neighbour&) = delete;
    Neighbour& operator=(const Neighbour&) = delete;

    bool ready() const { return m_ready; }
    void end()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

// The owner's clock claims the folder, and a later start finds it held and reaches it.
void ExpectClaimedAndReached(const std::string& folder)
{
    const SingleInstance holder(folder);
    ASSERT_FALSE(holder.anotherClockHolds()) << holder.problem();
    const SingleInstance later(folder);
    ASSERT_TRUE(later.anotherClockHolds()) << later.problem();
    EXPECT_TRUE(later.askRunningClockToShow(ReachTimeout)) << holder.problem();
}

TEST_F(SingleInstanceTest, TheFirstClaimHoldsTheFolderUnderEverySpellingUntilItGoes)
{
    fs::create_directory(folder / "clock");
    fs::create_directory(folder / "other");
    fs::create_directory_symlink(folder / "clock", folder / "link");
    const std::string clock = (folder / "clock").string();
    {
        const SingleInstance first(clock + "/");
        EXPECT_FALSE(first.anotherClockHolds());
        EXPECT_EQ(first.problem(), "");
        for (const std::string& spelling :
             {clock + "/", clock, (folder / "link").string() + "/", folder.withSeparator() + "./clock/"}) {
            SCOPED_TRACE(spelling);
            const SingleInstance later(spelling);
            EXPECT_TRUE(later.anotherClockHolds());
            EXPECT_EQ(SingleInstance::keyOf(spelling), SingleInstance::keyOf(clock + "/"));
        }
        const SingleInstance elsewhere((folder / "other").string() + "/");
        EXPECT_FALSE(elsewhere.anotherClockHolds());
        EXPECT_NE(SingleInstance::keyOf((folder / "other").string()), SingleInstance::keyOf(clock));
    }
    const SingleInstance next(clock + "/");
    EXPECT_FALSE(next.anotherClockHolds()) << "the folder is free once its clock has gone";
}

// Names that differ only in bytes that are not UTF-8 are different folders, each with its clock.
TEST_F(SingleInstanceTest, FoldersWhoseNamesDifferOnlyInBytesThatAreNotUtf8AreHeldApart)
{
    const std::string first = folder.withSeparator() + "bad\xff" "name/";
    const std::string second = folder.withSeparator() + "bad\xfe" "name/";
    fs::create_directory(first);
    fs::create_directory(second);
    EXPECT_NE(SingleInstance::keyOf(first), SingleInstance::keyOf(second));
    const SingleInstance firstClock(first);
    const SingleInstance secondClock(second);
    EXPECT_FALSE(firstClock.anotherClockHolds());
    EXPECT_FALSE(secondClock.anotherClockHolds()) << "one folder's clock holds the other";
}

TEST_F(SingleInstanceTest, AFolderThatCannotBeResolvedRunsEveryClockUnclaimedAndSaysWhy)
{
    const std::string missing = (folder / "missing").string() + "/";
    const SingleInstance first(missing);
    const SingleInstance second(missing);
    EXPECT_FALSE(first.anotherClockHolds());
    EXPECT_FALSE(second.anotherClockHolds());
    EXPECT_THAT(second.problem(), HasSubstr("cannot resolve the folder " + missing));
    EXPECT_THAT(second.problem(), HasSubstr("side by side"));
}

TEST_F(SingleInstanceTest, ALaterStartReachesTheHolderWhichRestoresItsMinimisedWindow)
{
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

    EXPECT_TRUE(runUntil([&] { return !app.IsMinimized(); }, 5000)) << "the window stays minimised";
    EXPECT_TRUE(form->isVisible());
}

// The lock goes with the process however it ends; the socket it leaves behind is taken over.
TEST_F(SingleInstanceTest, AKilledHolderLeavesTheFolderFreeForTheNextClock)
{
    Neighbour holder(false, [&] {
        const auto* claimed = new SingleInstance(folder.withSeparator()); // held until killed
        return !claimed->anotherClockHolds();
    });
    ASSERT_TRUE(holder.ready());
    {
        const SingleInstance whileAlive(folder.withSeparator());
        EXPECT_TRUE(whileAlive.anotherClockHolds());
    }
    holder.end();
    ExpectClaimedAndReached(folder.withSeparator());
}

// A lock held with no clock listening behind it: the later start cannot reach it and says so
// (the program then tells of it), rather than pass for a start that showed the clock.
TEST_F(SingleInstanceTest, AHolderThatDoesNotListenCannotBeReached)
{
    const fs::path lock = runtime / ("quelton-" + SingleInstance::keyOf(folder.withSeparator()) + ".lock");
    Neighbour holder(false, [&] {
        const int fd = ::open(lock.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600); // held until killed
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    });
    ASSERT_TRUE(holder.ready());
    const SingleInstance later(folder.withSeparator());
    ASSERT_TRUE(later.anotherClockHolds());
    EXPECT_FALSE(later.askRunningClockToShow(std::chrono::milliseconds(200)));
}

// Another user who may read the clock's folder may lock it: that holds nothing for the owner.
TEST_F(SingleInstanceTest, AnotherUsersLockOnTheFolderChangesNothingForTheOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user needs the suite to run as root";
    fs::permissions(folder.path(), fs::perms(0755));
    Neighbour stranger(true, [&] {
        const int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); // held until killed
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    });
    ASSERT_TRUE(stranger.ready()) << "the second user could not lock the folder";
    ExpectClaimedAndReached(folder.withSeparator());
}

// A runtime folder so deep that a socket's path in it does not fit a socket address.
TEST_F(SingleInstanceTest, ARuntimeFolderWithAPathTooLongForASocketStillServes)
{
    fs::path deep = runtime.path();
    while (deep.string().size() < 120)
        deep /= "a-runtime-folder-deep-down";
    fs::create_directories(deep);
    fs::permissions(deep, fs::perms(0700));
    const ScopedVariable deepRuntime("XDG_RUNTIME_DIR", deep.string());
    ExpectClaimedAndReached(folder.withSeparator());
    const SingleInstance next(folder.withSeparator());
    EXPECT_FALSE(next.anotherClockHolds()) << "the folder is free once its clock has gone";
}

// A clock that cannot listen lets the folder go and says why, so that a later start runs.
TEST_F(SingleInstanceTest, AClockThatCannotListenLetsTheFolderGoAndSaysWhy)
{
    // A folder at the socket's name: a socket can neither be bound there nor remove it.
    fs::create_directory(runtime / ("quelton-" + SingleInstance::keyOf(folder.withSeparator())));
    const SingleInstance first(folder.withSeparator());
    EXPECT_FALSE(first.anotherClockHolds());
    EXPECT_THAT(first.problem(), HasSubstr("cannot listen on " + runtime.path().string() + "/quelton-"));
    const SingleInstance later(folder.withSeparator());
    EXPECT_FALSE(later.anotherClockHolds()) << "a later start would call a clock that cannot hear it";
}

// Without a runtime folder of the user's own, the clocks meet in a folder of the user's own in
// the temporary folder; names another user took there first are passed over, and only when
// every name is taken do clocks run side by side, saying why.
TEST_F(SingleInstanceTest, NamesAnotherUserTookInTheTemporaryFolderArePassedOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user needs the suite to run as root";
    const std::string own = "quelton-" + std::to_string(::geteuid());
    const struct Case {
        const char* name;
        const char* runtime; // XDG_RUNTIME_DIR: unset, or a folder that is open to others
        std::function<bool(const fs::path& temporary)> squat;
        const char* problem;
        bool reached;
    } cases[] = {
        {"a folder of theirs", nullptr,
         [&](const fs::path& t) { return ::mkdir((t / own).c_str(), 0777) == 0 && ::chmod((t / own).c_str(), 0777) == 0; },
         "belongs to another user", true},
        {"a link to a folder of theirs", nullptr,
         [&](const fs::path& t) {
             return ::mkdir((t / "theirs").c_str(), 0700) == 0 && ::symlink("theirs", (t / own).c_str()) == 0;
         },
         "is not a folder", true},
        {"a file of theirs", nullptr,
         [&](const fs::path& t) { return ::close(::open((t / own).c_str(), O_CREAT | O_WRONLY, 0666)) == 0; },
         "is not a folder", true},
        {"nothing, with a runtime folder open to others", "open",
         [](const fs::path&) { return true; }, "is open to other users", true},
        {"every name", nullptr,
         [&](const fs::path& t) {
             bool made = ::mkdir((t / own).c_str(), 0700) == 0;
             for (int spare = 1; spare <= 9; ++spare)
                 made = made && ::mkdir((t / (own + "." + std::to_string(spare))).c_str(), 0700) == 0;
             return made;
         },
         "clocks run side by side", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder temporary("quelton-shared-tmp");
        fs::permissions(temporary.path(), fs::perms(01777));
        fs::create_directory(temporary / "open");
        fs::permissions(temporary / "open", fs::perms(0755));
        Neighbour stranger(true, [&] { return c.squat(temporary.path()); });
        ASSERT_TRUE(stranger.ready()) << "the second user could not take the name";
        const ScopedVariable tmp("TMPDIR", temporary.path().string());
        const ScopedVariable runtimeDir("XDG_RUNTIME_DIR",
                                        c.runtime ? std::optional<std::string>((temporary / c.runtime).string())
                                                  : std::nullopt);

        const SingleInstance holder(folder.withSeparator());
        EXPECT_FALSE(holder.anotherClockHolds());
        EXPECT_THAT(holder.problem(), HasSubstr(c.problem));
        const SingleInstance later(folder.withSeparator());
        EXPECT_EQ(later.anotherClockHolds(), c.reached);
        if (c.reached) {
            EXPECT_TRUE(later.askRunningClockToShow(ReachTimeout));
        }
        // The clocks met in one folder, and it is the owner's alone.
        int meetings = 0;
        const std::string socket = "quelton-" + SingleInstance::keyOf(folder.withSeparator());
        for (const fs::directory_entry& entry : fs::directory_iterator(temporary.path())) {
            if (!entry.is_directory() || !fs::exists(entry.path() / socket))
                continue;
            ++meetings;
            struct stat st {};
            ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, ::geteuid()) << entry.path();
            EXPECT_EQ(st.st_mode & 07777, 0700u) << entry.path();
        }
        EXPECT_EQ(meetings, c.reached ? 1 : 0);
    }
}

} // namespace
} // namespace quelton
