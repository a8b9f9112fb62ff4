// The clock's start-up: its prompts and their order, the font taken from the font file, the time
// text style learnt from the clock, and a start-up that goes on after a failing step.
#include "app/Form1Fixture.h"

#include "app/Timelabel.h"
#include "app/blnklabel.h"
#include "core/DateTime.h"
#include "core/Paths.h"
#include "core/TimeFormat.h"
#include "platform/base/Timer.h"
#include "platform/widgets/ListBox.h"
#include "support/FakeClock.h"
#include "support/TimeStyles.h"

#include <QGroupBox>

#include <iostream>

namespace quelton::testing {
namespace {

using FormCreate = Form1Fixture;

const FontDescription DefaultFont{"MS Sans Serif", 8, 0, clWindowText};

TEST_F(FormCreate, AsksForTheFontFileThenTheSoundFileBeforeTheWindowShows)
{
    std::vector<bool> windowShownAtPrompt;
    const auto answer = [&](MessageButton button) {
        Dialogs.answerMessageWith([&, button](const MessageBoxRequest&) {
            windowShownAtPrompt.push_back(Form1->isVisible());
            return button;
        });
    };
    answer(MessageButton::No);
    answer(MessageButton::OK);

    TForm1& form = Start();

    ASSERT_EQ(Dialogs.messages().size(), 2u);
    const MessageBoxRequest& fontQuestion = Dialogs.messages()[0];
    EXPECT_EQ(fontQuestion.caption, "Information");
    EXPECT_EQ(fontQuestion.text,
              "The font file \"" + Dir + "font.#\" is not found. Create the file now?");
    EXPECT_EQ(fontQuestion.buttons, (std::vector{MessageButton::Yes, MessageButton::No}));
    const MessageBoxRequest& soundMessage = Dialogs.messages()[1];
    EXPECT_EQ(soundMessage.caption + "|" + soundMessage.text, SoundFileMessage(Dir + "alarm.wav"));
    EXPECT_EQ(soundMessage.buttons, std::vector{MessageButton::OK});
    EXPECT_EQ(windowShownAtPrompt, (std::vector{false, false}));

    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Timelabel1->Font(), DefaultFont);
    EXPECT_FALSE(FileExists(Dir + "font.#"));
    EXPECT_EQ(AppDir, Dir);
}

TEST_F(FormCreate, StoresAChosenFontButShowsAtMost22Points)
{
    WriteFile("alarm.wav", "RIFF");
    const FontDescription chosen{"DejaVu Serif", 36, FontStyle::Bold, 0x00008000};
    Dialogs.answerMessage(MessageButton::Yes);
    Dialogs.answerFont(chosen);

    Start();

    EXPECT_EQ(StoredFontSize(), 36);
    FontDescription shown = chosen;
    shown.size = 22;
    EXPECT_EQ(Form1->Timelabel1->Font(), shown);

    // The next run reads the 36 points again without asking, and again shows 22.
    NewApplication();
    Start();
    EXPECT_EQ(Dialogs.messages().size(), 1u);
    EXPECT_EQ(Form1->Timelabel1->Font(), shown);
}

TEST_F(FormCreate, AsksToRecreateADamagedFontFile)
{
    WriteReadyFiles();
    WriteFile("font.#", "");
    Dialogs.answerMessage(MessageButton::No);

    Start();

    ASSERT_EQ(Dialogs.messages().size(), 1u);
    EXPECT_EQ(Dialogs.messages()[0].text,
              "The font file \"" + Dir + "font.#\" is corrupt. Recreate the file now?");
    // The all-zero record: default name, the platform's default height, regular, black.
    EXPECT_EQ(Form1->Timelabel1->Font(), (FontDescription{"MS Sans Serif", 0, 0, 0}));
}

TEST_F(FormCreate, ShowsTheFontOfTheFontFileWithoutAsking)
{
    WriteReadyFiles();

    Start();

    EXPECT_TRUE(Dialogs.messages().empty());
    EXPECT_EQ(Form1->Timelabel1->Font(), ReadyFont);
    EXPECT_EQ(Form1->Blinklabel1->Caption(), "Switch off stove");
    EXPECT_TRUE(SoundFileOk);
}

// Start-ups in a child without root rights, so that file permissions apply.
class FormCreateAsUser : public Form1Fixture {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        Form1Fixture::SetUp();
        WriteReadyFiles("Tea ");
        OpenFolderToEveryone();
    }

    // Prints every message shown, the clock's font and the reminder; exits 0 when the window
    // came up usable after exactly the expected number of messages.
    void Run(int expectedMessages)
    {
        dropPrivilegesIfRoot();
        for (int i = 0; i < expectedMessages; ++i)
            Dialogs.answerMessage(MessageButton::OK);
        Start();
        for (const std::string& shown : ShownMessages())
            std::cerr << "[" << shown << "]\n";
        std::cerr << "label font: " << Form1->Timelabel1->Font().name << " "
                  << Form1->Timelabel1->Font().size << "\n";
        std::cerr << "reminder: [" << Form1->Blinklabel1->Caption() << "]\n";
        const bool usable = Form1->isVisible() && Form1->GroupBox1->isHidden() &&
                            Form1->ListBox2->isHidden() && SoundFileOk;
        const bool allShown = static_cast<int>(Dialogs.messages().size()) == expectedMessages;
        finishChild(usable && allShown,
                    usable ? "other messages than expected" : "the window is not usable");
    }
};

TEST_F(FormCreateAsUser, ReadsAReadOnlyFontFileWithoutAReport)
{
    ASSERT_EQ(::chmod((Dir + "font.#").c_str(), 0444), 0);
    EXPECT_EXIT(Run(0), ::testing::ExitedWithCode(0), "label font: DejaVu Sans 12\nreminder: \\[Tea\\]");
}

TEST_F(FormCreateAsUser, ReportsAnUnreadableFontFileAndGoesOnWithTheRest)
{
    ASSERT_EQ(::chmod((Dir + "font.#").c_str(), 0000), 0);
    // The label keeps its design font; the settings are still read and the panel hidden.
    EXPECT_EXIT(Run(1), ::testing::ExitedWithCode(0),
                "\\[quelton\\|File access denied\\.\\]\nlabel font: MS Sans Serif 14\n"
                "reminder: \\[Tea\\]");
}

struct ProfileCase {
    const char* name;
    TimeFormatSettings settings;
    std::string timeSep;
    int suffixKind;
};

TEST_F(FormCreate, LearnsTheTimeTextStyleFromTheClock)
{
    const ProfileCase cases[] = {
        {"12-hour, two-letter suffix", englishUs(), ":", 2},
        {"24-hour, dot", {".", "AM", "PM", false, false, true}, ".", 0},
        {"12-hour, one-letter suffix", {":", "a", "p", true, false, true}, ":", 1},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.name);
        NewApplication();
        WriteReadyFiles();
        ScopedFakeClock clock;
        clock->setTimeOfDay(21, 5, 7);
        TimeFormatOverride format(c.settings);

        Start();

        EXPECT_EQ(TimeTextStyle.TimeSep, c.timeSep);
        EXPECT_EQ(static_cast<int>(TimeTextStyle.SuffixKind), c.suffixKind);
    }
}

TEST_F(FormCreate, TimeLabelShowsTheTimeAfterItsFirstTick)
{
    WriteReadyFiles();
    ScopedFakeClock clock;
    clock->setTimeOfDay(15, 7, 45);
    TimeFormatOverride format(englishUs());
    // No event processing yet, so the label's real timer cannot have ticked.
    Application->CreateForm(Form1);
    EXPECT_EQ(Form1->Timelabel1->Caption(), "Timelabel1");

    auto* timer = Form1->Timelabel1->findChild<TTimer*>();
    ASSERT_NE(timer, nullptr);
    timer->Trigger();

    EXPECT_EQ(Form1->Timelabel1->Caption(), "3:07:45 PM");
}

} // namespace
} // namespace quelton::testing
