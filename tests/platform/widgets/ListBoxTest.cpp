// The list box keeps its rows as bytes, reports no selection as -1, survives a failed load and
// fires its double-click anywhere in the list.
#include "core/Errors.h"
#include "platform/widgets/ListBox.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringList>

#include <string>
#include <vector>

namespace quelton {
namespace {

// GoogleTest builds a new fixture for each test, so a test starts with its own empty list and its
// own folder. The tests compare two sides of the box: rows() reads what the view shows, Items()
// what the list holds, and the two may differ where bytes cannot be decoded.
class TListBoxTest : public ::testing::Test {
protected:
    std::string path(const char* name) const { return (folder / name).string(); }

    // Writes the file in the test's folder and gives its name.
    std::string write(const char* name, const std::string& bytes) const
    {
        const std::string fileName = path(name);
        testing::writeBytes(fileName, bytes);
        return fileName;
    }

    // Reads through View(), so a test that needs to know whether a view exists yet has to look
    // with findChild before it calls this.
    static QStringList rows(TListBox& list)
    {
        QStringList texts;
        for (int i = 0; i < list.View().count(); ++i)
            texts << list.View().item(i)->text();
        return texts;
    }

    // Declared before the list, so the list is destroyed first and the folder last.
    testing::TemporaryFolder folder{"quelton-listbox"};
    TListBox list;
};

TEST_F(TListBoxTest, LoadFromFileShowsEveryLineAsARow)
{
    // Four rows come out of mixed line ends: both "\r\n" and "\n" end a line, the blank line stays
    // as an empty row, and "Font" counts although no line end follows it.
    list.LoadFromFile(write("help.txt", "Setting an alarm\r\n\r\nSound\nFont"));
    EXPECT_EQ(rows(list), QStringList({"Setting an alarm", "", "Sound", "Font"}));
    EXPECT_EQ(list.Items(), StringList({"Setting an alarm", "", "Sound", "Font"}));
    EXPECT_EQ(list.ItemIndex(), -1);
}

TEST_F(TListBoxTest, FailedLoadKeepsTheRows)
{
    // Rows and a selection are set first, so that the failing load has something to lose.
    list.SetItems({"one", "two"});
    list.SetItemIndex(1);
    // path() only joins the name to the folder. Nothing writes the file, so opening it must fail.
    const std::string missing = path("help0.txt");
    try {
        list.LoadFromFile(missing);
        // FAIL() leaves the test at once, so the checks below run only after the expected
        // exception.
        FAIL() << "expected EFOpenError";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file " + missing);
    }
    EXPECT_EQ(rows(list), QStringList({"one", "two"}));
    EXPECT_EQ(list.Items(), StringList({"one", "two"}));
    EXPECT_EQ(list.ItemIndex(), 1);
}

TEST_F(TListBoxTest, BytesTheLocaleCannotDecodeSurviveARoundTrip)
{
    // Latin-1 "café" is not UTF-8: the row shows a replacement, the list keeps the byte.
    const std::string bytes = "/sounds/caf\xE9.wav\r\nSwitch off stove \r\n~\r\n";
    // Besides the odd byte, the file has a row ending in a space and a line end after its last
    // row. The copy matches only if the space is kept and each row, the last included, is written
    // back with "\r\n".
    list.LoadFromFile(write("alarm.ini", bytes));
    EXPECT_EQ(list.Items().strings(0), "/sounds/caf\xE9.wav");

    const std::string copy = path("copy.ini");
    list.SaveToFile(copy);
    EXPECT_EQ(testing::readBytes(copy), bytes);
}

TEST_F(TListBoxTest, PutReplacesOneRowAndKeepsTheSelection)
{
    list.SetItems({"a", "b", "~"});
    list.SetItemIndex(2);
    // Row 1 is replaced while row 2 is selected, which shows up a Put that clears or shifts the
    // selection. The space at the end of the text has to stay.
    list.Put(1, "Switch off stove ");
    EXPECT_EQ(rows(list), QStringList({"a", "Switch off stove ", "~"}));
    EXPECT_EQ(list.Items().strings(1), "Switch off stove ");
    EXPECT_EQ(list.ItemIndex(), 2);
}

TEST_F(TListBoxTest, PutOutOfRangeChangesNothing)
{
    list.SetItems({"only"});
    try {
        // With one row the only valid index is 0, so 1 is the nearest index past the end. The
        // error has to come before either the view or the stored lines change.
        list.Put(1, "x");
        FAIL() << "expected EStringListError";
    } catch (const EStringListError& error) {
        EXPECT_EQ(std::string(error.what()), "List index out of bounds");
    }
    EXPECT_EQ(rows(list), QStringList({"only"}));
    EXPECT_EQ(list.Items(), StringList({"only"}));
}

TEST_F(TListBoxTest, ItemIndexIsTheSelectionNotTheCurrentRow)
{
    list.SetItems({"a", "b", "c"});
    // NoUpdate moves the current row without selecting it, which sets the two apart: current row
    // 1, selection -1.
    list.View().setCurrentRow(1, QItemSelectionModel::NoUpdate);
    ASSERT_EQ(list.View().currentRow(), 1);
    EXPECT_EQ(list.ItemIndex(), -1);

    list.SetItemIndex(2);
    EXPECT_EQ(list.ItemIndex(), 2);
    list.SetItemIndex(0);
    EXPECT_EQ(list.ItemIndex(), 0);
    // Row 2 was selected just before, so a count of 1 shows that selecting row 0 let go of it.
    EXPECT_EQ(list.View().selectedItems().size(), 1);
    list.SetItemIndex(-1);
    EXPECT_EQ(list.ItemIndex(), -1);
    // The last of three rows is 2, so 3 names no row and selects nothing.
    list.SetItemIndex(3);
    EXPECT_EQ(list.ItemIndex(), -1);
}

TEST_F(TListBoxTest, LoadingClearsTheSelection)
{
    list.SetItems({"a", "b"});
    list.SetItemIndex(1);
    // The new file has row 0 only. The old selection of row 1 must be dropped, not moved to the
    // nearest row left.
    list.LoadFromFile(write("help1.txt", "page\r\n"));
    EXPECT_EQ(list.ItemIndex(), -1);
}

TEST_F(TListBoxTest, RowsHaveTheFixedHeight)
{
    list.resize(177, 93);
    list.SetItems({"a", "b"});
    // Set after the rows, so the height has to reach rows that already exist.
    list.SetItemHeight(13);
    list.show();
    EXPECT_EQ(list.View().visualItemRect(list.View().item(0)).height(), 13);
    // The second row starts exactly 13 pixels below the first, so there is no gap between rows.
    EXPECT_EQ(list.View().visualItemRect(list.View().item(1)).top(), list.View().visualItemRect(list.View().item(0)).top() + 13);
}

// A list box that only holds lines builds no view; rows, selection and row height set before
// the first show are what the view shows then.
TEST_F(TListBoxTest, ViewIsBuiltAtTheFirstShowWithWhatWasSetBefore)
{
    QWidget window;
    // The window is the parent and deletes the box, so the box needs no delete here.
    auto* box = new TListBox(&window);
    box->setGeometry(0, 12, 177, 93);
    box->SetItems({"a", "b", "c"});
    box->SetItemHeight(13);
    box->SetItemIndex(2);
    box->Put(0, "first");
    // Showing a window also shows its children unless they were hidden explicitly. Without this
    // call the box would appear with the window and the check for a missing view would come too
    // late.
    box->hide();
    window.show();
    EXPECT_EQ(box->findChild<QListWidget*>(), nullptr);
    EXPECT_EQ(box->ItemIndex(), 2);

    box->show();
    QListWidget* view = box->findChild<QListWidget*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view, &box->View());
    // The geometry is relative to the box, so the view starts at 0, 0 although the box sits at 0,
    // 12 in the window.
    EXPECT_EQ(view->geometry(), QRect(0, 0, 177, 93));
    EXPECT_EQ(rows(*box), QStringList({"first", "b", "c"}));
    EXPECT_EQ(box->ItemIndex(), 2);
    EXPECT_EQ(view->visualItemRect(view->item(1)).top(), view->visualItemRect(view->item(0)).top() + 13);

    box->resize(100, 50);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 100, 50));
    box->SetItemIndex(3); // no such row
    // Row 2 was selected until now, so an index past the end clears the selection instead of
    // leaving the old one.
    EXPECT_EQ(box->ItemIndex(), -1);
}

// Tab moves through the list at the place it has among its siblings, however late its view came.
TEST_F(TListBoxTest, TabReachesTheViewBetweenItsNeighbours)
{
    QWidget window;
    auto* before = new QLineEdit(&window);
    auto* box = new TListBox(&window);
    // Qt puts widgets in the tab order as they are created. This edit exists before the view does,
    // so a view left at its default place would come after it.
    auto* after = new QLineEdit(&window);
    box->SetItems({"a"});
    box->hide();
    window.show();
    box->show();
    // The window remembers its focus widget even when it is not the active window, so the test
    // does not depend on activation.
    before->setFocus();
    ASSERT_EQ(window.focusWidget(), before);

    const auto pressTab = [&window] {
        // The target is looked up at each press, so the second Tab goes to whatever the first one
        // reached.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(window.focusWidget(), &tab);
    };
    pressTab();
    EXPECT_EQ(window.focusWidget(), &box->View());
    pressTab();
    EXPECT_EQ(window.focusWidget(), after);
}

void sendMouse(QWidget& target, QEvent::Type type, Qt::MouseButton button, QPoint at)
{
    // On release the button is already up, so none is held; a press or double-click reports its
    // own button as held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                                     : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(target.mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

// Press, release and double-click as the window system delivers a double-click.
void doubleClick(TListBox& list, Qt::MouseButton button, QPoint at)
{
    // Item views take mouse events on their viewport, and visualItemRect() gives positions in its
    // coordinates.
    QWidget& viewport = *list.View().viewport();
    sendMouse(viewport, QEvent::MouseButtonPress, button, at);
    sendMouse(viewport, QEvent::MouseButtonRelease, button, at);
    sendMouse(viewport, QEvent::MouseButtonDblClick, button, at);
    sendMouse(viewport, QEvent::MouseButtonRelease, button, at);
}

TEST_F(TListBoxTest, DoubleClickFiresOnARowAndOnEmptySpace)
{
    list.resize(177, 93);
    // Two rows of 13 pixels cover the top 26, so the point 10, 80 used below lies in empty space.
    list.SetItemHeight(13);
    list.SetItems({"first", "second"});
    list.show();
    std::vector<int> indexes;
    list.OnDblClick = [&] { indexes.push_back(list.ItemIndex()); };

    doubleClick(list, Qt::LeftButton, list.View().visualItemRect(list.View().item(1)).center());
    doubleClick(list, Qt::LeftButton, QPoint(10, 80));
    // The right button must not fire: three double-clicks leave two entries.
    doubleClick(list, Qt::RightButton, QPoint(10, 80));

    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_EQ(indexes[0], 1); // the row under the mouse is selected by then
}

TEST_F(TListBoxTest, DoubleClickWithNothingSelectedSeesMinusOne)
{
    list.resize(177, 93);
    list.SetItems({"first"});
    list.show();
    // Starts at 0, so -1 can only have come from the handler.
    int seen = 0;
    list.OnDblClick = [&] { seen = list.ItemIndex(); };
    doubleClick(list, Qt::LeftButton, QPoint(10, 80));
    EXPECT_EQ(seen, -1);
}

void pressKey(QWidget& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              bool autoRepeat = false)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(&target, &release);
}

// Enter and Space on the row the keyboard is on do what a double-click there does: that row is
// selected when the handler runs. Other keys, held keys and modified keys open nothing.
TEST_F(TListBoxTest, EnterAndSpaceOnTheKeyboardsRowFireTheDoubleClick)
{
    list.resize(177, 93);
    list.SetItems({"first", "second", "third"});
    list.show();
    std::vector<int> indexes;
    list.OnDblClick = [&] { indexes.push_back(list.ItemIndex()); };
    QListWidget& view = list.View();

    view.setCurrentRow(1, QItemSelectionModel::NoUpdate);
    ASSERT_EQ(list.ItemIndex(), -1) << "the keyboard's row, not yet selected";
    pressKey(view, Qt::Key_Return);
    pressKey(view, Qt::Key_Down);
    pressKey(view, Qt::Key_Space);
    // The keypad's Enter carries KeypadModifier, so this modifier, unlike Control, must not stop
    // the key from working.
    pressKey(view, Qt::Key_Enter, Qt::KeypadModifier);
    pressKey(view, Qt::Key_Up);
    pressKey(view, Qt::Key_Return, Qt::NoModifier, true);
    pressKey(view, Qt::Key_Return, Qt::ControlModifier);
    pressKey(view, Qt::Key_A);

    // Return fires on row 1, Down moves to row 2, and Space and keypad Enter both fire there.
    // After Up, the repeated Return, Control+Return and A add nothing.
    EXPECT_EQ(indexes, (std::vector<int>{1, 2, 2}));
}

} // namespace
} // namespace quelton
