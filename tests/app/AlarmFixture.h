// Shared set-up of the alarm's suites: the clock started at a chosen time of day in a chosen
// time style, and the panel driven through its real widgets as a user would.
#pragma once

#include "Form1Fixture.h"

#include "core/AlarmSchedule.h"
#include "core/TimeFormat.h"
#include "platform/Label.h"
#include "platform/Timer.h"
#include "platform/UpDown.h"
#include "support/FakeClock.h"
#include "support/TimeStyles.h"

#include <QAction>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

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
        Start();
    }

    // The same, but alarm.ini names a sound file that does not exist: the start-up says so.
    void StartWithoutSoundAt(int hour, int minute, int second = 0,
                             const TimeFormatSettings& style = englishUs())
    {
        UseClock(hour, minute, second, style);
        WriteFontFile(ReadyFont);
        WriteFile("alarm.ini", Dir + "gone.wav\r\nSwitch off stove \r\n~\r\n");
        Dialogs.answerMessage(MessageButton::OK);
        Start();
        ASSERT_EQ(ShownMessages(), std::vector{SoundFileMessage(Dir + "gone.wav")});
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

    std::string HourText() const { return Form1->Edit1->text().toStdString(); }
    std::string MinuteText() const { return Form1->Edit2->text().toStdString(); }
    std::string AmPm() const { return Form1->Label1->Caption(); }
    bool Armed() const { return Form1->Timer1->Tag() == 1; }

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
