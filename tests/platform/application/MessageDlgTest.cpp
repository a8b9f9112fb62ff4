// Tests of the program's message boxes: the request each type and button set makes, and the
// real Qt box that shows it.
#include "platform/application/MessageDlg.h"

#include "platform/application/Application.h"
#include "platform/dialogs/Dialogs.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace quelton {
namespace {

using testing::ScriptedDialogs;
using Buttons = std::vector<MessageButton>;
// Short names keep the table of cases below readable, one box to a line.
constexpr MessageButton OK = MessageButton::OK;
constexpr MessageButton Yes = MessageButton::Yes;
constexpr MessageButton No = MessageButton::No;

// The first two fields are what the caller passes, the middle ones the request expected from them.
// The last two pair the scripted answer with the value returned for it.
struct BoxCase {
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    const char* caption;
    MessageIcon icon;
    Buttons shown;
    MessageButton defaultButton;
    MessageButton escapeButton;
    MessageButton answer;
    int result;
};

// Buttons appear in the order Yes, No, OK however the flags are combined. OK is the default and
// Escape button where present; otherwise Yes is the default and No answers Escape, or Yes if it
// stands alone. An empty set still gets OK, so the box can be closed.
TEST(MessageDlg, CaptionIconButtonsDefaultEscapeAndResultByTypeAndButtons)
{
    const BoxCase cases[] = {
        {mtInformation, mbOK, "Information", MessageIcon::Information, {OK}, OK, OK, OK, mrOk},
        {mtInformation, mbYes | mbNo, "Information", MessageIcon::Information, {Yes, No}, Yes, No, Yes, mrYes},
        {mtInformation, mbYes | mbNo, "Information", MessageIcon::Information, {Yes, No}, Yes, No, No, mrNo},
        {mtError, mbOK, "Error", MessageIcon::Error, {OK}, OK, OK, OK, mrOk},
        {mtWarning, mbNo | mbYes, "Warning", MessageIcon::Warning, {Yes, No}, Yes, No, No, mrNo},
        {mtConfirmation, mbOK | mbNo | mbYes, "Confirm", MessageIcon::Question, {Yes, No, OK}, OK, OK, Yes, mrYes},
        {mtConfirmation, mbNo | mbOK, "Confirm", MessageIcon::Question, {No, OK}, OK, OK, No, mrNo},
        {mtCustom, mbYes, "Clock", MessageIcon::None, {Yes}, Yes, Yes, Yes, mrYes},
        {mtError, 0, "Error", MessageIcon::Error, {OK}, OK, OK, OK, mrOk},
    };
    TApplication app;
    // The custom type has no caption of its own and takes the application's title, which this path
    // turns into "Clock".
    app.SetExeName("/usr/bin/CLOCK.bin");
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " buttons " + std::to_string(c.buttons));
        // New for each case, so the message count and index 0 refer to this box alone.
        ScriptedDialogs dialogs;
        dialogs.answerMessage(c.answer);
        EXPECT_EQ(MessageDlg("Some text", c.type, c.buttons, 0), c.result);
        ASSERT_EQ(dialogs.messages().size(), 1u);
        const MessageBoxRequest& box = dialogs.messages()[0];
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.text, "Some text");
        EXPECT_EQ(box.icon, c.icon);
        EXPECT_EQ(box.buttons, c.shown);
        EXPECT_EQ(box.defaultButton, c.defaultButton);
        EXPECT_EQ(box.escapeButton, c.escapeButton);
    }
}

// Runs `check` on the real message box once it is up and centred.
void whenBoxShows(std::function<void(QMessageBox&)> check)
{
    // Has to be called before MessageDlg, which blocks until the box closes; the timer then fires
    // inside the box's own event loop.
    QTimer::singleShot(0, [check = std::move(check)] {
        // One more turn, after the box has placed itself.
        QTimer::singleShot(0, [check] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A failed assertion leaves just this lambda, not the test around it.
            ASSERT_NE(box, nullptr) << "no message box is showing";
            check(*box);
            // A failed check must not leave the test waiting on an open box.
            if (box->isVisible())
                box->reject();
        });
    });
}

std::vector<std::string> buttonTexts(const QMessageBox& box)
{
    std::vector<std::string> texts;
    for (const QAbstractButton* button : box.buttons())
        texts.push_back(button->text().toStdString());
    // Platforms and styles order the buttons differently, so sorting makes the comparison
    // independent of that.
    std::sort(texts.begin(), texts.end());
    return texts;
}

TEST(QtMessageBox, ShowsPlainTextCaptionIconAndExactButtonsCentredOnTheScreen)
{
    whenBoxShows([](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle().toStdString(), "Information");
        // The tags must appear as typed. Read as rich text, a file name or message containing such
        // characters would be altered.
        EXPECT_EQ(box.text().toStdString(), "The font file \"/x/font.#\" is <b>not</b> found.");
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        EXPECT_EQ(box.icon(), QMessageBox::Information);
        // The ampersand marks the keyboard shortcut and belongs to the text that Qt returns.
        EXPECT_EQ(buttonTexts(box), (std::vector<std::string>{"&No", "&Yes"}));
        ASSERT_NE(box.defaultButton(), nullptr);
        EXPECT_EQ(box.defaultButton()->text().toStdString(), "&Yes");
        ASSERT_NE(box.escapeButton(), nullptr);
        EXPECT_EQ(box.escapeButton()->text().toStdString(), "&No");
        const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // Halving odd widths and heights can shift a centre by a pixel in each direction, hence
        // the allowance of 2.
        EXPECT_LE((box.frameGeometry().center() - screenCentre).manhattanLength(), 2);
        // Clicking Yes closes the box and lets the blocked MessageDlg call below return mrYes.
        box.defaultButton()->click();
    });
    EXPECT_EQ(MessageDlg("The font file \"/x/font.#\" is <b>not</b> found.", mtInformation, mbYes | mbNo, 0), mrYes);
}

TEST(QtMessageBox, EscapeAnswersTheEscapeButton)
{
    const struct {
        TMsgDlgButtons buttons;
        int result;
    } cases[] = {{mbYes | mbNo, mrNo}, {mbOK, mrOk}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons);
        // The helper serves one box, so it is set up again for each case.
        whenBoxShows([](QMessageBox& box) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // Sent straight to the box, so the result does not depend on which window has the
            // keyboard focus. With Yes and No, Escape must count as No.
            QApplication::sendEvent(&box, &escape);
        });
        EXPECT_EQ(MessageDlg("Really?", mtError, c.buttons, 0), c.result);
    }
}

TEST(QtMessageBox, ErrorBoxHasTheCriticalIconAndOneOk)
{
    whenBoxShows([](QMessageBox& box) {
        EXPECT_EQ(box.icon(), QMessageBox::Critical);
        EXPECT_EQ(buttonTexts(box), std::vector<std::string>{"OK"});
        ASSERT_NE(box.defaultButton(), nullptr);
        // The click ends the blocking call below, which then returns mrOk.
        box.defaultButton()->click();
    });
    EXPECT_EQ(MessageDlg("Disk full", mtError, mbOK, 0), mrOk);
}

} // namespace
} // namespace quelton
