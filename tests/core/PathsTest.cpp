// Tests for the file name helpers: folder and extension of a path, and the existence tests.
#include "core/Paths.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace quelton {
namespace {

struct PathCase {
    const char* fileName;
    const char* path;
    const char* ext;
};

const PathCase pathCases[] = {
    {"/home/user/bell.wav", "/home/user/", ".wav"},
    {"/home/user/", "/home/user/", ""},
    {"/", "/", ""},
    {"bell.wav", "", ".wav"},
    {"", "", ""},
    {"my.sounds/bell", "my.sounds/", ""},
    {"/data/my.sounds/", "/data/my.sounds/", ""},
    {"sounds/bell.wav.old", "sounds/", ".old"},
    {"bell.", "", "."},
    {"/home/user/.hidden", "/home/user/", ".hidden"},
    {"a//b", "a//", ""},
    // A colon or a backslash is an ordinary character in a file name here.
    {"C:bell.wav", "", ".wav"},
    {"dir\\bell.wav", "", ".wav"},
    {"dir.x\\bell", "", ".x\\bell"},
};

TEST(ExtractFilePath, KeepsEverythingUpToTheLastSeparator)
{
    for (const PathCase& c : pathCases) {
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(ExtractFilePath(c.fileName), c.path);
    }
}

TEST(ExtractFileExt, TakesTheLastPeriodOnlyWhenItFollowsTheLastSeparator)
{
    for (const PathCase& c : pathCases) {
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(ExtractFileExt(c.fileName), c.ext);
    }
}

// A fresh folder per test with a file and a folder in it.
class ExistenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::writeBytes(folder / "bell.wav", "RIFF");
        std::filesystem::create_directory(folder / "sounds");
    }

    std::string in(const char* name) const { return (folder / name).string(); }

    testing::TemporaryFolder folder{"quelton-paths"};
};

TEST_F(ExistenceTest, FileExistsAndDirectoryExistsTellFilesFromFolders)
{
    std::filesystem::create_symlink(folder / "bell.wav", folder / "link.wav");
    std::filesystem::create_symlink(folder / "gone.wav", folder / "dangling.wav");
    std::filesystem::create_directory_symlink(folder / "sounds", folder / "folderlink");
    // Reading a pipe or a device would block or never end: they are not files to the program.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder / "zero");

    const struct {
        std::string name;
        bool file;
        bool folder;
    } cases[] = {
        {in("bell.wav"), true, false},
        {in("sounds"), false, true},
        {in("sounds") + "/", false, true},
        {in("missing.wav"), false, false},
        {in("missing") + "/bell.wav", false, false},
        {in("bell.wav") + "/x", false, false},
        {in("link.wav"), true, false},
        {in("dangling.wav"), false, false},
        {in("folderlink"), false, true},
        {in("pipe"), false, false},
        {in("zero"), false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.name + "'");
        EXPECT_EQ(FileExists(c.name), c.file);
        EXPECT_EQ(DirectoryExists(c.name), c.folder);
    }
}

} // namespace
} // namespace quelton
