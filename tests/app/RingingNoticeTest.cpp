// The ringing as the desktop's notification server sees it: one notice carrying the reminder
// (or the alarm's time) and a "Kill Alarm" that ends the ringing as the button does, closed by
// the button, heard from that server alone; and a desktop without a server, where the ringing
// goes on as ever.
#include "app/AlarmFixture.h"

#include "app/blnklabel.h"
#include "platform/desktop/DesktopNotification.h"
#include "support/FakeAudioOutput.h"
#include "support/FakeNotificationServer.h"
#include "support/ForeignBusClient.h"
#include "support/PrivateSessionBus.h"
#include "support/ToneWave.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <string>

namespace quelton::testing {
namespace {

constexpr int AnswerTimeoutMs = 10000;

class RingingNotice : public AlarmFixture {
protected:
    void SetUp() override
    {
        AlarmFixture::SetUp();
        ASSERT_EQ(Bus.start(), "");
    }

    // The alarm set at 14:59:30 for 14:59 with a real wave file, the reminder pending in the
    // dialog, then the tick that rings it.
    void Ring(const char* pendingReminder = "Switch off stove")
    {
        StartAt(14, 59, 30);
        writeToneWave(Dir + "alarm.wav", ToneWave{});
        ArmNextMinute();
        ASSERT_TRUE(Armed());
        Form2->Edit1->setText(QString::fromLatin1(pendingReminder));
        Form1->Timer1->Trigger();
        ASSERT_TRUE(IsRinging());
    }

    const ReceivedNotification& WaitForNotice()
    {
        EXPECT_TRUE(runUntil([&] { return !Server.notifications().empty(); }, AnswerTimeoutMs))
            << "no notification reached the server";
        static const ReceivedNotification none;
        return Server.notifications().empty() ? none : Server.notifications().front();
    }

    bool IsRinging() const { return !Form1->Button3->isHidden(); }

    PrivateSessionBus Bus;
    FakeNotificationServer Server;
    FakeAudioOutput Output;
};

TEST_F(RingingNotice, CarriesTheReminderAndGoesWithKillAlarm)
{
    ASSERT_EQ(Server.start(), "");
    QImage icon(64, 64, QImage::Format_ARGB32);
    icon.fill(QColor(200, 40, 0));
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    Ring();
    const ReceivedNotification notice = WaitForNotice();
    EXPECT_EQ(notice.summary, QStringLiteral("Quelton"));
    EXPECT_EQ(notice.body, QStringLiteral("Switch off stove"));
    ASSERT_EQ(notice.actions.size(), 2);
    EXPECT_EQ(notice.actions.at(1), QStringLiteral("Kill Alarm"));
    EXPECT_EQ(notice.hints.value(QStringLiteral("urgency")).toInt(), 2);
    EXPECT_TRUE(notice.hints.value(QStringLiteral("suppress-sound")).toBool());
    EXPECT_EQ(notice.image().pixelColor(10, 10), QColor(200, 40, 0)) << "the program's icon";
    EXPECT_EQ(Server.notifications().size(), 1u) << "one notice per ringing";

    // The program has the server's number once the answer is back.
    ASSERT_TRUE(runUntil([&] { return Form1->Notification1->shownId() == notice.id; }, AnswerTimeoutMs));
    Form1->Button3->click();

    ASSERT_TRUE(runUntil([&] { return !Server.closeRequests().empty(); }, AnswerTimeoutMs));
    EXPECT_EQ(Server.closeRequests().front(), notice.id);
    EXPECT_TRUE(Output.IsPlaying()) << "the play-through under way goes on";
}

TEST_F(RingingNotice, ABlankReminderNamesTheAlarmTimeAsTheStatusShowsIt)
{
    ASSERT_EQ(Server.start(), "");
    Ring("   ");
    EXPECT_EQ(WaitForNotice().body.toStdString(), Form1->Label3->Caption());
    EXPECT_EQ(Form1->Label3->Caption(), "2:59:00 PM");
}

TEST_F(RingingNotice, ItsKillAlarmEndsTheRingingAsTheButtonDoes)
{
    ASSERT_EQ(Server.start(), "");
    Ring();
    const quint32 id = WaitForNotice().id;
    const QString key = WaitForNotice().actions.value(0);
    ASSERT_TRUE(runUntil([&] { return Form1->Notification1->shownId() == id; }, AnswerTimeoutMs));
    ASSERT_TRUE(Output.IsPlaying());
    const int plays = Output.Plays();

    Server.invokeAction(id, key);

    ASSERT_TRUE(runUntil([&] { return !IsRinging(); }, AnswerTimeoutMs));
    EXPECT_FALSE(Form1->Blinklabel1->Blink());
    EXPECT_TRUE(Form1->Blinklabel1->isHidden());
    EXPECT_TRUE(Output.IsPlaying()) << "the play-through under way goes on";
    Output.FinishPlayThrough();
    QApplication::processEvents();
    EXPECT_EQ(Output.OpenDevices(), 0) << "then the device closes";
    EXPECT_EQ(Output.Plays(), plays) << "and nothing follows";
    EXPECT_FALSE(IsRinging());
}

// A click on the notice's body, and its own "Kill Alarm" sent by another program on the bus,
// leave the alarm ringing.
TEST_F(RingingNotice, OnlyItsKillAlarmFromTheServerEndsTheRinging)
{
    ASSERT_EQ(Server.start(), "");
    Ring();
    const quint32 id = WaitForNotice().id;
    const QString key = WaitForNotice().actions.value(0);
    ASSERT_TRUE(runUntil([&] { return Form1->Notification1->shownId() == id; }, AnswerTimeoutMs));
    ForeignBusClient other;
    ASSERT_EQ(other.start(), "");

    ASSERT_TRUE(other.sendActionInvoked(id, key, AnswerTimeoutMs));
    EXPECT_TRUE(IsRinging()) << "another program's Kill Alarm";

    Server.invokeAction(id, QStringLiteral("default"));
    ASSERT_TRUE(runUntil([&] { return Form1->Notification1->shownId() == 0; }, AnswerTimeoutMs))
        << "the server closed it after the click";
    EXPECT_TRUE(IsRinging()) << "a click on the body";
    EXPECT_TRUE(Form1->Blinklabel1->Blink());
    EXPECT_TRUE(Output.IsPlaying());
}

TEST_F(RingingNotice, WithoutAServerTheRingingGoesOnWithOneLineOnStderr)
{
    ::testing::internal::CaptureStderr();
    Ring();
    const std::size_t shown = ShownMessages().size();
    // The bus answers for the absent server at once; the event loop delivers it.
    const bool answered = runUntil([&] { return !Form1->Notification1->sending(); }, AnswerTimeoutMs);
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answered);
    const std::string line = "quelton: no desktop notification: ";
    const std::size_t first = stderrText.find(line);
    EXPECT_NE(first, std::string::npos) << stderrText;
    EXPECT_EQ(stderrText.find(line, first + 1), std::string::npos) << "one line only: " << stderrText;
    EXPECT_EQ(ShownMessages().size(), shown) << "no message box";
    EXPECT_TRUE(IsRinging());
    EXPECT_TRUE(Output.IsPlaying());
    Form1->Button3->click();
    EXPECT_FALSE(IsRinging());
}

} // namespace
} // namespace quelton::testing
