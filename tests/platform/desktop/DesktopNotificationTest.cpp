// The desktop notification against a notification server of the test's own on a private
// session bus: what it sends, its close, its action, and a bus without a server.
#include "platform/desktop/DesktopNotification.h"

#include "support/FakeNotificationServer.h"
#include "support/ForeignBusClient.h"
#include "support/PrivateSessionBus.h"
#include "support/RunUntil.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstddef>
#include <string>

namespace quelton::testing {
namespace {

// Every wait in these tests goes through runUntil with this limit, and its result is asserted, so
// an answer that never arrives fails the test instead of letting later lines read state that isn't
// there.
constexpr int AnswerTimeoutMs = 10000;

// The lines the notification wrote among what went to stderr (Qt's platform plugin writes its
// own as well).
int NoticeLines(const std::string& text)
{
    // Counts occurrences of the notice prefix rather than line breaks, so lines from other writers
    // add nothing. Each search resumes one character after the last hit; a text with the prefix at
    // positions 0 and 60 gives 2, and one without it gives 0.
    int lines = 0;
    for (std::size_t at = text.find("quelton: no desktop notification: "); at != std::string::npos;
         at = text.find("quelton: no desktop notification: ", at + 1))
        ++lines;
    return lines;
}

// The tests' common content. The first test repeats these values as literals in its expectations,
// so a change here has to be made there too.
NotificationContent RingingContent()
{
    NotificationContent content;
    content.appName = QStringLiteral("Quelton");
    content.summary = QStringLiteral("Quelton");
    content.body = QStringLiteral("Switch off stove");
    content.iconName = QStringLiteral("quelton");
    content.icon = QImage(64, 64, QImage::Format_ARGB32);
    // A new QImage has undefined pixels until it is filled. The colour has four different channel
    // values, alpha among them, so swapped channels or a lost alpha would show in the pixel
    // comparison.
    content.icon.fill(QColor(10, 20, 30, 200));
    content.desktopEntry = QStringLiteral("quelton");
    content.actionLabel = QStringLiteral("Kill Alarm");
    content.critical = true;
    content.suppressSound = true;
    return content;
}

// Gives each test its own bus, server, counter and notification. The members are destroyed in
// reverse order, so the notification goes first, while the counter its callback writes to, the
// server and the bus still exist. Keep that order when adding members. The server is only
// constructed here; a test that wants it on the bus calls StartServer() first.
class DesktopNotificationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string error = Bus.start();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its bus.
        ASSERT_EQ(error, "");
    }

    void StartServer()
    {
        const std::string error = Server.start();
        ASSERT_EQ(error, "");
    }

    // Shows the content and waits until the server has it and the program has its number.
    void ShowAndWait(const NotificationContent& content)
    {
        Notification.show(content);
        ASSERT_TRUE(runUntil([&] { return Notification.shownId() != 0; }, AnswerTimeoutMs));
        // Expects exactly one notification in total, so this helper fits only the first show of a
        // test. Later shows wait on their own conditions and larger counts.
        ASSERT_EQ(Server.notifications().size(), 1u);
    }

    PrivateSessionBus Bus;
    FakeNotificationServer Server;
    int Actions = 0;
    // The callback only counts, which lets the tests tell an action that ran once from one that
    // ran twice or not at all.
    DesktopNotification Notification{[this] { ++Actions; }};
};

TEST_F(DesktopNotificationTest, SendsOneCriticalSilentNotificationWithTheActionAndTheIcon)
{
    StartServer();
    ShowAndWait(RingingContent());

    const ReceivedNotification& sent = Server.notifications().front();
    EXPECT_EQ(Notification.shownId(), sent.id);
    EXPECT_EQ(sent.appName, QStringLiteral("Quelton"));
    // In the notification protocol a replaces id of 0 asks for a new notification instead of
    // updating an existing one.
    EXPECT_EQ(sent.replacesId, 0u);
    EXPECT_EQ(sent.appIcon, QStringLiteral("quelton"));
    EXPECT_EQ(sent.summary, QStringLiteral("Quelton"));
    EXPECT_EQ(sent.body, QStringLiteral("Switch off stove"));
    // The protocol sends actions as a flat list of key and label pairs, so one action makes two
    // entries: the key at 0 and the label at 1.
    ASSERT_EQ(sent.actions.size(), 2);
    EXPECT_EQ(sent.actions.at(1), QStringLiteral("Kill Alarm"));
    EXPECT_EQ(sent.hints.value(QStringLiteral("urgency")).toInt(), 2) << "critical";
    EXPECT_TRUE(sent.hints.value(QStringLiteral("suppress-sound")).toBool());
    EXPECT_EQ(sent.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("quelton"));
    EXPECT_EQ(sent.expireTimeout, 0) << "it stays until it is dealt with";
    const QImage image = sent.image();
    ASSERT_FALSE(image.isNull()) << "the icon travels as image-data";
    EXPECT_EQ(image.size(), QSize(64, 64));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(10, 20, 30, 200));
    EXPECT_FALSE(Notification.sending());
    EXPECT_EQ(Actions, 0);
}

TEST_F(DesktopNotificationTest, EscapesTheBodyOnlyForServersThatReadMarkup)
{
    struct Case {
        bool markup;
        const char* body;
    };
    for (const Case& server : {Case{false, "Pay <b>rent</b> & tax"},
                               Case{true, "Pay &lt;b&gt;rent&lt;/b&gt; &amp; tax"}}) {
        SCOPED_TRACE(server.markup ? "markup" : "plain");
        // Each pass puts its own server on the bus while the fixture's stays unstarted. The same
        // Notification object serves both, plain first and markup second, so a markup answer
        // remembered from the first server would leave the second body unescaped and fail.
        FakeNotificationServer markupServer;
        markupServer.readsMarkup = server.markup;
        ASSERT_EQ(markupServer.start(), "");
        NotificationContent content = RingingContent();
        content.body = QStringLiteral("Pay <b>rent</b> & tax");
        Notification.show(content);
        ASSERT_TRUE(runUntil([&] { return Notification.shownId() != 0; }, AnswerTimeoutMs));
        ASSERT_EQ(markupServer.notifications().size(), 1u);
        EXPECT_EQ(markupServer.notifications().front().body.toStdString(), server.body);
        // Sets shownId() back to 0. Without this the wait in the second pass would be satisfied at
        // once by the id from the first server.
        Notification.close();
    }
}

TEST_F(DesktopNotificationTest, CloseTakesTheNotificationAwayEvenBeforeTheServerHasAnswered)
{
    StartServer();
    ShowAndWait(RingingContent());
    // Kept before the close, because close() resets shownId() to 0 immediately, without waiting
    // for the server.
    const quint32 first = Notification.shownId();
    Notification.close();
    EXPECT_EQ(Notification.shownId(), 0u);
    // The server's lists grow over the whole test, so the counts are running totals: one close
    // request here, two after the next part.
    ASSERT_TRUE(runUntil([&] { return Server.closeRequests().size() == 1; }, AnswerTimeoutMs));
    EXPECT_EQ(Server.closeRequests().front(), first);

    // Closed while the server's answer is on its way: it goes once the answer is back.
    Server.holdsAnswers = true;
    Notification.show(RingingContent());
    // Waits on the server's list instead of shownId(), because with the answer held back the
    // program has no id yet. This is the state in which close() has no number to send.
    ASSERT_TRUE(runUntil([&] { return Server.notifications().size() == 2; }, AnswerTimeoutMs));
    Notification.close();
    Server.releaseAnswers();
    ASSERT_TRUE(runUntil([&] { return Server.closeRequests().size() == 2; }, AnswerTimeoutMs));
    // The id reaches the program only with the released answer, so this match shows that the close
    // was remembered and then sent for the right notification.
    EXPECT_EQ(Server.closeRequests().back(), Server.notifications().back().id);
    EXPECT_EQ(Notification.shownId(), 0u) << "a closed notification is not shown again";

    // Closed before it was even sent: the server never hears of it.
    Server.holdsAnswers = false;
    // No event loop runs between these three calls, so the first show is withdrawn before it goes
    // out. Two notifications came from the parts above and one comes from the last show, which
    // makes 3; a 4 would mean that the withdrawn one was sent.
    Notification.show(RingingContent());
    Notification.close();
    Notification.show(RingingContent());
    ASSERT_TRUE(runUntil([&] { return Notification.shownId() != 0; }, AnswerTimeoutMs));
    EXPECT_EQ(Server.notifications().size(), 3u);
}

TEST_F(DesktopNotificationTest, TheActionRunsOnceForItsOwnNotificationOnly)
{
    StartServer();
    ShowAndWait(RingingContent());
    const quint32 id = Notification.shownId();
    // Entry 0 is the key that the server sends back when the action is invoked; the label at entry
    // 1 is only for display.
    const QString key = Server.notifications().front().actions.at(0);

    Server.invokeAction(id + 1, key); // another program's notification
    Server.invokeAction(id, key);
    ASSERT_TRUE(runUntil([&] { return Actions > 0; }, AnswerTimeoutMs));
    ASSERT_TRUE(runUntil([&] { return Notification.shownId() == 0; }, AnswerTimeoutMs))
        << "the server closed it after the action";
    Server.invokeAction(id, key); // the same action again, once closed
    // The second signal crosses the bus like the first; a close request sent afterwards comes
    // back only after it.
    Notification.show(RingingContent());
    // The id for the new notification arrives after the repeated signal, so by now a wrongly
    // accepted second action would have raised Actions to 2.
    ASSERT_TRUE(runUntil([&] { return Notification.shownId() != 0; }, AnswerTimeoutMs));
    EXPECT_EQ(Actions, 1);
}

// Only the action offered counts, and only from the server that shows the notification: a click
// on its body ("default"), and its own action or close sent by another program, end nothing.
TEST_F(DesktopNotificationTest, TakesItsOwnActionFromTheServerThatShowsItAlone)
{
    StartServer();
    ShowAndWait(RingingContent());
    const quint32 id = Notification.shownId();
    const QString key = Server.notifications().front().actions.at(0);
    ForeignBusClient other;
    ASSERT_EQ(other.start(), "");

    ASSERT_TRUE(other.sendActionInvoked(id, key, AnswerTimeoutMs));
    ASSERT_TRUE(other.sendNotificationClosed(id, AnswerTimeoutMs));
    EXPECT_EQ(Actions, 0) << "another program's signal in the server's form";
    EXPECT_EQ(Notification.shownId(), id) << "another program's close";

    Server.invokeAction(id, QStringLiteral("default"));
    ASSERT_TRUE(runUntil([&] { return Notification.shownId() == 0; }, AnswerTimeoutMs))
        << "the server closed it after the click";
    EXPECT_EQ(Actions, 0) << "a click on the body";
}

// The server names the notification only in its answer to Notify; what it says of that number
// before the answer arrives is not taken, whatever comes after.
TEST_F(DesktopNotificationTest, SignalsBeforeTheServersAnswerAreNotTaken)
{
    StartServer();
    Server.holdsAnswers = true;
    Notification.show(RingingContent());
    ASSERT_TRUE(runUntil([&] { return Server.notifications().size() == 1; }, AnswerTimeoutMs));
    const ReceivedNotification& sent = Server.notifications().front();
    Server.invokeAction(sent.id, sent.actions.at(0));

    Server.releaseAnswers();

    ASSERT_TRUE(runUntil([&] { return Notification.shownId() != 0; }, AnswerTimeoutMs));
    EXPECT_EQ(Notification.shownId(), sent.id) << "the close before the answer is not taken either";
    EXPECT_EQ(Actions, 0);
}

TEST_F(DesktopNotificationTest, AUserDismissalIsNoAction)
{
    StartServer();
    ShowAndWait(RingingContent());
    Server.dismiss(Notification.shownId());
    ASSERT_TRUE(runUntil([&] { return Notification.shownId() == 0; }, AnswerTimeoutMs));
    EXPECT_EQ(Actions, 0);
    // The dismissal has already set shownId() to 0, so this close() has no notification to name
    // and must not send a request.
    Notification.close();
    EXPECT_TRUE(Server.closeRequests().empty()) << "nothing left to close";
}

// Without a server, or with one that refuses, nothing shows, nothing runs, one line says why.
TEST_F(DesktopNotificationTest, NoServerOrARefusalLeavesOneLineOnStderr)
{
    for (const bool refusing : {false, true}) {
        SCOPED_TRACE(refusing ? "refusing server" : "no server");
        // In the first pass this server is constructed but never started, so the bus has nobody to
        // answer. In the second it is started and turns the request down.
        FakeNotificationServer server;
        if (refusing) {
            server.refuses = true;
            ASSERT_EQ(server.start(), "");
        }
        ::testing::internal::CaptureStderr();
        Notification.show(RingingContent());
        // Waits for sending() to end, because shownId() stays 0 in both passes and so cannot tell
        // a failure from an answer still on its way.
        const bool answered = runUntil([&] { return !Notification.sending(); }, AnswerTimeoutMs);
        // The capture is ended before the assertion below. If that assertion returned first,
        // stderr would stay redirected.
        const std::string stderrText = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(answered);
        EXPECT_EQ(Notification.shownId(), 0u);
        EXPECT_EQ(Actions, 0);
        EXPECT_EQ(NoticeLines(stderrText), 1) << stderrText;
        EXPECT_TRUE(server.notifications().empty());
    }
}

// Stands outside the fixture because it must run without a private bus. Unsetting the address is
// not enough: a session bus is also looked for under XDG_RUNTIME_DIR, so that is pointed at a
// directory that does not exist.
TEST(DesktopNotificationWithoutBus, SaysSoInOneLineAndStartsNoBus)
{
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", "/nonexistent");
    DesktopNotification notification([] { ADD_FAILURE() << "no action without a server"; });
    ::testing::internal::CaptureStderr();
    notification.show(RingingContent());
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    // There is no wait between show() and this check, so the notice has to be written inside
    // show() itself. The whole text is compared, which also rules out a second line.
    EXPECT_EQ(stderrText, "quelton: no desktop notification: no session bus\n");
    EXPECT_FALSE(notification.sending());
    notification.close();
}

} // namespace
} // namespace quelton::testing
