// The settings file alarm.ini at start-up and after a change of a line: what the clock takes
// from it, what it writes back, and a damaged or unreadable file that never stops the clock.
#include "app/Form1Fixture.h"

#include "app/blnklabel.h"
#include "app/clock2.h"
#include "core/Errors.h"
#include "core/StringList.h"
#include "platform/base/TextConversion.h"
#include "platform/widgets/ListBox.h"

#include <QDir>
#include <QGroupBox>

#include <cctype>
#include <cstdio>
#include <iostream>
#include <ostream>

namespace quelton::testing {
namespace {

// "{dir}" in a case stands for the program's folder.
std::string Expand(std::string text, const std::string& dir)
{
    // The search restarts from the beginning after each replacement, so it ends only if dir itself
    // does not contain the marker. The folder is passed with its closing separator, so the file
    // name follows the marker directly.
    for (std::string::size_type at; (at = text.find("{dir}")) != std::string::npos;)
        text.replace(at, 5, dir);
    return text;
}

// One settings file and the start-up it should give: lines is the whole list, soundPath its first
// line, and reminder its second less one trailing space, so that "x" with two spaces keeps one.
// The messages stand in the order shown.
struct LoadCase {
    const char* name;
    std::string file;
    std::vector<std::string> lines;
    std::string soundPath;
    std::string reminder;
    std::vector<std::string> messages; // "caption|text"; "{sound:PATH}" for the sound message
};

void PrintTo(const LoadCase& c, std::ostream* out)
{
    *out << c.name;
}

// The byte 0 row passes its length, 33, because a plain literal would end at that byte; the
// program has to stop there and drop the rest. Fewer than two lines give the index error: the
// one-line file has its sound taken already and shows nothing else, while the empty file has no
// path either and adds the sound message.
const LoadCase LoadCases[] = {
    {"CR LF", "{dir}alarm.wav\r\nSwitch off stove \r\n~\r\n",
     {"{dir}alarm.wav", "Switch off stove ", "~"}, "{dir}alarm.wav", "Switch off stove", {}},
    {"LF only, only one stored space dropped", "{dir}alarm.wav\nx  \n~\n",
     {"{dir}alarm.wav", "x  ", "~"}, "{dir}alarm.wav", "x ", {}},
    {"CR only, last line without end", "{dir}alarm.wav\rTea \r~", {"{dir}alarm.wav", "Tea ", "~"},
     "{dir}alarm.wav", "Tea", {}},
    {"two lines", "{dir}alarm.wav\r\nNap \r\n", {"{dir}alarm.wav", "Nap "}, "{dir}alarm.wav",
     "Nap", {}},
    {"five lines", "{dir}alarm.wav\r\nTea \r\n~\r\nfour\r\nfive\r\n",
     {"{dir}alarm.wav", "Tea ", "~", "four", "five"}, "{dir}alarm.wav", "Tea", {}},
    {"reminder without stored space", "{dir}alarm.wav\r\nTea\r\n", {"{dir}alarm.wav", "Tea"},
     "{dir}alarm.wav", "Tea", {}},
    {"byte 0 ends the text", std::string("{dir}alarm.wav\r\nTea \0rest\r\nmore\r\n", 33),
     {"{dir}alarm.wav", "Tea "}, "{dir}alarm.wav", "Tea", {}},
    {"empty file", "", {}, "", "", {"quelton|List index out of bounds.", "{sound:}"}},
    {"one line", "{dir}alarm.wav\r\n", {"{dir}alarm.wav"}, "{dir}alarm.wav", "",
     {"quelton|List index out of bounds."}},
    {"empty line 1", "\r\nTea \r\n~\r\n", {"", "Tea ", "~"}, "", "Tea", {"{sound:}"}},
    {"missing sound file", "{dir}bell.wav\r\nTea \r\n~\r\n", {"{dir}bell.wav", "Tea ", "~"},
     "{dir}bell.wav", "Tea", {"{sound:{dir}bell.wav}"}},
};

class LoadAlarmSettings : public Form1Fixture, public ::testing::WithParamInterface<LoadCase> {
protected:
    std::string Expected(const std::string& text) const
    {
        // The folder is filled in first, because its marker may stand inside the sound marker. The
        // prefix has 7 characters and the closing brace is one more, so 8 come off: "{sound:}"
        // leaves an empty path.
        const std::string expanded = Expand(text, Dir);
        if (expanded.rfind("{sound:", 0) == 0)
            return SoundFileMessage(expanded.substr(7, expanded.size() - 8));
        return expanded;
    }
};

TEST_P(LoadAlarmSettings, TakesTheSoundAndTheReminderAndOpensUsable)
{
    const LoadCase& c = GetParam();
    WriteFontFile(ReadyFont);
    // Four bytes are enough for the sound file to count as present. bell.wav is not written, which
    // the missing sound file row relies on.
    WriteFile("alarm.wav", "RIFF");
    const std::string file = Expand(c.file, Dir);
    WriteFile("alarm.ini", file);
    // Start shows its messages before it returns, so the answers have to be ready first, one for
    // each message expected.
    for (std::size_t i = 0; i < c.messages.size(); ++i)
        Dialogs.answerMessage(MessageButton::OK);

    TForm1& form = Start();

    std::vector<std::string> messages;
    for (const std::string& m : c.messages)
        messages.push_back(Expected(m));
    EXPECT_EQ(ShownMessages(), messages);
    std::vector<std::string> lines;
    for (const std::string& line : c.lines)
        lines.push_back(Expand(line, Dir));
    EXPECT_EQ(form.ListBox2->Items().lines(), lines);
    EXPECT_EQ(AlarmSoundPath, Expand(c.soundPath, Dir));
    bool soundMessage = false;
    // SoundFileOk should be false exactly when a sound message is expected; the index error alone,
    // as with the one-line file, leaves it true.
    for (const std::string& m : c.messages)
        soundMessage = soundMessage || m.rfind("{sound:", 0) == 0;
    EXPECT_EQ(SoundFileOk, !soundMessage);
    EXPECT_EQ(form.Blinklabel1->Caption(), c.reminder);
    EXPECT_EQ(ReadFile("alarm.ini"), file) << "loading never writes";
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.GroupBox1->isHidden());
    EXPECT_TRUE(form.ListBox2->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Files, LoadAlarmSettings, ::testing::ValuesIn(LoadCases),
                         [](const auto& loadCase) {
                             std::string name;
                             // GoogleTest allows letters, digits and underscores in a case name,
                             // so "CR LF" becomes CRLF. Two names that differ just in spaces or
                             // punctuation would collide. The cast matters because isalnum is
                             // undefined for negative char values.
                             for (char ch : std::string(loadCase.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(ch)))
                                     name += ch;
                             return name;
                         });

using AlarmSettingsFile = Form1Fixture;

TEST_F(AlarmSettingsFile, FirstRunCreatesTheFileWithItsDefaults)
{
    WriteFontFile(ReadyFont);
    Dialogs.answerMessage(MessageButton::OK);

    TForm1& form = Start();

    // alarm.wav does not exist, yet its path is stored all the same, followed by an empty reminder
    // line without the stored space.
    EXPECT_EQ(ReadFile("alarm.ini"), Dir + "alarm.wav\r\n\r\n~\r\n");
    EXPECT_EQ(ShownMessages(), std::vector{SoundFileMessage(Dir + "alarm.wav")});
    EXPECT_EQ(AlarmSoundPath, Dir + "alarm.wav");
    EXPECT_FALSE(SoundFileOk);
    EXPECT_EQ(form.Blinklabel1->Caption(), "");
}

// A line far too long to read: the message and the blinking label show its start, cut, while
// the settings keep it whole.
TEST_F(AlarmSettingsFile, AGiantLineIsShownCutAndKeptWhole)
{
    const std::string giant = "/" + std::string(2 * 1024 * 1024, 'g');
    // The slash and 299 letters make 300 characters, and the dots follow.
    const std::string cut = "/" + std::string(299, 'g') + "...";
    const struct {
        const char* name;
        std::string soundLine;
        std::string reminderLine;
        std::vector<std::string> messages;
        std::string caption;
    } cases[] = {
        {"sound path", giant, "Tea ", {SoundFileMessage(cut)}, "Tea"},
        {"reminder", Dir + "alarm.wav", giant + " ", {}, cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewApplication();
        WriteFontFile(ReadyFont);
        WriteFile("alarm.wav", "RIFF");
        const std::string file = c.soundLine + "\r\n" + c.reminderLine + "\r\n~\r\n";
        WriteFile("alarm.ini", file);
        for (std::size_t i = 0; i < c.messages.size(); ++i)
            Dialogs.answerMessage(MessageButton::OK);
        // Messages of the earlier round may still be listed, so this start's own are those after
        // the count.
        const std::size_t shownBefore = ShownMessages().size();

        TForm1& form = Start();

        const std::vector<std::string> all = ShownMessages();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(shownBefore), all.end()),
                  c.messages);
        EXPECT_EQ(form.Blinklabel1->Caption(), c.caption);
        EXPECT_EQ(AlarmSoundPath, c.soundLine);
        // The pending text has lost its one stored space; adding it back gives the line as it
        // stands in the file.
        EXPECT_EQ(PendingReminder().Text + " ", c.reminderLine);
        EXPECT_EQ(form.ListBox2->Items().lines(),
                  (std::vector<std::string>{c.soundLine, c.reminderLine, "~"}));
        EXPECT_EQ(ReadFile("alarm.ini"), file);
        EXPECT_TRUE(form.isVisible());
    }
}

TEST_F(AlarmSettingsFile, FirstRunBesideTheShippedSoundAsksNothing)
{
    WriteFontFile(ReadyFont);
    WriteFile("alarm.wav", "RIFF");

    Start();

    EXPECT_TRUE(Dialogs.messages().empty());
    EXPECT_EQ(ReadFile("alarm.ini"), Dir + "alarm.wav\r\n\r\n~\r\n");
    EXPECT_TRUE(SoundFileOk);
}

TEST_F(AlarmSettingsFile, ReportsASettingsFileThatCannotBeCreated)
{
    WriteFontFile(ReadyFont);
    WriteFile("alarm.wav", "RIFF");
    // A folder of that name makes the creation fail for root too, whom a mere permission would not
    // stop.
    ASSERT_TRUE(QDir().mkdir(toQString(Dir + "alarm.ini")));
    Dialogs.answerMessage(MessageButton::OK);

    TForm1& form = Start();

    EXPECT_EQ(ShownMessages(), std::vector{"quelton|Cannot create file " + Dir + "alarm.ini."});
    // The default stays in the list for the next save, and the clock goes on with it.
    EXPECT_EQ(form.ListBox2->Items().lines(), (std::vector<std::string>{Dir + "alarm.wav", "", "~"}));
    EXPECT_TRUE(SoundFileOk);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.GroupBox1->isHidden());
    EXPECT_TRUE(form.ListBox2->isHidden());
}

TEST_F(AlarmSettingsFile, ReportsAFileThatCannotBeOpenedAndGoesOn)
{
    // The threadsafe style runs the test binary again for the child instead of going on in a fork,
    // so the set-up below happens once more there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WriteReadyFiles();
    // The child gives up root, so it needs access to the folder; alarm.ini alone is closed to it.
    OpenFolderToEveryone();
    ASSERT_EQ(::chmod((Dir + "alarm.ini").c_str(), 0000), 0);

    // In a child without root rights, so the permission applies; it prints what it showed.
    const auto startUnprivileged = [this] {
        // Has to come before Start, because root can open a file of mode 0000.
        dropPrivilegesIfRoot();
        // One answer is for the file that cannot be opened, the other for the sound, whose path
        // has stayed empty.
        Dialogs.answerMessage(MessageButton::OK);
        Dialogs.answerMessage(MessageButton::OK);
        Start();
        for (const std::string& shown : ShownMessages())
            std::cerr << "[" << shown << "]\n";
        // The parent cannot see the child's objects, so the child judges the window itself and
        // reports through its exit code.
        const bool usable = Form1->isVisible() && Form1->GroupBox1->isHidden() &&
                            Form1->ListBox2->isHidden() && AlarmSoundPath.empty() &&
                            Dialogs.messages().size() == 2;
        finishChild(usable, "the window is not usable after the two messages");
    };
    EXPECT_EXIT(startUnprivileged(), ::testing::ExitedWithCode(0),
                "\\[quelton\\|Cannot open file [^]]*/alarm\\.ini\\.\\]\n"
                "\\[Information\\|There is a problem with the file \\. Please");
}

TEST_F(AlarmSettingsFile, SavesEveryLineBackWithCrLf)
{
    // index and text go to PutSettingsLine, saved is the whole file afterwards, and reports counts
    // the start-up messages to answer.
    struct SaveCase {
        const char* name;
        std::string file;
        int index;
        std::string text;
        std::string saved;
        int reports;
    };
    const SaveCase cases[] = {
        {"two lines stay two lines", "{dir}alarm.wav\r\nNap \r\n", 1, "Tea ",
         "{dir}alarm.wav\r\nTea \r\n", 0},
        {"lines 3 to 5 kept", "{dir}alarm.wav\nTea \n~\nfour\nfive", 0, "{dir}bell.wav",
         "{dir}bell.wav\r\nTea \r\n~\r\nfour\r\nfive\r\n", 0},
        {"one-line list extended", "{dir}alarm.wav\r\n", 1, "Tea ", "{dir}alarm.wav\r\nTea \r\n",
         1},
        {"empty list extended", "", 1, "Tea ", "\r\nTea \r\n", 2},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        NewApplication();
        WriteFontFile(ReadyFont);
        WriteFile("alarm.wav", "RIFF");
        WriteFile("alarm.ini", Expand(c.file, Dir));
        for (int i = 0; i < c.reports; ++i)
            Dialogs.answerMessage(MessageButton::OK);
        Start();

        Form1->PutSettingsLine(c.index, Expand(c.text, Dir));

        EXPECT_EQ(ReadFile("alarm.ini"), Expand(c.saved, Dir));
    }
}

TEST_F(AlarmSettingsFile, AFailedSaveKeepsTheLineForTheNextSave)
{
    WriteReadyFiles();
    Start();
    ASSERT_EQ(std::remove((Dir + "alarm.ini").c_str()), 0);
    ASSERT_TRUE(QDir().mkdir(toQString(Dir + "alarm.ini")));

    // Caught by hand because the text is checked as well as the type. It has no full stop, unlike
    // the message shown at start-up.
    try {
        Form1->PutSettingsLine(1, "Tea ");
        ADD_FAILURE() << "the save into a folder succeeded";
    } catch (const EFCreateError& error) {
        EXPECT_STREQ(error.what(), ("Cannot create file " + Dir + "alarm.ini").c_str());
    }
    EXPECT_EQ(Form1->ListBox2->Items().strings(1), "Tea ");

    ASSERT_TRUE(QDir().rmdir(toQString(Dir + "alarm.ini")));
    Form1->PutSettingsLine(0, Dir + "alarm.wav");
    EXPECT_EQ(ReadFile("alarm.ini"), Dir + "alarm.wav\r\nTea \r\n~\r\n");
}

} // namespace
} // namespace quelton::testing
