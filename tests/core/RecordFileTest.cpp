// Tests of record file I/O: reading short and long files, atomic replace, and the error codes
// and messages of failed opens, creates and writes.
#include "core/Errors.h"
#include "core/RecordFile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using quelton::EInOutError;
using quelton::RecordFile;
namespace IoError = quelton::IoError;
using namespace quelton::testing; // the shared file helpers

namespace {

namespace fs = std::filesystem;

// Runs RecordFile against real files in a temporary folder and then checks bytes, permissions and
// the folder's listing, so that a stray temporary file shows as well as wrong content. Saving goes
// create, write, close, and the old content has to stand until close. Errors come back in two
// ways: opening, creating, writing and closing raise EInOutError, which raisesIoError compares,
// while read leaves a code for takeIoResult. Bodies that give up root or limit the file size run
// in a child process under EXPECT_EXIT, and the parent looks at the files afterwards.
constexpr std::size_t RecordSize = 40;
using Record = std::array<std::uint8_t, RecordSize>;

// Bytes 1, 2, 3 ... so every position of a record is told apart.
std::string countingBytes(std::size_t count)
{
    std::string bytes;
    // The value is the position plus one, cut to a byte, so values stay distinct only up to 255
    // bytes; the longest string asked for here is 100.
    for (std::size_t i = 0; i < count; ++i)
        bytes += static_cast<char>(i + 1);
    return bytes;
}

// Takes the first RecordSize bytes and ignores the rest. The string must hold at least that many,
// since copy_n does not look at its length.
Record recordOf(const std::string& bytes)
{
    Record record{};
    std::copy_n(bytes.begin(), RecordSize, record.begin());
    return record;
}

// True when `action` raised EInOutError with this code and that code's message.
template <typename Action>
bool raisesIoError(Action action, int code, const std::string& message, std::string& detail)
{
    // Only EInOutError is caught; an exception of another type passes through to the caller.
    try {
        action();
        detail = "no error raised";
        return false;
    } catch (const EInOutError& error) {
        // Filled in even when the error is the expected one, so a caller that also checks
        // something else can still print what was raised.
        detail = "code " + std::to_string(error.errorCode()) + ": " + error.what();
        return error.errorCode() == code && error.what() == message;
    }
}

// The expectation is not fatal: after a mismatch the test goes on to its checks of the files.
template <typename Action>
void expectIoError(Action action, int code, const std::string& message)
{
    std::string detail;
    EXPECT_TRUE(raisesIoError(action, code, message, detail)) << detail;
}

class RecordFileTest : public ::testing::Test {
protected:
    // Open to everyone so a child that drops to "nobody" can reach the files.
    void SetUp() override { fs::permissions(folder.path(), fs::perms(0755)); }

    // The name may hold a folder part, as in "locked/new.#".
    fs::path path(const std::string& name) const { return folder / name; }

    // Creates the file with one record, as the font save does.
    void saveRecord(const fs::path& file, const Record& record)
    {
        // The close is what puts the record in place; if it were left out, the destructor would
        // drop the save and the old file would stay.
        RecordFile out(RecordSize);
        out.create(file.string());
        out.write(record.data());
        out.close();
    }

    // As a member it exists before SetUp runs, which needs its path. Googletest builds a new
    // fixture for each test, so no test sees another's files.
    TemporaryFolder folder{"quelton-records"};
};

} // namespace

TEST(IoErrorFromErrno, MapsSystemErrorsOntoProgramCodes)
{
    // The direction is part of the input because the same errno can mean two things: ENOENT is a
    // missing file when opening but a bad name when creating, and EIO is a read fault or a write
    // fault.
    struct Case {
        int errnoValue;
        bool creating;
        int code;
    };
    // The last two rows have no program code of their own and must come through as the errno value
    // itself.
    const Case cases[] = {
        {ENOENT, false, IoError::FileNotFound},   {ENOENT, true, IoError::InvalidFilename},
        {ENOTDIR, false, IoError::InvalidFilename}, {ENAMETOOLONG, true, IoError::InvalidFilename},
        {EMFILE, false, IoError::TooManyOpenFiles}, {ENFILE, true, IoError::TooManyOpenFiles},
        {EACCES, true, IoError::AccessDenied},    {EROFS, true, IoError::AccessDenied},
        {EISDIR, false, IoError::AccessDenied},   {ENOSPC, true, IoError::DiskFull},
        {EFBIG, true, IoError::DiskFull},         {EDQUOT, true, IoError::DiskFull},
        {EIO, false, IoError::ReadFault},         {EIO, true, IoError::WriteFault},
        {EXDEV, true, EXDEV},                     {ELOOP, false, ELOOP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errnoValue);
        EXPECT_EQ(quelton::ioErrorFromErrno(c.errnoValue, c.creating), c.code);
    }
}

TEST_F(RecordFileTest, ReadsFirstRecordOfFullAndLongerFiles)
{
    // An exact record, one byte more, and two and a half records: what follows the first 40 bytes
    // must neither be read nor count as an error.
    for (const std::size_t length : {std::size_t{40}, std::size_t{41}, std::size_t{100}}) {
        SCOPED_TRACE(length);
        writeBytes(path("font.#"), countingBytes(length));
        RecordFile file(RecordSize);
        file.openForReading(path("font.#").string());
        Record record{};
        file.read(record.data());
        // A failed read does not throw, so the code has to be asked for; comparing the bytes alone
        // would not show a wrongly reported short read.
        EXPECT_EQ(file.takeIoResult(), IoError::None);
        file.close();
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(record, recordOf(countingBytes(RecordSize)));
    }
}

TEST_F(RecordFileTest, ShortFileLeavesReadBeyondEndAndKeepsTheRestOfTheRecord)
{
    // An empty file, a single byte, and one byte short of a record.
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{39}}) {
        SCOPED_TRACE(length);
        writeBytes(path("font.#"), countingBytes(length));
        RecordFile file(RecordSize);
        file.openForReading(path("font.#").string());
        Record record;
        // 0xAA is 170, beyond the 1 to 39 that the file can hold, so bytes the read left alone
        // differ both from file bytes and from a record padded with zeros.
        record.fill(0xAA);
        file.read(record.data());
        EXPECT_EQ(file.takeIoResult(), IoError::ReadBeyondEnd);
        EXPECT_EQ(file.takeIoResult(), IoError::None) << "the pending code is taken once";
        file.close();

        Record expected;
        expected.fill(0xAA);
        const std::string got = countingBytes(length);
        // With 39 bytes in the file the record is 1 to 39 followed by one 0xAA; with an empty file
        // all 40 bytes stay 0xAA.
        std::copy(got.begin(), got.end(), expected.begin());
        EXPECT_EQ(record, expected);
    }
}

TEST_F(RecordFileTest, OpenOfMissingFileIsFileNotFound)
{
    RecordFile file(RecordSize);
    // The bare number pins the code itself; the constant's name would follow if its value were
    // changed.
    expectIoError([&] { file.openForReading(path("font.#").string()); }, 2, "File not found");
    EXPECT_FALSE(file.isOpen());
}

TEST_F(RecordFileTest, ReadOnlyFileOpensForReading)
{
    const auto file = path("font.#");
    writeBytes(file, countingBytes(RecordSize));
    fs::permissions(file, fs::perms(0444));

    // As "nobody" the file is readable but not writable, whoever runs the test.
    const auto readAsNobody = [&] {
        // Must come before the open, because the system checks permissions against the identity
        // the process has at that moment, and root would pass them whatever the mode.
        dropPrivilegesIfRoot();
        RecordFile in(RecordSize);
        in.openForReading(file.string());
        Record record{};
        in.read(record.data());
        const int result = in.takeIoResult();
        in.close();
        // An expectation that failed in the child would not count in the parent, so the outcome
        // travels as the exit code, with the text to explain it.
        finishChild(result == 0 && record == recordOf(countingBytes(RecordSize)),
                    "read result " + std::to_string(result));
    };
    EXPECT_EXIT(readAsNobody(), ::testing::ExitedWithCode(0), "");
}

TEST_F(RecordFileTest, CreateWriteCloseReplacesTheFileOnlyAtClose)
{
    const auto file = path("font.#");
    // Longer than a record, so that writing over the start of the old file without shortening it
    // would leave 60 of these bytes behind and be noticed.
    writeBytes(file, std::string(100, 'o'));
    fs::permissions(file, fs::perms(0640));
    const Record record = recordOf(countingBytes(RecordSize));

    RecordFile out(RecordSize);
    out.create(file.string());
    out.write(record.data());
    EXPECT_EQ(readBytes(file), std::string(100, 'o')) << "replaced before close";
    out.close();

    EXPECT_EQ(readBytes(file), countingBytes(RecordSize));
    // A newly made file would not have this mode by itself, so the old file's mode must have been
    // carried over.
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"font.#"});
}

TEST_F(RecordFileTest, CreateThroughSymlinkReplacesTheLinkedFile)
{
    fs::create_directory(path("real"));
    writeBytes(path("real/font.#"), "old");
    // The real file lies in another folder than the link, which tells replacing the file from
    // replacing the link: a rename onto the link's own name would turn it into a regular file and
    // leave "old" in the real one.
    fs::create_symlink(path("real/font.#"), path("font.#"));

    saveRecord(path("font.#"), recordOf(countingBytes(RecordSize)));

    EXPECT_TRUE(fs::is_symlink(path("font.#")));
    EXPECT_EQ(readBytes(path("real/font.#")), countingBytes(RecordSize));
}

// Only a regular file is replaced: a link to a pipe, a device or a folder is refused.
TEST_F(RecordFileTest, CreateThroughALinkToSomethingOtherThanAFileIsAccessDenied)
{
    fs::create_directory(path("targets"));
    const std::vector<LinkToNonRegularFile> targets = nonRegularTargets(path("targets"));
    std::vector<std::string> kinds;
    for (const LinkToNonRegularFile& target : targets) {
        SCOPED_TRACE(target.kind);
        kinds.push_back(target.kind);
        // The links stay outside the targets' folder, so that the listing at the end holds the
        // targets and whatever a refused create left beside them.
        const fs::path link = path("font.#-" + target.kind);
        fs::create_symlink(target.target, link);
        RecordFile out(RecordSize);
        expectIoError([&] { out.create(link.string()); }, 5, "File access denied");
        EXPECT_TRUE(fs::is_symlink(link));
        // symlink_status does not follow links, so a target that had been replaced by a regular
        // file would show here.
        EXPECT_EQ(fs::symlink_status(target.target).type(), target.type);
    }
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(folderEntries(path("targets")), kinds) << "a file was left beside the targets";
}

// A save killed before its rename leaves its temporary file; the next save in the folder removes
// it once it is a minute old, and nothing else: no younger one, no other name, no link.
TEST_F(RecordFileTest, CreateRemovesTheTemporaryFilesOfKilledSavesAndNothingElse)
{
    const auto file = path("font.#");
    writeBytes(file, "old");
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        RecordFile out(RecordSize);
        out.create(file.string());
        out.write(recordOf(countingBytes(RecordSize)).data());
        std::_Exit(0); // as if killed: no close, no destructor
    }
    int status = 0;
    // Without the wait the listing below could be taken before the child has made its temporary
    // file.
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    std::vector<std::string> left = folderEntries(folder.path());
    // Fatal, because the next line indexes both entries.
    ASSERT_EQ(left.size(), 2u) << "the killed save left no temporary file";
    // The temporary name is not known beforehand, so it is found as the entry that is not the
    // saved file.
    const std::string leftover = left[0] == "font.#" ? left[1] : left[0];
    ageBy(path(leftover), 61);

    writeBytes(path("outside"), "");
    // The code below reaches these by index: 0 is the young one, 1 to 3 have the wrong name, 4
    // becomes the link and 5 the folder. Keep the order when adding a name.
    const std::vector<std::string> kept = {
        ".quelton-0123456789.tmp",   // a save under way: a few seconds old
        ".quelton-012345678.tmp",    // not of the pattern: one character short
        ".quelton-ABCDEFGHIJ.tmp",   // not of the pattern: capitals
        ".quelton-abcdefghij.tmp~",  // not of the pattern: an editor's copy
        ".quelton-klmnopqrst.tmp",   // a link, to a file outside the pattern
        ".quelton-uvwxyz0123.tmp",   // a folder
        "outside",
    };
    writeBytes(path(kept[0]), "young");
    ageBy(path(kept[0]), 5);
    for (std::size_t i = 1; i < 4; ++i) {
        writeBytes(path(kept[i]), "other");
        // An hour is far past the minute, so only the name can keep these from being removed.
        ageBy(path(kept[i]), 3600);
    }
    fs::create_symlink("outside", path(kept[4]));
    ageBy(path(kept[4]), 3600);
    fs::create_directory(path(kept[5]));
    ageBy(path(kept[5]), 3600);
    // The link's target is made old too, so that neither the link nor the file it leads to is
    // spared for being young.
    ageBy(path("outside"), 3600);

    saveRecord(file, recordOf(countingBytes(RecordSize)));

    // The killed save's file is absent from this list, so the comparison checks its removal and
    // the survival of the others at once.
    std::vector<std::string> expected = kept;
    expected.push_back("font.#");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderEntries(folder.path()), expected);
    EXPECT_EQ(readBytes(file), countingBytes(RecordSize));
}

TEST_F(RecordFileTest, DestroyedWithoutCloseLeavesOldFile)
{
    const auto file = path("font.#");
    writeBytes(file, "old");
    {
        RecordFile out(RecordSize);
        out.create(file.string());
        const Record record{};
        // The write has succeeded by now, so the destructor has real data to discard at the end of
        // this block.
        out.write(record.data());
    }
    EXPECT_EQ(readBytes(file), "old");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"font.#"});
}

TEST_F(RecordFileTest, CreateFailuresRaiseTheirCodeAndKeepOldFile)
{
    writeBytes(path("readonly.#"), "old");
    fs::permissions(path("readonly.#"), fs::perms(0444));
    fs::create_directory(path("folder.#"));
    writeBytes(path("plain"), "");
    struct Case {
        std::string name;
        int code;
        std::string message;
    };
    // The first file lies in a writable folder, where a rename over it would succeed, so the
    // refusal has to come from looking at the file itself. The last two rows fail on the way to
    // the file: one folder does not exist, the other is a regular file.
    const Case cases[] = {
        {path("readonly.#").string(), 5, "File access denied"},
        {path("folder.#").string(), 5, "File access denied"},
        {path("missing/font.#").string(), 3, "Invalid filename"},
        {path("plain/font.#").string(), 3, "Invalid filename"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordFile out(RecordSize);
        expectIoError([&] { out.create(c.name); }, c.code, c.message);
        EXPECT_FALSE(out.isOpen());
    }
    EXPECT_EQ(readBytes(path("readonly.#")), "old");
    EXPECT_TRUE(fs::is_directory(path("folder.#")));
    EXPECT_EQ(folderEntries(path("folder.#")), std::vector<std::string>{});
}

TEST_F(RecordFileTest, CreateWithoutWriteAccessIsAccessDeniedAndKeepsOldFile)
{
    // As "nobody": a folder where no file can be created, and one where anyone may create files.
    fs::create_directory(path("locked"));
    fs::create_directory(path("open"));
    // Here a temporary file and a rename would both be possible for "nobody", so only the mode and
    // owner of the existing file can refuse the save.
    fs::permissions(path("open"), fs::perms(0777));
    struct Case {
        std::string name;
        bool exists;
        fs::perms mode;
        bool onlyAsRoot; // without root every file the test makes is the test user's own
    };
    const Case cases[] = {
        {"locked/readonly.#", true, fs::perms(0444), false},
        {"locked/new.#", false, fs::perms::none, false},
        {"locked/owned.#", true, fs::perms(0644), true},
        {"open/owned.#", true, fs::perms(0644), true},
    };
    for (const Case& c : cases) {
        if (c.exists) {
            writeBytes(path(c.name), "old");
            fs::permissions(path(c.name), c.mode);
        }
    }
    // Locked only once its files are made; without root the loop above could not create them in a
    // folder of mode 0555.
    fs::permissions(path("locked"), fs::perms(0555));
    const auto lockedEntries = folderEntries(path("locked"));
    const bool runningAsRoot = ::geteuid() == 0;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without root the child keeps the test user's identity, which owns the 0644 files and may
        // write them, so no denial could be expected.
        if (c.onlyAsRoot && !runningAsRoot)
            continue;
        const auto file = path(c.name);
        const auto createAsNobody = [&] {
            dropPrivilegesIfRoot();
            RecordFile out(RecordSize);
            std::string detail;
            const bool denied =
                raisesIoError([&] { out.create(file.string()); }, 5, "File access denied", detail);
            finishChild(denied && !out.isOpen(), detail);
        };
        EXPECT_EXIT(createAsNobody(), ::testing::ExitedWithCode(0), "");
        if (c.exists) {
            EXPECT_EQ(readBytes(file), "old");
        }
    }
    EXPECT_EQ(folderEntries(path("locked")), lockedEntries);
    // The file is there even when its case was skipped, because the loop that prepares the files
    // does not look at onlyAsRoot.
    EXPECT_EQ(folderEntries(path("open")), std::vector<std::string>{"owned.#"});
}

// A folder that forbids new files still lets its writable file be saved: in place, and only
// by close, so that an abandoned save leaves the old file.
TEST_F(RecordFileTest, CreateInLockedFolderRewritesAWritableFileInPlaceAtClose)
{
    const std::string old(100, 'o');
    const auto file = writableFileInLockedFolder(path("locked"), "font.#", old);
    const Record first = recordOf(countingBytes(RecordSize));
    // The second record differs from the first, so a lost record or a swapped order shows in the
    // final bytes.
    Record second;
    second.fill(0x5A);

    const auto saveAsNobody = [&] {
        dropPrivilegesIfRoot();
        try {
            {
                RecordFile abandoned(RecordSize);
                abandoned.create(file.string());
                abandoned.write(first.data());
            }
            // Checked inside the child, since the parent sees only the state after the last close.
            if (readBytes(file) != old)
                finishChild(false, "an abandoned save changed the file");
            RecordFile out(RecordSize);
            out.create(file.string());
            out.write(first.data());
            out.write(second.data());
            if (readBytes(file) != old)
                finishChild(false, "the file changed before close");
            out.close();
            finishChild(!out.isOpen(), "still open after close");
        } catch (const EInOutError& error) {
            finishChild(false, error.what());
        }
    };
    EXPECT_EXIT(saveAsNobody(), ::testing::ExitedWithCode(0), "");

    // Two records make 80 bytes where the old file had 100, so the rewrite must also cut off the
    // last 20.
    EXPECT_EQ(readBytes(file), countingBytes(RecordSize) + std::string(RecordSize, '\x5A'));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0666));
    EXPECT_EQ(folderEntries(path("locked")), std::vector<std::string>{"font.#"});
}

TEST_F(RecordFileTest, WriteThatCannotCompleteIsDiskFullAndKeepsOldFile)
{
    const auto file = path("font.#");
    writeBytes(file, "old");

    const auto writeWithSizeLimit = [&] {
        // Ten bytes cannot hold a 40-byte record. The limit is set in the child, so it does not
        // reach the other tests.
        limitFileSize(10);
        RecordFile out(RecordSize);
        out.create(file.string());
        const Record record{};
        std::string detail;
        const bool raised = raisesIoError([&] { out.write(record.data()); }, 101, "Disk full", detail);
        // The failed write must also have closed the file, without a call to close.
        finishChild(raised && !out.isOpen(), detail);
    };
    EXPECT_EXIT(writeWithSizeLimit(), ::testing::ExitedWithCode(0), "");

    EXPECT_EQ(readBytes(file), "old");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"font.#"});
}

// A write in place cannot be undone, so close reserves its room first: the error shows at close,
// before any byte of the old file is overwritten.
TEST_F(RecordFileTest, InPlaceWriteThatCannotCompleteIsDiskFullAtCloseAndKeepsOldFile)
{
    const auto file = writableFileInLockedFolder(path("locked"), "font.#", "old");

    const auto writeWithSizeLimit = [&] {
        dropPrivilegesIfRoot();
        limitFileSize(10);
        RecordFile out(RecordSize);
        out.create(file.string());
        const Record record{};
        // Unlike a save through a temporary file, this write succeeds under the limit: the record
        // does not reach the file until close.
        out.write(record.data());
        std::string detail;
        const bool raised = raisesIoError([&] { out.close(); }, 101, "Disk full", detail);
        finishChild(raised && !out.isOpen(), detail);
    };
    EXPECT_EXIT(writeWithSizeLimit(), ::testing::ExitedWithCode(0), "");

    // A plain write under this limit could still put 10 bytes over the 3 old ones before failing,
    // which is the damage this comparison would show.
    EXPECT_EQ(readBytes(file), "old");
    EXPECT_EQ(folderEntries(path("locked")), std::vector<std::string>{"font.#"});
}

TEST_F(RecordFileTest, UseOfAClosedFileRaisesOrLeavesFileNotOpen)
{
    RecordFile file(RecordSize);
    Record record{};
    file.read(record.data());
    EXPECT_EQ(file.takeIoResult(), IoError::FileNotOpen);
    // This code has no wording of its own, so the message falls back to the number.
    expectIoError([&] { file.write(record.data()); }, IoError::FileNotOpen, "I/O error 103");
    expectIoError([&] { file.close(); }, IoError::FileNotOpen, "I/O error 103");
}

TEST_F(RecordFileTest, WriteToAFileOpenForReadingIsFileNotOpenForOutput)
{
    writeBytes(path("font.#"), "old");
    RecordFile file(RecordSize);
    file.openForReading(path("font.#").string());
    const Record record{};
    expectIoError([&] { file.write(record.data()); }, IoError::FileNotOpenForOutput,
                  "I/O error 105");
    // A write refused for the wrong mode leaves the file open, unlike one that fails for lack of
    // room, so the close below must still succeed.
    EXPECT_TRUE(file.isOpen());
    file.close();
    EXPECT_EQ(readBytes(path("font.#")), "old");
}
