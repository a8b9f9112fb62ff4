// Tests of the string list: line rules, index errors, and load/save of its files.
#include "core/Errors.h"
#include "core/StringList.h"
#include "core/UniqueFd.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace std::string_literals;
using quelton::EFCreateError;
using quelton::EFOpenError;
using quelton::EStringListError;
using quelton::EWriteError;
using quelton::StringList;
using quelton::UniqueFd;
using namespace quelton::testing; // the shared file helpers

namespace {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

// The test framework builds a new fixture for each test, so each one works in a folder of its own
// and may check the complete list of its entries.
class StringListFile : public ::testing::Test {
protected:
    // Open to everyone so a child that drops to "nobody" can reach the files.
    void SetUp() override { fs::permissions(folder.path(), fs::perms(0755)); }

    fs::path path(const std::string& name) const { return folder / name; }

    TemporaryFolder folder{"quelton-strings"};
};

// `Error` is named by the caller and `Action` is deduced. An exception of an unrelated type is not
// caught here and fails the test by itself, so both the type and the exact message are checked.
template <typename Error, typename Action>
void expectError(Action action, const std::string& message)
{
    try {
        action();
        ADD_FAILURE() << "no error raised, expected: " << message;
    } catch (const Error& error) {
        EXPECT_EQ(error.what(), message);
    }
}

} // namespace

TEST(StringListSetText, SplitsLinesByLineEndRules)
{
    const std::string longLine(10000, 'x');
    struct Case {
        const char* name;
        // A std::string so that the cases with NUL can keep the bytes after it; they need the `s`
        // suffix, as a plain literal would be cut at its first NUL.
        std::string text;
        Lines lines;
    };
    // CR LF counts as one end, and any other CR or LF as an end of its own: in "a\r\r\nb" the
    // first CR ends "a" and the CR LF ends an empty line. An end at the very end of the text opens
    // no further line. NUL stops the reading: "ab\r\0\ncd" gives just "ab", since the CR had
    // already ended it.
    const Case cases[] = {
        {"empty text", "", {}},
        {"CR LF ends", "a\r\nb\r\n", {"a", "b"}},
        {"CR ends", "a\rb\r", {"a", "b"}},
        {"LF ends", "a\nb\n", {"a", "b"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"CR CR LF is two ends", "a\r\r\nb", {"a", "", "b"}},
        {"mixed ends", "a\rb\nc\r\nd\r", {"a", "b", "c", "d"}},
        {"last line without end", "a\r\nb", {"a", "b"}},
        {"only an end", "\r\n", {""}},
        {"empty lines kept", "\n\n\r\n", {"", "", ""}},
        {"trailing blank line kept", "a\r\n\r\n", {"a", ""}},
        {"no trimming", "  x \t\r\n\t", {"  x \t", "\t"}},
        {"NUL mid-line ends the text", "ab\0cd\r\nef"s, {"ab"}},
        {"NUL after a line end", "ab\r\n\0cd\r\n"s, {"ab"}},
        {"NUL between CR and LF", "ab\r\0\ncd"s, {"ab"}},
        {"NUL at start", "\0ab\r\n"s, {}},
        {"10,000-byte line", longLine + "\r\nz", {longLine, "z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with lines in it, so that a `setText` that only added lines would fail, above all
        // in the case of the empty text.
        StringList list{"left", "over"};
        list.setText(c.text);
        EXPECT_EQ(list.lines(), c.lines);
    }
}

TEST(StringListText, WritesEveryLineWithCrLf)
{
    // An empty list and a list of one empty line give different texts, nothing and one CR LF, so
    // `setText` can tell them apart when it reads them back.
    EXPECT_EQ(StringList().text(), "");
    EXPECT_EQ(StringList{""}.text(), "\r\n");
    EXPECT_EQ((StringList{"/opt/q/alarm.wav", "Stove ", "", "~"}.text()),
              "/opt/q/alarm.wav\r\nStove \r\n\r\n~\r\n");
}

TEST(StringListAsOneLine, TurnsEachLineEndIntoOneSpaceAndKeepsEveryOtherByte)
{
    struct Case {
        const char* name;
        std::string text;
        std::string line;
    };
    // Line ends are recognised as in `setText`, but none is dropped: one at either edge still
    // becomes a space. The bytes are not checked as text, so a lone \xE9 passes through just like
    // the pair \xC3\xA9.
    const Case cases[] = {
        {"no line end", "Switch off stove", "Switch off stove"},
        {"CR, LF and CR LF", "a\rb\nc\r\nd", "a b c d"},
        {"LF CR is two ends", "a\n\rb", "a  b"},
        {"CR CR LF is two ends", "a\r\r\nb", "a  b"},
        {"ends at both edges", "\r\nmid\n", " mid "},
        {"other bytes stay", " \t\x01\xE9\xC3\xA9 x  ", " \t\x01\xE9\xC3\xA9 x  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StringList::asOneLine(c.text), c.line);
    }
}

// What a pasted text becomes is stored as one line and read back as that same line.
TEST(StringListAsOneLine, StaysOneLineThroughTheFileText)
{
    StringList list{"/snd/alarm.wav", "", "~"};
    // Without `asOneLine` the four words would be read back as four lines and the list would grow
    // from 3 lines to 6, moving "~" away from index 2. The space added at the end must survive the
    // round trip too.
    list.put(1, StringList::asOneLine("first\rsecond\nthird\r\nfourth") + " ");
    StringList reread;
    reread.setText(list.text());
    EXPECT_EQ(reread.lines(), (Lines{"/snd/alarm.wav", "first second third fourth ", "~"}));
}

TEST(StringListStrings, RaisesOutOfBoundsWithoutThatLine)
{
    const StringList two{"one", "two"};
    EXPECT_EQ(two.strings(0), "one");
    EXPECT_EQ(two.strings(1), "two");
    // The index is signed, so a negative one has to be refused as well. 2 is the first index past
    // the end of a list of two.
    for (const int index : {-1, 2, 1000}) {
        SCOPED_TRACE(index);
        expectError<EStringListError>([&] { (void)two.strings(index); }, "List index out of bounds");
    }
    expectError<EStringListError>([] { (void)StringList().strings(0); }, "List index out of bounds");
}

TEST(StringListPut, ReplacesLineAndKeepsCount)
{
    StringList list{"one", "two", "~"};
    list.put(1, "changed ");
    EXPECT_EQ(list.lines(), (Lines{"one", "changed ", "~"}));
}

TEST(StringListPut, OutOfBoundsLeavesListUnchanged)
{
    // Index 1 equals the count of this list: `put` only replaces, and does not append there.
    for (const int index : {-1, 1, 5}) {
        SCOPED_TRACE(index);
        StringList list{"only"};
        expectError<EStringListError>([&] { list.put(index, "new"); }, "List index out of bounds");
        EXPECT_EQ(list.lines(), Lines{"only"});
    }
}

TEST(StringListExtendTo, AddsEmptyLinesOnlyWhenShort)
{
    StringList list{"a"};
    list.extendTo(3);
    EXPECT_EQ(list.lines(), (Lines{"a", "", ""}));
    // Asking for fewer lines than there are must not cut the list.
    list.extendTo(2);
    EXPECT_EQ(list.count(), 3);
}

TEST_F(StringListFile, LoadReplacesLinesWithTheFilesLines)
{
    const std::string longLine(10000, 'L');
    // The file mixes all three line ends. After the long line, CR LF ends it, and the LF and the
    // CR that follow each end an empty line; the NUL then stops the reading after "last". The `s`
    // suffix keeps that NUL and what comes after it in the bytes written.
    writeBytes(path("alarm.ini"), "/snd/a.wav\nRemind me \r" + longLine + "\r\n\n\rlast\0ignored\r\n"s);
    StringList list{"", "", "~"};
    list.loadFromFile(path("alarm.ini").string());
    EXPECT_EQ(list.lines(), (Lines{"/snd/a.wav", "Remind me ", longLine, "", "", "last"}));

    writeBytes(path("empty.ini"), "");
    // The list still holds six lines from the load before, so a count of 0 shows that an empty
    // file clears it.
    list.loadFromFile(path("empty.ini").string());
    EXPECT_EQ(list.count(), 0);
}

TEST_F(StringListFile, LoadThatCannotOpenRaisesAndKeepsList)
{
    // On Linux a folder can be opened for reading and only the read fails, so this case asks more
    // of the load than noticing a failed open. Both names must give the same error.
    fs::create_directory(path("folder.ini"));
    for (const auto& name : {path("missing.ini").string(), path("folder.ini").string()}) {
        SCOPED_TRACE(name);
        StringList list{"", "", "~"};
        expectError<EFOpenError>([&] { list.loadFromFile(name); }, "Cannot open file " + name);
        EXPECT_EQ(list.lines(), (Lines{"", "", "~"}));
    }
}

TEST_F(StringListFile, SaveWritesExactBytesOverAnyOldContent)
{
    const auto file = path("alarm.ini");
    // 500 old bytes against 19 new ones: anything left of the longer content would show in the
    // comparison.
    writeBytes(file, std::string(500, 'o'));
    StringList{"/x/alarm.wav", "", "~"}.saveToFile(file.string());
    EXPECT_EQ(readBytes(file), "/x/alarm.wav\r\n\r\n~\r\n");

    // Saving an empty list leaves an empty file; it does not remove the file.
    StringList().saveToFile(file.string());
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(readBytes(file), "");
    // Also shows that no temporary file stays behind after the two saves.
    EXPECT_EQ(folderEntries(folder.path()), Lines{"alarm.ini"});
}

TEST_F(StringListFile, SaveKeepsModeOfReplacedFileAndGivesNewFileTheUmask)
{
    // The umask belongs to the whole process, so it is put back before the checks. With 027 a new
    // file gets 0666 & ~027 = 0640.
    const mode_t previous = ::umask(027);
    StringList{"new"}.saveToFile(path("new.ini").string());
    writeBytes(path("old.ini"), "old\r\n");
    // Set explicitly, as the umask does not apply to a change of mode. 0604 is a mode the umask
    // would have cut to 0600, so finding it after the save shows that the old file's mode was
    // carried over.
    fs::permissions(path("old.ini"), fs::perms(0604));
    StringList{"replaced"}.saveToFile(path("old.ini").string());
    ::umask(previous);

    EXPECT_EQ(fs::status(path("new.ini")).permissions(), fs::perms(0640));
    EXPECT_EQ(fs::status(path("old.ini")).permissions(), fs::perms(0604));
    EXPECT_EQ(readBytes(path("old.ini")), "replaced\r\n");
}

TEST_F(StringListFile, SaveThroughSymlinkReplacesTheLinkedFile)
{
    fs::create_directory(path("real"));
    writeBytes(path("real/alarm.ini"), "old\r\n");
    // The link's target is relative, so it is resolved from the folder that holds the link and not
    // from the working directory. The save has to follow it in the same way.
    fs::create_symlink("real/alarm.ini", path("alarm.ini"));

    StringList{"new"}.saveToFile(path("alarm.ini").string());

    // Replacing the name that was given, instead of the file it leads to, would have turned the
    // link into a regular file and left the old text in "real".
    EXPECT_TRUE(fs::is_symlink(path("alarm.ini")));
    EXPECT_EQ(readBytes(path("real/alarm.ini")), "new\r\n");
    EXPECT_EQ(folderEntries(path("real")), Lines{"alarm.ini"});
}

TEST_F(StringListFile, SaveThatCannotCreateRaisesAndKeepsOldFile)
{
    writeBytes(path("readonly.ini"), "old\r\n");
    // The folder itself allows a new file to take this one's place, so the refusal has to come
    // from the file's own mode.
    fs::permissions(path("readonly.ini"), fs::perms(0444));
    fs::create_directory(path("folder.ini"));
    for (const auto& name :
         {path("missing/alarm.ini").string(), path("readonly.ini").string(), path("folder.ini").string()}) {
        SCOPED_TRACE(name);
        expectError<EFCreateError>([&] { StringList{"new"}.saveToFile(name); }, "Cannot create file " + name);
    }
    EXPECT_EQ(readBytes(path("readonly.ini")), "old\r\n");
    EXPECT_TRUE(fs::is_directory(path("folder.ini")));
}

// A name that leads to a pipe, a device or a folder is refused, not swapped for a file.
TEST_F(StringListFile, SaveThroughALinkToSomethingOtherThanAFileIsRefusedAndReplacesNothing)
{
    // The targets have a folder to themselves, apart from the links, so its listing shows anything
    // that a save leaves next to them.
    fs::create_directory(path("targets"));
    const std::vector<LinkToNonRegularFile> targets = nonRegularTargets(path("targets"));
    Lines kinds;
    for (const LinkToNonRegularFile& target : targets) {
        SCOPED_TRACE(target.kind);
        kinds.push_back(target.kind);
        const fs::path link = path("alarm.ini-" + target.kind);
        fs::create_symlink(target.target, link);
        expectError<EFCreateError>([&] { StringList{"new"}.saveToFile(link.string()); },
                                   "Cannot create file " + link.string());
        EXPECT_TRUE(fs::is_symlink(link));
        // The type is read without following links, so a target swapped for a regular file would
        // be noticed.
        EXPECT_EQ(fs::symlink_status(target.target).type(), target.type);
    }
    // The listing is compared in sorted order, and the targets are expected to be named by their
    // kinds.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(folderEntries(path("targets")), kinds) << "a file was left beside the targets";
}

namespace {

// Saves as "nobody", whoever runs the test, so that the folder's permissions apply; the child
// ends with status 0 when the save gives what `check` expects of it (the error raised, or none).
template <typename Check>
void expectSaveAsNobody(const StringList& list, const fs::path& file, Check check)
{
    // Runs in the child that EXPECT_EXIT starts, so the test process keeps its own user. `check`
    // gets null when the save raised nothing, and it has to end the child itself: a child that
    // returns from here fails the expectation.
    const auto saveAsNobody = [&] {
        dropPrivilegesIfRoot();
        try {
            list.saveToFile(file.string());
            check(nullptr);
        } catch (const quelton::EStreamError& error) {
            check(&error);
        }
    };
    EXPECT_EXIT(saveAsNobody(), ::testing::ExitedWithCode(0), "");
}

} // namespace

// A folder that forbids new files still lets its writable file be saved, in place.
TEST_F(StringListFile, SaveIntoLockedFolderRewritesAWritableFileInPlace)
{
    const auto file = writableFileInLockedFolder(path("locked"), "alarm.ini",
                                                 "C:\\old\\sound.wav\r\nold reminder \r\n~\r\n");

    expectSaveAsNobody(StringList{"new"}, file, [](const quelton::EStreamError* error) {
        finishChild(error == nullptr, error ? error->what() : "");
    });

    // The new text is 5 bytes and the old one 36, so a rewrite in place must also shorten the
    // file. The mode is unchanged and no other entry has appeared.
    EXPECT_EQ(readBytes(file), "new\r\n");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0666));
    EXPECT_EQ(folderEntries(path("locked")), Lines{"alarm.ini"});
}

TEST_F(StringListFile, SaveIntoLockedFolderWithoutAWritableFileRaisesCreateError)
{
    fs::create_directory(path("locked"));
    writeBytes(path("locked/readonly.ini"), "old\r\n");
    fs::permissions(path("locked/readonly.ini"), fs::perms(0444));
    writeBytes(path("locked/owned.ini"), "old\r\n");
    fs::permissions(path("locked/owned.ini"), fs::perms(0644));
    // Locked only after the files are in it, because without root the folder would refuse to
    // create them.
    fs::permissions(path("locked"), fs::perms(0555));
    std::vector<std::string> names{"locked/new.ini", "locked/readonly.ini"};
    // Without root the test user owns the file and may write it.
    if (::geteuid() == 0)
        names.push_back("locked/owned.ini");

    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const auto file = path(name);
        expectSaveAsNobody(StringList{"new"}, file, [&file](const quelton::EStreamError* error) {
            // A cast of a null pointer gives null, so after a save that succeeded `createError` is
            // false and `error->what()` is not reached.
            const bool createError = dynamic_cast<const EFCreateError*>(error) != nullptr;
            finishChild(createError && error->what() == "Cannot create file " + file.string(),
                        error ? error->what() : "saved");
        });
    }
    EXPECT_EQ(readBytes(path("locked/readonly.ini")), "old\r\n");
    EXPECT_EQ(readBytes(path("locked/owned.ini")), "old\r\n");
    EXPECT_EQ(folderEntries(path("locked")), (Lines{"owned.ini", "readonly.ini"}));
}

TEST_F(StringListFile, SaveWhoseWriteCannotCompleteRaisesWriteError)
{
    writeBytes(path("alarm.ini"), "old\r\n");
    const auto lockedFile = writableFileInLockedFolder(path("locked"), "alarm.ini", "old\r\n");
    // The same failure on both ways of saving: replacing the file by a new one, and writing into
    // it where the folder allows no new file. `entries` is what the file's folder must list
    // afterwards, which for the first case includes the locked folder.
    const struct {
        fs::path file;
        bool inPlace;
        Lines entries;
    } cases[] = {
        {path("alarm.ini"), false, {"alarm.ini", "locked"}},
        {lockedFile, true, {"alarm.ini"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        const auto saveWithSizeLimit = [&] {
            // Root would create the temporary file in the locked folder all the same.
            if (c.inPlace)
                dropPrivilegesIfRoot();
            // Set inside the child, so that the limit does not stay on the test process. The text
            // is 4096 + 2 + 1 + 2 = 4101 bytes, far beyond it.
            limitFileSize(16);
            try {
                StringList{std::string(4096, 'n'), "~"}.saveToFile(c.file.string());
                finishChild(false, "a write beyond the size limit succeeded");
            } catch (const EWriteError& error) {
                finishChild(error.what() == "Stream write error"s, error.what());
            }
        };
        EXPECT_EXIT(saveWithSizeLimit(), ::testing::ExitedWithCode(0), "");

        // A replace leaves the old file as it was; a write in place finds no room for the new
        // text before it overwrites anything.
        EXPECT_EQ(readBytes(c.file), "old\r\n");
        EXPECT_EQ(folderEntries(c.file.parent_path()), c.entries);
    }
}

namespace {

// In a forked child: a private mount of a small tmpfs at `mountPoint`, filled to the last byte
// but for what `keep` writes into it first; seen by this child alone. Ends the child with
// status 2 when mounts cannot be made here.
void mountFullFileSystem(const fs::path& mountPoint, const std::function<void()>& keep)
{
    // The order matters: the child first gets its own mount namespace, then makes all mounts in it
    // private, and only then mounts, so that the tmpfs does not spread to the rest of the system.
    // `_Exit` skips exit handlers and destructors, which belong to the parent's run of the test.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        std::_Exit(2);
    // Must come before the filling, as there is no room for it later.
    keep();
    const UniqueFd filler(::open((mountPoint / "filler").c_str(), O_WRONLY | O_CREAT, 0600));
    const std::string block(4096, 'f');
    // Whole blocks fill the space quickly; the loop after this one takes what is left byte by
    // byte, until a write of a single byte fails.
    while (::write(filler.get(), block.data(), block.size()) > 0) {
    }
    while (::write(filler.get(), block.data(), 1) > 0) {
    }
}

bool canMountFileSystems()
{
    // Tried in a child, since `unshare` would move the test process itself into another mount
    // namespace.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            std::_Exit(2);
        std::_Exit(0);
    }
    int status = 0;
    // A failed fork gives -1, which `waitpid` would read as any child, so that is checked first.
    // `status` means something only once the wait has returned this child. A child killed by a
    // signal counts as no.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)
        && WEXITSTATUS(status) == 0;
}

} // namespace

// A disk that is full when a writable file in a folder that forbids new files is saved in place:
// the save reports the write error and the old file is left byte for byte, not cut where the
// disk ran out.
TEST_F(StringListFile, SaveInPlaceOnAFullDiskKeepsTheOldFileByteForByte)
{
    if (!canMountFileSystems())
        GTEST_SKIP() << "no private mounts here";
    const std::string old = "C:\\old\\sound.wav\r\nold reminder \r\n~\r\n";
    const auto disk = path("disk");
    fs::create_directory(disk);
    const auto file = disk / "alarm.ini";

    const auto saveOnFullDisk = [&] {
        mountFullFileSystem(disk, [&] { writeBytes(file, old); });
        // Both modes are set before the privileges are dropped, as "nobody" could not change them.
        // The file is writable to everyone and the folder closed to new files, which leaves
        // writing in place as the only way to save.
        fs::permissions(file, fs::perms(0666));
        fs::permissions(disk, fs::perms(0555));
        dropPrivilegesIfRoot();
        // The disk being full is not enough: a tmpfs hands out whole pages, so the 36-byte old
        // file could still grow within its own page. This text of 6022 bytes needs a second page
        // where pages are 4 KiB.
        const StringList longer{"/new/sound.wav", std::string(6000, 'r') + " ", "~"};
        try {
            longer.saveToFile(file.string());
            finishChild(false, "a save onto a full disk succeeded");
        } catch (const EWriteError& error) {
            if (error.what() != "Stream write error"s)
                finishChild(false, error.what());
        }
        // Read back in the child, because the parent does not see this mount and would find an
        // empty folder. The listing must hold just the old file and the filler.
        finishChild(readBytes(file) == old && folderEntries(disk) == Lines{"alarm.ini", "filler"},
                    "the file holds " + std::to_string(readBytes(file).size()) + " bytes");
    };
    EXPECT_EXIT(saveOnFullDisk(), ::testing::ExitedWithCode(0), "");
}
