// Shared set-up of the alarm's suites: the clock started at a chosen time of day in a chosen
// time style, and the panel driven through its real widgets as a user would.
#pragma once

#include "app/Form1Fixture.h"

#include "app/clock2.h"
#include "core/AlarmSchedule.h"
#include "core/TimeFormat.h"
#include "platform/base/Timer.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/UpDown.h"
#include "support/FakeClock.h"
#include "support/RunUntil.h"
#include "support/TimeStyles.h"

#include <QAction>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace quelton::testing {

// "Done"'s warning while no sound file is known to exist.
inline const std::string NoSoundWarning =
    "Information|There is no wave sound selected. Select a wav file from FILE/ALARM SOUND. "
    "Otherwise, you will hear no sound when alarm is triggered.";

class AlarmFixture : public Form1Fixture {
protected:
    // The clock at that time of day in that style, then the program started with its files in
    // place (a sound file that exists, the reminder "Switch off stove").
    void StartAt(int hour, int minute, int second = 0,
                 const TimeFormatSettings& style = englishUs())
    {
        UseClock(hour, minute, second, style);
        WriteReadyFiles();
        StartProgram();
    }

    // Both forms, as the entry point creates them.
    void StartProgram()
    {
        Start();
        Application->CreateForm(Form2);
        QApplication::processEvents();
    }

    // The same, but alarm.ini names a sound file that does not exist: the start-up says so.
    void StartWithoutSoundAt(int hour, int minute, int second = 0,
                             const TimeFormatSettings& style = englishUs())
    {
        UseClock(hour, minute, second, style);
        WriteFontFile(ReadyFont);
        WriteFile("alarm.ini", Dir + "gone.wav\r\nSwitch off stove \r\n~\r\n");
        Dialogs.answerMessage(MessageButton::OK);
        StartProgram();
        ASSERT_EQ(ShownMessages().back(), SoundFileMessage(Dir + "gone.wav"));
    }

    void UseClock(int hour, int minute, int second, const TimeFormatSettings& style)
    {
        Clock->setTimeOfDay(hour, minute, second);
        Style.reset();
        Style.emplace(style);
    }

    // File > Set Alarm.
    void OpenPanel() { Find<QAction>("SetAlarm2")->trigger(); }
    // One click on an arrow of the hour's or the minute's up-down.
    static void ClickArrow(TUpDown* upDown, bool up)
    {
        upDown->findChild<QToolButton*>(QString::fromLatin1(up ? "up" : "down"))->click();
    }
    static void ClickArrowTimes(TUpDown* upDown, bool up, int times)
    {
        for (int i = 0; i < times; ++i)
            ClickArrow(upDown, up);
    }
    void PressDone() { Form1->Button2->click(); }
    void PressNoAlarm() { Form1->Button1->click(); }
    // Set Alarm and Done at once: the alarm for the current time plus one minute.
    void ArmNextMinute()
    {
        OpenPanel();
        PressDone();
    }

    // The messages shown after the first `count`, each as "caption|text".
    std::vector<std::string> ShownSince(std::size_t count) const
    {
        const std::vector<std::string> all = ShownMessages();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(count, all.size())), all.end()};
    }

    std::string HourText() const { return Form1->Edit1->text().toStdString(); }
    std::string MinuteText() const { return Form1->Edit2->text().toStdString(); }
    std::string AmPm() const { return Form1->Label1->Caption(); }
    bool Armed() const { return Form1->Timer1->Tag() == 1; }

    // The next modal form runs its real modal loop, and `user` acts in it once it is up; the
    // user must end it. A dialog still up after ten seconds fails the test and is ended.
    void AnswerDialogAsUser(std::function<void(TForm2&)> user)
    {
        Dialogs.answerModal([user = std::move(user)](TForm& form) {
            auto* dialog = dynamic_cast<TForm2*>(&form);
            EXPECT_NE(dialog, nullptr) << "the modal form is the alarm message dialog";
            if (!dialog)
                return 0;
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, dialog, [dialog] {
                ADD_FAILURE() << "the dialog was never closed";
                dialog->SetModalResult(-1);
            });
            guard.start(10000);
            QMetaObject::invokeMethod(
                dialog, [dialog, &user] { user(*dialog); }, Qt::QueuedConnection);
            return dialog->ExecModalLoop();
        });
    }

    ScopedFakeClock Clock;
    std::optional<TimeFormatOverride> Style;
};

// A key pressed and released on the widget, as the window system delivers it to the focus.
inline void PressKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

} // namespace quelton::testing
