// The font dialog with its font file: the start-up load and its prompts, the save after a
// confirmed choice, and how the file name is composed.
#include "app/sfontdlg.h"

#include "app/ProgramState.h"
#include "core/Errors.h"
#include "platform/application/Application.h"
#include "platform/base/TextConversion.h"
#include "platform/dialogs/Dialogs.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quelton {
namespace {

using testing::dropPrivilegesIfRoot;
using testing::finishChild;
using testing::readBytes;
using testing::writeBytes;

// A file's contents, byte for byte.
using Bytes = std::string;

// A font record as the file holds it.
Bytes fontRecordBytes(const std::string& name, std::uint16_t size, std::uint8_t style,
                      TColor color, std::uint8_t reserved = 0)
{
    // The record has 40 bytes: name length at 0, name from 1, size at 32 and 33, style at 34,
    // reserved at 35, colour from 36 to 39. Starting from zeros leaves the unused name bytes zero.
    // The name must fit in 31 bytes, or it would run into the size field.
    Bytes bytes(FontFileRecord::Size, '\0');
    bytes[0] = static_cast<char>(name.size());
    name.copy(bytes.data() + 1, name.size());
    // Low byte first: size 36 is stored as 24 00 in hex, and 300 would be 2C 01.
    bytes[32] = static_cast<char>(size & 0xFF);
    bytes[33] = static_cast<char>(size >> 8);
    bytes[34] = static_cast<char>(style);
    bytes[35] = static_cast<char>(reserved);
    // Unsigned, so the shifts work on plain bits. Also low byte first: 0x11223344 becomes 44 33 22
    // 11.
    const auto colorBits = static_cast<std::uint32_t>(color);
    for (int i = 0; i < 4; ++i)
        bytes[36 + i] = static_cast<char>(colorBits >> (8 * i));
    return bytes;
}

// Every stat failure counts as absent, so a folder that cannot be entered gives false as well.
bool exists(const std::string& fileName)
{
    struct stat info {};
    return ::stat(fileName.c_str(), &info) == 0;
}

FontDescription font(const std::string& name, int size, std::uint8_t style, TColor color)
{
    return {name, size, style, color};
}

// The executable's folder is a fresh temporary folder; the record starts all zero.
class SfontDialogTest : public ::testing::Test {
protected:
    // The dialog is already built when this body runs; it is the later load or save that needs the
    // executable's folder. The reset matters because the record is shared program state and would
    // otherwise carry bytes from one test to the next.
    SfontDialogTest()
    {
        app.SetExeName(folder() + "quelton");
        ResetProgramState();
    }

    std::string folder() const { return m_folder.withSeparator(); }
    std::string fontFile() const { return folder() + "font.#"; }
    std::string notFound() const
    {
        return "The font file \"" + fontFile() + "\" is not found. Create the file now?";
    }
    std::string corrupt() const
    {
        return "The font file \"" + fontFile() + "\" is corrupt. Recreate the file now?";
    }
    // The start-up's call: the folder is AppDir.
    FontDescription load()
    {
        dialog.SetPath(folder());
        return dialog.LoadFontFile();
    }
    // Lets an unprivileged child reach the folder.
    void openFolderToAll() const { ::chmod(m_folder.path().c_str(), 0755); }

    // Members are built in this order and destroyed in reverse, so the dialog comes last and goes
    // first, while the application, the scripted answers and the folder still exist.
    testing::TemporaryFolder m_folder{"quelton-fontdlg"};
    TApplication app;
    testing::ScriptedDialogs script;
    TsfontDialog dialog{nullptr};
};

TEST_F(SfontDialogTest, CreateNamesTheFileFontAndKeepsTheDefaultFont)
{
    EXPECT_EQ(dialog.Filename(), "font");
    EXPECT_EQ(dialog.Path(), "");
    // The full name stays empty until BuildFontFileName composes it from the name and the folder.
    EXPECT_EQ(dialog.FontFileName(), "");
    EXPECT_EQ(dialog.Font, font("MS Sans Serif", 8, 0, clWindowText));
    for (std::uint8_t byte : FontRecord.bytes())
        ASSERT_EQ(byte, 0);
}

TEST_F(SfontDialogTest, MissingFileDeclinedKeepsTheDefaultFontAndWritesNothing)
{
    script.answerMessage(MessageButton::No);
    // Declining leaves the font alone: size 8 and the window text colour. That differs from
    // accepting and then cancelling the chooser, where the zero record is applied and gives size 0
    // and black.
    EXPECT_EQ(load(), font("MS Sans Serif", 8, 0, clWindowText));
    EXPECT_EQ(dialog.LoadedFont(), font("MS Sans Serif", 8, 0, clWindowText));
    EXPECT_FALSE(exists(fontFile()));

    ASSERT_EQ(script.messages().size(), 1u);
    const MessageBoxRequest& prompt = script.messages()[0];
    EXPECT_EQ(prompt.caption, "Information");
    EXPECT_EQ(prompt.text, notFound());
    EXPECT_EQ(prompt.icon, MessageIcon::Information);
    EXPECT_EQ(prompt.buttons, (std::vector<MessageButton>{MessageButton::Yes, MessageButton::No}));
    EXPECT_EQ(prompt.defaultButton, MessageButton::Yes);
    // Enter accepts and Escape declines, so the two keys must map to different buttons.
    EXPECT_EQ(prompt.escapeButton, MessageButton::No);

    // Nothing was stored, so the next start asks again.
    TsfontDialog next(nullptr);
    script.answerMessage(MessageButton::No);
    next.SetPath(folder());
    next.LoadFontFile();
    EXPECT_EQ(script.messages().size(), 2u);
}

TEST_F(SfontDialogTest, MissingFileCreatedWithTheChosenFont)
{
    // Both answers are queued before the load, because the prompt and then the chooser appear
    // within that one call.
    script.answerMessage(MessageButton::Yes);
    script.answerFont(font("Arial", 36, FontStyle::Bold | FontStyle::Underline, clRed));
    EXPECT_EQ(load(), font("Arial", 36, FontStyle::Bold | FontStyle::Underline, clRed));
    ASSERT_EQ(script.fontStarts().size(), 1u);
    // The chooser opens on the font the dialog held, not on the zero record.
    EXPECT_EQ(script.fontStarts()[0], font("MS Sans Serif", 8, 0, clWindowText));
    // Bold and Underline together make the style byte 0x05.
    EXPECT_EQ(readBytes(fontFile()), fontRecordBytes("Arial", 36, 0x05, clRed));

    // The next start reads it without asking.
    FontRecord = FontFileRecord{};
    // With the record cleared and a new dialog, Arial can come only from the file.
    TsfontDialog next(nullptr);
    next.SetPath(folder());
    EXPECT_EQ(next.LoadFontFile(), font("Arial", 36, 0x05, clRed));
    // Still the one prompt from the first load.
    EXPECT_EQ(script.messages().size(), 1u);
}

// The all-zero record is applied after a cancelled chooser: default name, size 0, black.
TEST_F(SfontDialogTest, MissingFileWithChooserCancelledGivesTheZeroRecord)
{
    script.answerMessage(MessageButton::Yes);
    script.answerFont(std::nullopt);
    EXPECT_EQ(load(), font("MS Sans Serif", 0, 0, clBlack));
    // Agreeing to create the file is not enough; without a chosen font nothing is written.
    EXPECT_FALSE(exists(fontFile()));
}

struct DamagedCase {
    const char* label;
    Bytes content;
    FontDescription expected; // after "&No": what the read put over the zero record
};

TEST_F(SfontDialogTest, DamagedFileAsksToRecreateAndDeclinedUsesWhatWasRead)
{
    const Bytes full = fontRecordBytes("Courier", 14, FontStyle::Italic, 0x11223344);
    // Each content is shorter than 40 bytes, and what is missing stays zero. Twenty bytes hold the
    // length and the name "Courier" but no size, style or colour. With 39 bytes only the colour's
    // top byte is lost, so 0x11223344 is read as 0x00223344. An empty file leaves length 0, which
    // gives the default name.
    const DamagedCase cases[] = {
        {"empty", {}, font("MS Sans Serif", 0, 0, clBlack)},
        {"name only", Bytes(full.begin(), full.begin() + 20), font("Courier", 0, 0, clBlack)},
        {"one byte short", Bytes(full.begin(), full.end() - 1),
         font("Courier", 14, FontStyle::Italic, 0x00223344)},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A short read leaves the rest of the record as it was, so without this the bytes of the
        // previous case would show in the next.
        FontRecord = FontFileRecord{};
        writeBytes(fontFile(), c.content);
        // The script keeps the messages of earlier rounds, so each round checks for exactly one
        // more.
        const std::size_t before = script.messages().size();
        script.answerMessage(MessageButton::No);
        EXPECT_EQ(load(), c.expected);
        ASSERT_EQ(script.messages().size(), before + 1);
        EXPECT_EQ(script.messages().back().text, corrupt());
        EXPECT_EQ(script.messages().back().defaultButton, MessageButton::Yes);
        EXPECT_EQ(readBytes(fontFile()), c.content);
    }
}

TEST_F(SfontDialogTest, DamagedFileRecreatedWithTheChosenFont)
{
    // A file that exists but is empty is damaged, not missing, and gets the question about
    // recreating it.
    writeBytes(fontFile(), {});
    script.answerMessage(MessageButton::Yes);
    script.answerFont(font("Arial", 12, 0, clBlack));
    EXPECT_EQ(load(), font("Arial", 12, 0, clBlack));
    EXPECT_EQ(readBytes(fontFile()), fontRecordBytes("Arial", 12, 0, clBlack));
}

TEST_F(SfontDialogTest, DamagedFileWithChooserCancelledIsLeftAsItWas)
{
    // Five bytes: the length 4 and the name. The load takes "Test" and finds zero for the size,
    // style and colour, and this part is applied even though the chooser is cancelled.
    const Bytes shortFile = {4, 'T', 'e', 's', 't'};
    writeBytes(fontFile(), shortFile);
    script.answerMessage(MessageButton::Yes);
    script.answerFont(std::nullopt);
    EXPECT_EQ(load(), font("Test", 0, 0, clBlack));
    EXPECT_EQ(readBytes(fontFile()), shortFile);
}

TEST_F(SfontDialogTest, WholeRecordLoadsWithoutAPrompt)
{
    struct Case {
        const char* label;
        Bytes content;
        FontDescription expected;
    };
    Bytes longer = fontRecordBytes("Tahoma", 20, FontStyle::StrikeOut, 0x00123456);
    // One byte beyond the record, which must be neither read as data nor taken as damage.
    longer += '\xEE';
    const Case cases[] = {
        {"empty name keeps the default name", fontRecordBytes("", 30, FontStyle::Bold, 0x00102030),
         font("MS Sans Serif", 30, FontStyle::Bold, 0x00102030)},
        {"41 bytes: the last is ignored", longer,
         font("Tahoma", 20, FontStyle::StrikeOut, 0x00123456)},
        {"size 0 and a system colour stay as stored", fontRecordBytes("Arial", 0, 0, clWindowText),
         font("Arial", 0, 0, clWindowText)},
    };
    // The record needs no clearing between rounds here, since a whole record replaces all 40
    // bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeBytes(fontFile(), c.content);
        EXPECT_EQ(load(), c.expected);
    }
    EXPECT_TRUE(script.messages().empty());
}

// Run as an unprivileged user so the permissions really apply.
TEST_F(SfontDialogTest, ReadOnlyFontFileLoadsWithoutAnyReport)
{
    writeBytes(fontFile(), fontRecordBytes("Arial", 16, FontStyle::Bold, clRed));
    ::chmod(fontFile().c_str(), 0444);
    openFolderToAll();
    // EXPECT_EXIT runs the block in a child process, so dropping privileges does not affect the
    // remaining tests. The child's findings come back only through its exit code, which is why the
    // checks are folded into one condition for finishChild.
    EXPECT_EXIT(
        {
            dropPrivilegesIfRoot();
            const FontDescription loaded = load();
            finishChild(loaded == font("Arial", 16, FontStyle::Bold, clRed) && script.messages().empty(),
                        "font: " + loaded.name + " " + std::to_string(loaded.size));
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SfontDialogTest, UnreadableFontFileRaisesAccessDeniedWithoutAPrompt)
{
    writeBytes(fontFile(), fontRecordBytes("Arial", 16, 0, clRed));
    ::chmod(fontFile().c_str(), 0000);
    openFolderToAll();
    EXPECT_EXIT(
        {
            dropPrivilegesIfRoot();
            try {
                // A file that is there but cannot be opened is neither missing nor damaged: the
                // error goes to the caller, and there is no offer to create the file.
                load();
                finishChild(false, "no error raised");
            } catch (const EInOutError& error) {
                finishChild(std::string(error.what()) == "File access denied" && script.messages().empty(),
                            std::string("raised: ") + error.what());
            }
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SfontDialogTest, FailedSaveOverAReadOnlyFileLeavesItUnchanged)
{
    const Bytes stored = fontRecordBytes("Courier New", 10, 0, clBlack);
    writeBytes(fontFile(), stored);
    ::chmod(fontFile().c_str(), 0444);
    openFolderToAll();
    EXPECT_EXIT(
        {
            dropPrivilegesIfRoot();
            dialog.SetPath(folder());
            script.answerFont(font("Arial", 30, 0, clRed));
            try {
                dialog.ExecuteAndSave();
                finishChild(false, "no error raised");
            } catch (const EInOutError& error) {
                // The chosen font is taken over before the write is tried, so the dialog keeps
                // Arial although the save raises and the file still holds Courier New.
                const bool ok = std::string(error.what()) == "File access denied"
                    && readBytes(fontFile()) == stored && dialog.Font == font("Arial", 30, 0, clRed);
                finishChild(ok, std::string("raised: ") + error.what());
            }
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SfontDialogTest, CancelledSaveTouchesNothing)
{
    // A mark in the reserved byte, so that a record which was cleared or rebuilt on cancel would
    // differ from the copy.
    FontRecord.bytes()[35] = 7;
    const FontFileRecord::Bytes before = FontRecord.bytes();
    dialog.Font = font("Arial", 12, 0, clRed);
    script.answerFont(std::nullopt);
    // The addresses are compared: the call returns the dialog's own Font, not a copy, and does so
    // even when cancelled.
    EXPECT_EQ(&dialog.ExecuteAndSave(), &dialog.Font);
    EXPECT_EQ(dialog.Font, font("Arial", 12, 0, clRed));
    EXPECT_EQ(dialog.FontFileName(), "");
    EXPECT_EQ(FontRecord.bytes(), before);
    EXPECT_FALSE(exists(fontFile()));
}

// Bytes the save does not own (the tail of a longer earlier name, the reserved byte) keep
// whatever the record held.
TEST_F(SfontDialogTest, SavesKeepTheBytesTheyDoNotOwn)
{
    // The load brings 0x5A into the shared record; both saves then have to carry it along.
    writeBytes(fontFile(), fontRecordBytes("Verdana", 9, 0, clBlack, 0x5A));
    load();
    dialog.SetPath(folder());
    script.answerFont(font("Courier New", 10, 0, clBlack));
    EXPECT_EQ(&dialog.ExecuteAndSave(), &dialog.Font);
    // Five letters over the eleven of "Courier New" leave "er New" standing behind them. The
    // length byte 5 is what ends the name for a reader.
    script.answerFont(font("Arial", 11, FontStyle::Italic, clRed));
    dialog.ExecuteAndSave();

    const Bytes saved = readBytes(fontFile());
    // Asserted, because the lines below index into the bytes.
    ASSERT_EQ(saved.size(), FontFileRecord::Size);
    EXPECT_EQ(saved[0], 5);
    EXPECT_EQ(std::string(saved.begin() + 1, saved.begin() + 12), "Arialer New");
    EXPECT_EQ(saved[32], 11);
    EXPECT_EQ(saved[33], 0);
    EXPECT_EQ(saved[34], FontStyle::Italic);
    EXPECT_EQ(saved[35], 0x5A);
    // The length is given because the literal contains zero bytes, at the first of which a plain C
    // string would end.
    EXPECT_EQ(saved.substr(36), Bytes("\xFF\0\0\0", 4));
}

TEST_F(SfontDialogTest, BuildFontFileNameNormalisesNameAndFolder)
{
    const std::string fonts = folder() + "fonts";
    ASSERT_TRUE(QDir().mkdir(toQString(fonts)));
    // A path that exists but is a file, to tell a check for a folder from a check for mere
    // existence.
    writeBytes(folder() + "plain", {});
    struct Case {
        const char* filename;
        std::string path;
        std::string expectedFilename;
        std::string expectedPath;
    };
    // The name is cut at its first dot, so " a b.c.d" gives " a b" with the leading blank kept; a
    // name that is empty or all blanks after that becomes "font". A usable folder gets one
    // trailing slash, whether or not it had one. An empty path, a missing folder and a plain file
    // all fall back to the executable's folder.
    const Case cases[] = {
        {"my.font", fonts, "my", fonts + "/"},
        {"my", fonts + "/", "my", fonts + "/"},
        {"", fonts, "font", fonts + "/"},
        {"   ", fonts, "font", fonts + "/"},
        {".x", fonts, "font", fonts + "/"},
        {" a b.c.d", fonts, " a b", fonts + "/"},
        {"clock", "", "clock", folder()},
        {"clock", folder() + "missing", "clock", folder()},
        {"clock", folder() + "plain", "clock", folder()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.filename + "' in '" + c.path + "'");
        // Both parts are set in each round, since building writes the normalised values back into
        // the dialog.
        dialog.SetFilename(c.filename);
        dialog.SetPath(c.path);
        dialog.BuildFontFileName();
        EXPECT_EQ(dialog.Filename(), c.expectedFilename);
        EXPECT_EQ(dialog.Path(), c.expectedPath);
        EXPECT_EQ(dialog.FontFileName(), c.expectedPath + c.expectedFilename + ".#");
    }
}

TEST_F(SfontDialogTest, SaveWritesToTheNormalisedName)
{
    // No path is set, so the save also has to fall back to the executable's folder.
    dialog.SetFilename("my.font");
    script.answerFont(font("Arial", 9, 0, clBlack));
    dialog.ExecuteAndSave();
    EXPECT_EQ(dialog.Path(), folder());
    EXPECT_EQ(readBytes(folder() + "my.#"), fontRecordBytes("Arial", 9, 0, clBlack));
}

} // namespace
} // namespace quelton
