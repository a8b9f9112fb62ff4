// The help and about viewer inside the main window: opening it, topic pages by line number,
// "Back", the menus it locks while open, and page files that cannot be read.
#include "app/Form1Fixture.h"

#include "platform/widgets/Label.h"
#include "platform/widgets/ListBox.h"

#include <QAction>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace quelton::testing {
namespace {

// Drives the help and about viewer through the form's own menu actions, list and button, then
// reads back its header, rows and visibility. SetUp writes the page files before the form starts,
// so a test that needs a missing or changed file alters the folder afterwards. A test that expects
// a report queues the answer before the action that raises it. Input goes in as Qt events: this
// helper sends a press and its release with sendEvent, which returns after the widget has handled
// them, so the outcome can be checked on the next line.
void PressKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

class Viewer : public Form1Fixture {
protected:
    void SetUp() override
    {
        Form1Fixture::SetUp();
        WriteReadyFiles();
        std::string topics;
        // Ten topics, with pages for the first and the tenth: help10.txt shows that a two-digit
        // line number reaches the file name whole.
        for (int n = 1; n <= 10; ++n)
            topics += "Topic " + std::to_string(n) + "\r\n";
        WriteFile("help.txt", topics);
        WriteFile("help1.txt", "Page one\r\nsecond row\r\n");
        WriteFile("help10.txt", "Page ten\r\n");
        // Bare line feeds here and CR LF in the help files: both must come back as rows without
        // their line ends, and the empty line as a row of its own.
        WriteFile("about.txt", "Quelton\n\nversion 1.0\n");
        Start();
    }

    TListBox* List() const { return Form1->ListBox1; }
    std::string Header() const { return Form1->Label4->Caption(); }
    std::vector<std::string> Rows() const { return List()->Items().lines(); }
    // False as soon as one of the two menus is locked, so a false result does not prove that both
    // are; the opening test checks them one by one.
    bool MenusEnabled() const
    {
        return Form1->File1->menuAction()->isEnabled() && Form1->Help1->menuAction()->isEnabled();
    }
    bool ViewerShown() const
    {
        return List()->isVisible() && Form1->Label4->isVisible() && Form1->Button4->isVisible();
    }

    void OpenHelp() { Form1->Help2->trigger(); }
    void Back() { Form1->Button4->click(); }

    // A double click as the mouse gives it: on a row, or below the rows when row is -1.
    void DoubleClick(int row)
    {
        // An item view takes its mouse events through the viewport, and visualItemRect gives
        // viewport coordinates, so the events go there and not to the view.
        QWidget* area = List()->View().viewport();
        // The point for row -1 is 3 pixels above the bottom edge. It misses the rows only while
        // they do not fill the list, so its caller first shortens the list to one topic.
        const QPoint at = row >= 0 ? List()->View().visualItemRect(List()->View().item(row)).center()
                                   : QPoint(5, area->height() - 3);
        Click(area, at);
        const QPointF local(at);
        const QPointF global(area->mapToGlobal(at));
        QMouseEvent twice(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &twice);
        // The buttons argument is the state after the event, hence NoButton on a release.
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(area, &release);
    }

    // EXPECT_EQ cannot deduce a type from a bare braced list, so expected rows are wrapped here.
    std::vector<std::string> Lines(std::initializer_list<const char*> lines) const
    {
        return std::vector<std::string>(lines.begin(), lines.end());
    }
};

TEST_F(Viewer, HelpOpensTheTopicListAndLocksTheMenus)
{
    EXPECT_FALSE(List()->isVisible());

    OpenHelp();

    EXPECT_TRUE(ViewerShown());
    EXPECT_FALSE(Form1->File1->menuAction()->isEnabled());
    EXPECT_FALSE(Form1->Help1->menuAction()->isEnabled());
    EXPECT_EQ(Header(), "Help topics");
    ASSERT_EQ(Rows().size(), 10u);
    EXPECT_EQ(Rows().front(), "Topic 1");
}

TEST_F(Viewer, DoubleClickOnATopicOpensThePageOfItsLineNumber)
{
    const struct {
        int row;
        std::vector<std::string> page;
    } cases[] = {
        {0, {"Page one", "second row"}},
        {9, {"Page ten"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        OpenHelp();

        DoubleClick(c.row);

        EXPECT_EQ(Header(), "");
        EXPECT_EQ(Rows(), c.page);
        // One Back leads from the page to the topic list and leaves the viewer open, so the next
        // round opens help over it.
        Back();
    }
}

// The keyboard opens a topic as the mouse does: Tab into the list, Down to the tenth line,
// then Enter (or Space); on the page the keys do nothing, as a double-click does nothing there.
TEST_F(Viewer, EnterOrSpaceOnATopicOpensItsPage)
{
    for (int key : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        OpenHelp();
        QListWidget& rows = List()->View();
        rows.setFocus();
        ASSERT_TRUE(rows.hasFocus());
        // Home gives a known start whatever row was current; nine steps down from row 0 reach row
        // 9, the tenth topic.
        PressKey(&rows, Qt::Key_Home);
        for (int down = 0; down < 9; ++down)
            PressKey(&rows, Qt::Key_Down);

        PressKey(&rows, key);

        EXPECT_EQ(Header(), "");
        EXPECT_EQ(Rows(), Lines({"Page ten"}));
        PressKey(&rows, key);
        EXPECT_EQ(Rows(), Lines({"Page ten"}));
        // The first Back returns to the topics, the second closes the viewer, so the next key
        // starts from the same state.
        Back();
        Back();
    }
}

TEST_F(Viewer, DoubleClickWithoutSelectionAsksForTopicZero)
{
    // The list is read when help opens, so this change after the start still counts.
    WriteFile("help.txt", "Topic 1\r\n");
    OpenHelp();
    // The page number is the index plus one: -1 gives 0 and so help0.txt, which does not exist.
    ASSERT_EQ(List()->ItemIndex(), -1);
    Dialogs.answerMessage(MessageButton::OK);

    DoubleClick(-1);

    EXPECT_EQ(ShownMessages(), std::vector{"quelton|Cannot open file " + Dir + "help0.txt."});
    // The header is cleared although the page could not be read, while the rows stay.
    EXPECT_EQ(Header(), "");
    EXPECT_EQ(Rows(), Lines({"Topic 1"}));

    // With the header already empty a further double-click does nothing; Back reads the list.
    DoubleClick(0);
    EXPECT_EQ(Dialogs.messages().size(), 1u);
    Back();
    EXPECT_EQ(Header(), "Help topics");
}

TEST_F(Viewer, DoubleClickOnAPageDoesNothing)
{
    OpenHelp();
    DoubleClick(0);
    // Were this taken as a topic, row 1 would ask for help2.txt, which is not there, and the check
    // for messages at the end would show it.
    DoubleClick(1);
    EXPECT_EQ(Rows(), Lines({"Page one", "second row"}));

    Back();
    Back();
    Form1->About1->trigger();
    EXPECT_EQ(Header(), "About");
    EXPECT_EQ(Rows(), Lines({"Quelton", "", "version 1.0"}));
    DoubleClick(0);
    EXPECT_EQ(Header(), "About");
    EXPECT_EQ(Rows(), Lines({"Quelton", "", "version 1.0"}));
    EXPECT_TRUE(Dialogs.messages().empty());
}

TEST_F(Viewer, BackFromAPageReadsTheTopicListAgain)
{
    OpenHelp();
    DoubleClick(0);
    WriteFile("help.txt", "Changed topics\n");

    Back();

    EXPECT_EQ(Header(), "Help topics");
    EXPECT_EQ(Rows(), Lines({"Changed topics"}));
    EXPECT_TRUE(ViewerShown());
    EXPECT_FALSE(MenusEnabled());
}

TEST_F(Viewer, BackFromTheListClosesAndKeepsRowsAndHeader)
{
    for (QAction* command : {Form1->Help2, Form1->About1}) {
        SCOPED_TRACE(command->text().toStdString());
        command->trigger();
        const std::vector<std::string> rows = Rows();
        const std::string header = Header();

        Back();

        EXPECT_FALSE(List()->isVisible());
        EXPECT_FALSE(Form1->Label4->isVisible());
        EXPECT_FALSE(Form1->Button4->isVisible());
        EXPECT_TRUE(MenusEnabled());
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(Header(), header);
    }
}

TEST_F(Viewer, AMissingPageIsReportedWithTheViewerOpen)
{
    // Leaves the ten topics in the closed list, which are the rows expected after the failed read.
    OpenHelp();
    Back();
    ASSERT_EQ(std::remove((Dir + "about.txt").c_str()), 0);
    Dialogs.answerMessage(MessageButton::OK);

    Form1->About1->trigger();

    EXPECT_EQ(ShownMessages(), std::vector{"quelton|Cannot open file " + Dir + "about.txt."});
    EXPECT_TRUE(ViewerShown());
    EXPECT_FALSE(MenusEnabled());
    EXPECT_EQ(Header(), "About");
    EXPECT_EQ(Rows().size(), 10u) << "the old rows stay";
    Back();
    EXPECT_TRUE(MenusEnabled());
    EXPECT_FALSE(List()->isVisible());
}

TEST_F(Viewer, AMissingTopicListIsReported)
{
    ASSERT_EQ(std::remove((Dir + "help.txt").c_str()), 0);
    Dialogs.answerMessage(MessageButton::OK);

    OpenHelp();

    EXPECT_EQ(ShownMessages(), std::vector{"quelton|Cannot open file " + Dir + "help.txt."});
    EXPECT_TRUE(ViewerShown());
    EXPECT_EQ(Header(), "Help topics");
    // Nothing was shown before this first opening, so there are no old rows to stay.
    EXPECT_TRUE(Rows().empty());
}

} // namespace
} // namespace quelton::testing
