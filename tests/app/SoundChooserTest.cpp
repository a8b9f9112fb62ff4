// The sound chooser: the open dialog's settings, wave files accepted and stored in any letter
// case, every other file refused for the program's own alarm.wav, and a cancel that changes
// nothing.
#include "app/AlarmFixture.h"

#include <QDir>

#include <filesystem>

namespace quelton::testing {
namespace {

// Title and text joined by a bar, as ShownSince returns them. The comparison is exact, so the
// wording and spelling must match the program's message letter for letter.
const std::string Refusal = "Error|Only wave files suppoted - Defaulting to \"alarm.wav\"";

class SoundChooser : public AlarmFixture {
protected:
    // alarm.ini names `stored` (which exists); the program's own alarm.wav is there or not.
    void StartWithStoredSound(const std::string& stored, bool defaultPresent)
    {
        UseClock(9, 41, 0, englishUs());
        WriteFontFile(ReadyFont);
        // Four bytes are enough here: these tests turn on the file's name and presence, and no
        // sound is played.
        WriteFile(stored, "RIFF");
        if (defaultPresent)
            WriteFile("alarm.wav", "RIFF");
        else
            std::filesystem::remove(Dir + "alarm.wav");
        // All the files have to be in place before StartProgram, which reads the stored path and
        // sets SoundFileOk by whether that file exists.
        WriteFile("alarm.ini", StoredFile(Dir + stored));
        StartProgram();
        ASSERT_TRUE(SoundFileOk);
    }

    // The whole of alarm.ini with the sound path as its first line. Comparing against it shows
    // both that the path was stored and that the reminder lines after it were left alone.
    static std::string StoredFile(const std::string& soundPath)
    {
        return soundPath + "\r\nSwitch off stove \r\n~\r\n";
    }

    // A file of that name, in a subfolder when the name has one; its full path.
    std::string MakeFile(const std::string& name) const
    {
        const std::filesystem::path path = Dir + name;
        std::filesystem::create_directories(path.parent_path());
        WriteFile(name, "RIFF");
        return path.string();
    }

    // Queues the user's answer first, because the menu action asks for it at once. An empty
    // optional stands for Cancel.
    void Choose(std::optional<std::string> path)
    {
        Dialogs.answerOpenFile(std::move(path));
        Find<QAction>("AlarmSound1")->trigger();
    }
};

TEST_F(SoundChooser, OpensInTheProgramFolderAndOffersTheLastFileConfirmed)
{
    StartWithStoredSound("bell.wav", true);
    const std::string refused = MakeFile("bell.mp3");
    Dialogs.answerMessage(MessageButton::OK);
    Choose(refused);
    // Cancelled, as only the request matters: it shows which name the dialog offers after a
    // refused file.
    Choose(std::nullopt);

    ASSERT_EQ(Dialogs.openFileRequests().size(), 2u);
    const OpenFileRequest& first = Dialogs.openFileRequests()[0];
    EXPECT_EQ(first.title, "Select Sound File");
    EXPECT_EQ(first.filterName, "Wave Sound");
    EXPECT_EQ(first.filterPattern, "*.wav");
    EXPECT_EQ(first.defaultExt, "wav");
    EXPECT_EQ(first.initialDir, Dir);
    // The stored bell.wav is not offered, since nothing has been confirmed in the dialog during
    // this run.
    EXPECT_EQ(first.fileName, "");
    // A refused file still counts as confirmed in the dialog, so its name is offered next time
    // although it was not taken as the sound.
    EXPECT_EQ(Dialogs.openFileRequests()[1].fileName, refused);
}

TEST_F(SoundChooser, AcceptsAWaveFileInAnyLetterCaseAndStoresIt)
{
    for (const char* name : {"bell.WAV", "bell.wav", "bell.Wav", "my.sounds/chime.wav"}) {
        SCOPED_TRACE(name);
        NewApplication();
        // Starts with no usable sound, so SoundFileOk becoming true is the chooser's doing.
        StartWithoutSoundAt(9, 41);
        const std::size_t shown = Dialogs.messages().size();
        const std::string chosen = MakeFile(name);

        Choose(chosen);

        EXPECT_EQ(AlarmSoundPath, chosen);
        EXPECT_TRUE(SoundFileOk);
        EXPECT_EQ(ReadFile("alarm.ini"), StoredFile(chosen));
        // Done no longer warns that no wave sound is selected.
        ArmNextMinute();
        EXPECT_EQ(ShownSince(shown), std::vector<std::string>{});
    }
}

TEST_F(SoundChooser, RefusesAnyOtherFileForTheProgramsOwnSound)
{
    // Only the ending of the file name itself counts. In "bell.wav.old" the ending is "old", and
    // in "my.sounds/bell" the dot belongs to the folder, so the file has no ending at all.
    for (const char* name : {"bell.mp3", "bell", "bell.wav.old", "my.sounds/bell"}) {
        for (const bool defaultPresent : {true, false}) {
            SCOPED_TRACE(std::string(name) + (defaultPresent ? ", alarm.wav there" : ", no alarm.wav"));
            NewApplication();
            StartWithStoredSound("stored.wav", defaultPresent);
            const std::size_t shown = Dialogs.messages().size();
            const std::string chosen = MakeFile(name);
            bool switchedAtMessage = false;
            // Looks at the path while the message is up, which shows that the switch to alarm.wav
            // comes before the user is told of it.
            Dialogs.answerMessageWith([&](const MessageBoxRequest&) {
                switchedAtMessage = AlarmSoundPath == Dir + "alarm.wav";
                return MessageButton::OK;
            });

            Choose(chosen);

            EXPECT_EQ(ShownSince(shown), std::vector{Refusal});
            EXPECT_EQ(Dialogs.messages().back().icon, MessageIcon::Error);
            EXPECT_EQ(Dialogs.messages().back().buttons, std::vector{MessageButton::OK});
            EXPECT_TRUE(switchedAtMessage);
            EXPECT_EQ(AlarmSoundPath, Dir + "alarm.wav");
            // The path changes to alarm.wav whether or not that file is there; SoundFileOk then
            // tells the two cases apart.
            EXPECT_EQ(SoundFileOk, defaultPresent);
            // The fallback is not written to alarm.ini, which still names the earlier sound.
            EXPECT_EQ(ReadFile("alarm.ini"), StoredFile(Dir + "stored.wav"));
        }
    }
}

TEST_F(SoundChooser, CancellingChangesNothing)
{
    StartWithoutSoundAt(9, 41);
    // Created after the start, so a cancel that wrongly fell back to the default would be noticed:
    // the path would change and SoundFileOk could turn true.
    WriteFile("alarm.wav", "RIFF");
    const std::string before = ReadFile("alarm.ini");

    Choose(std::nullopt);

    EXPECT_EQ(AlarmSoundPath, Dir + "gone.wav");
    EXPECT_FALSE(SoundFileOk);
    EXPECT_EQ(ReadFile("alarm.ini"), before);
    EXPECT_EQ(ShownMessages().size(), 1u) << "only the start-up's";
}

TEST_F(SoundChooser, AnEmptiedSettingsFileIsStoredWithBothItsLines)
{
    UseClock(9, 41, 0, englishUs());
    WriteFontFile(ReadyFont);
    WriteFile("alarm.ini", "");
    // Answers are used up in the order queued, so these two must follow the order of the
    // start-up's messages.
    Dialogs.answerMessage(MessageButton::OK); // "List index out of bounds."
    Dialogs.answerMessage(MessageButton::OK); // no sound file
    StartProgram();
    const std::string chosen = MakeFile("bell.wav");

    Choose(chosen);

    // The path and an empty reminder, each ended by CR LF. With the second line present, the next
    // start-up finds both and the message count stays at the first start's two.
    EXPECT_EQ(ReadFile("alarm.ini"), chosen + "\r\n\r\n");
    NewApplication();
    StartProgram();
    EXPECT_EQ(ShownMessages().size(), 2u) << "the next start-up reports nothing";
    EXPECT_EQ(AlarmSoundPath, chosen);
}

} // namespace
} // namespace quelton::testing
