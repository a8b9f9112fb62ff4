// Tests of record file I/O: reading short and long files, atomic replace, and the error codes
// and messages of failed opens, creates and writes.
#include "core/Errors.h"
#include "core/RecordFile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using quelton::EInOutError;
using quelton::RecordFile;
namespace IoError = quelton::IoError;
using namespace quelton::testing; // the shared file helpers

namespace {

namespace fs = std::filesystem;

constexpr std::size_t RecordSize = 40;
using Record = std::array<std::uint8_t, RecordSize>;

// Bytes 1, 2, 3 ... so every position of a record is told apart.
std::string countingBytes(std::size_t count)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes += static_cast<char>(i + 1);
    return bytes;
}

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
    try {
        action();
        detail = "no error raised";
        return false;
    } catch (const EInOutError& error) {
        detail = "code " + std::to_string(error.errorCode()) + ": " + error.what();
        return error.errorCode() == code && error.what() == message;
    }
}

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

    fs::path path(const std::string& name) const { return folder / name; }

    // Creates the file with one record, as the font save does.
    void saveRecord(const fs::path& file, const Record& record)
    {
        RecordFile out(RecordSize);
        out.create(file.string());
        out.write(record.data());
        out.close();
    }

    TemporaryFolder folder{"quelton-records"};
};

} // namespace

TEST(IoErrorFromErrno, MapsSystemErrorsOntoProgramCodes)
{
    struct Case {
        int errnoValue;
        bool creating;
        int code;
    };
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
    for (const std::size_t length : {std::size_t{40}, std::size_t{41}, std::size_t{100}}) {
        SCOPED_TRACE(length);
        writeBytes(path("font.#"), countingBytes(length));
        RecordFile file(RecordSize);
        file.openForReading(path("font.#").string());
        Record record{};
        file.read(record.data());
        EXPECT_EQ(file.takeIoResult(), IoError::None);
        file.close();
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(record, recordOf(countingBytes(RecordSize)));
    }
}

TEST_F(RecordFileTest, ShortFileLeavesReadBeyondEndAndKeepsTheRestOfTheRecord)
{
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{39}}) {
        SCOPED_TRACE(length);
        writeBytes(path("font.#"), countingBytes(length));
        RecordFile file(RecordSize);
        file.openForReading(path("font.#").string());
        Record record;
        record.fill(0xAA);
        file.read(record.data());
        EXPECT_EQ(file.takeIoResult(), IoError::ReadBeyondEnd);
        EXPECT_EQ(file.takeIoResult(), IoError::None) << "the pending code is taken once";
        file.close();

        Record expected;
        expected.fill(0xAA);
        const std::string got = countingBytes(length);
        std::copy(got.begin(), got.end(), expected.begin());
        EXPECT_EQ(record, expected);
    }
}

TEST_F(RecordFileTest, OpenOfMissingFileIsFileNotFound)
{
    RecordFile file(RecordSize);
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
        dropPrivilegesIfRoot();
        RecordFile in(RecordSize);
        in.openForReading(file.string());
        Record record{};
        in.read(record.data());
        const int result = in.takeIoResult();
        in.close();
        finishChild(result == 0 && record == recordOf(countingBytes(RecordSize)),
                    "read result " + std::to_string(result));
    };
    EXPECT_EXIT(readAsNobody(), ::testing::ExitedWithCode(0), "");
}

TEST_F(RecordFileTest, CreateWriteCloseReplacesTheFileOnlyAtClose)
{
    const auto file = path("font.#");
    writeBytes(file, std::string(100, 'o'));
    fs::permissions(file, fs::perms(0640));
    const Record record = recordOf(countingBytes(RecordSize));

    RecordFile out(RecordSize);
    out.create(file.string());
    out.write(record.data());
    EXPECT_EQ(readBytes(file), std::string(100, 'o')) << "replaced before close";
    out.close();

    EXPECT_EQ(readBytes(file), countingBytes(RecordSize));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"font.#"});
}

TEST_F(RecordFileTest, CreateThroughSymlinkReplacesTheLinkedFile)
{
    fs::create_directory(path("real"));
    writeBytes(path("real/font.#"), "old");
    fs::create_symlink(path("real/font.#"), path("font.#"));

    saveRecord(path("font.#"), recordOf(countingBytes(RecordSize)));

    EXPECT_TRUE(fs::is_symlink(path("font.#")));
    EXPECT_EQ(readBytes(path("real/font.#")), countingBytes(RecordSize));
}

TEST_F(RecordFileTest, DestroyedWithoutCloseLeavesOldFile)
{
    const auto file = path("font.#");
    writeBytes(file, "old");
    {
        RecordFile out(RecordSize);
        out.create(file.string());
        const Record record{};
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
    // A folder where no file can be created, and a file that only its owner may write.
    fs::create_directory(path("locked"));
    writeBytes(path("locked/font.#"), "old");
    fs::permissions(path("locked/font.#"), fs::perms(0666));
    fs::permissions(path("locked"), fs::perms(0555));
    fs::create_directory(path("open"));
    fs::permissions(path("open"), fs::perms(0777));
    writeBytes(path("open/font.#"), "old");
    fs::permissions(path("open/font.#"), fs::perms(0644));
    const bool ownerIsSomeoneElse = ::geteuid() == 0;

    for (const auto& place : {std::string("locked"), std::string("open")}) {
        SCOPED_TRACE(place);
        if (place == "open" && !ownerIsSomeoneElse)
            continue; // without root every file the test makes is the test user's own
        const auto file = path(place + "/font.#");
        const auto createAsNobody = [&] {
            dropPrivilegesIfRoot();
            RecordFile out(RecordSize);
            std::string detail;
            finishChild(raisesIoError([&] { out.create(file.string()); }, 5, "File access denied", detail),
                        detail);
        };
        EXPECT_EXIT(createAsNobody(), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(readBytes(file), "old");
        EXPECT_EQ(folderEntries(path(place)), std::vector<std::string>{"font.#"});
    }
}

TEST_F(RecordFileTest, WriteThatCannotCompleteIsDiskFullAndKeepsOldFile)
{
    const auto file = path("font.#");
    writeBytes(file, "old");

    const auto writeWithSizeLimit = [&] {
        limitFileSize(10);
        RecordFile out(RecordSize);
        out.create(file.string());
        const Record record{};
        std::string detail;
        const bool raised = raisesIoError([&] { out.write(record.data()); }, 101, "Disk full", detail);
        finishChild(raised && !out.isOpen(), detail);
    };
    EXPECT_EXIT(writeWithSizeLimit(), ::testing::ExitedWithCode(0), "");

    EXPECT_EQ(readBytes(file), "old");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"font.#"});
}

TEST_F(RecordFileTest, UseOfAClosedFileRaisesOrLeavesFileNotOpen)
{
    RecordFile file(RecordSize);
    Record record{};
    file.read(record.data());
    EXPECT_EQ(file.takeIoResult(), 103);
    expectIoError([&] { file.write(record.data()); }, 103, "I/O error 103");
    expectIoError([&] { file.close(); }, 103, "I/O error 103");
}
