// Tests of the font chooser dialog, the real provider that runs it, and the font dialog component.
#include "platform/FontChooser.h"

#include "platform/Dialogs.h"
#include "platform/FontDialog.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace quelton {
namespace {

using testing::ScriptedDialogs;

// Two families this system has, so a pick can be told from the start.
QString family(int which)
{
    const QStringList families = QFontDatabase::families();
    // The index wraps round: with three families, 4 gives the second. With one family, 0 and 1
    // give the same name; with none, max keeps the divisor at 1 and value() returns an empty
    // string.
    return families.value(which % std::max<qsizetype>(1, families.size()));
}

// Finds a child by both widget type and object name, so renaming a field in the dialog breaks
// these tests. A missing field throws, which fails the test with the field's name instead of
// dereferencing null.
template <class Widget>
Widget& field(QWidget& dialog, const char* name)
{
    auto* widget = dialog.findChild<Widget*>(QString::fromLatin1(name));
    if (!widget)
        throw std::runtime_error(std::string("no field ") + name);
    return *widget;
}

TEST(FontChooser, StartsFromTheGivenFont)
{
    // One style value feeds two kinds of field: Italic selects the entry in the style list, while
    // StrikeOut ticks its own box.
    const FontDescription start{family(1).toStdString(), 14, FontStyle::Italic | FontStyle::StrikeOut, 0x123456};
    FontChooser chooser(start);

    EXPECT_EQ(chooser.windowTitle().toStdString(), "Font");
    EXPECT_EQ(field<QFontComboBox>(chooser, "fontName").currentFont().family(), family(1));
    EXPECT_EQ(field<QComboBox>(chooser, "fontStyle").currentText().toStdString(), "Italic");
    EXPECT_EQ(field<QSpinBox>(chooser, "fontSize").value(), 14);
    EXPECT_FALSE(field<QCheckBox>(chooser, "underline").isChecked());
    EXPECT_TRUE(field<QCheckBox>(chooser, "strikeOut").isChecked());
    EXPECT_EQ(field<QLabel>(chooser, "sample").font().family(), family(1));
    EXPECT_EQ(chooser.selectedFont(), start);
}

TEST(FontChooser, KeepsValuesTheSystemCannotShowUnlessChanged)
{
    // Names, sizes and colours that the fields may be unable to hold, such as sizes 0 and 900. The
    // whole description is compared afterwards, so a value that a field had clamped or replaced
    // would show as a difference.
    const struct {
        FontDescription start;
    } cases[] = {
        {{"MS Sans Serif", 8, 0, clWindowText}},
        {{"No Such Font", 0, FontStyle::All, cl3DLight}},
        {{"Arial Narrow Ultra Wide", 900, FontStyle::Bold, 0x00FFFFFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start.name);
        FontChooser chooser(c.start);
        EXPECT_EQ(field<QFontComboBox>(chooser, "fontName").currentText().toStdString(), c.start.name);
        EXPECT_EQ(chooser.selectedFont(), c.start);
    }
}

TEST(FontChooser, ReturnsTheEditedFields)
{
    FontChooser chooser(FontDescription{"MS Sans Serif", 8, 0, clWindowText});
    field<QFontComboBox>(chooser, "fontName").setCurrentFont(QFont(family(0)));
    // Entry 3 of the style list stands for bold and italic together; the underline box below adds
    // its flag to them, giving the three flags expected.
    field<QComboBox>(chooser, "fontStyle").setCurrentIndex(3);
    field<QSpinBox>(chooser, "fontSize").setValue(36);
    field<QCheckBox>(chooser, "underline").setChecked(true);

    const FontDescription chosen = chooser.selectedFont();
    EXPECT_EQ(chosen.name, family(0).toStdString());
    EXPECT_EQ(chosen.size, 36);
    EXPECT_EQ(chosen.style, FontStyle::Bold | FontStyle::Italic | FontStyle::Underline);
    // The colour was not edited, so it comes back as the same system colour constant.
    EXPECT_EQ(chosen.color, clWindowText);
    EXPECT_EQ(field<QLabel>(chooser, "sample").font().pointSize(), 36);
}

TEST(FontChooser, EmptyTypedNameKeepsTheEarlierName)
{
    FontChooser chooser(FontDescription{family(0).toStdString(), 10, 0, clBlack});
    // Two blanks count as an empty name, so the name the chooser started with is returned.
    field<QFontComboBox>(chooser, "fontName").setEditText("  ");
    EXPECT_EQ(chooser.selectedFont().name, family(0).toStdString());
}

// Answers the modal dialog of this kind that the next step opens, as soon as it runs; closes it
// if the answer did not.
template <class Dialog>
void answerModal(std::function<void(Dialog&)> answer, const char* missing)
{
    // A modal dialog blocks its caller, so the answer has to be queued before the step that opens
    // it. The zero timer then fires inside the dialog's own event loop, when the dialog is already
    // the active modal widget.
    QTimer::singleShot(0, [answer = std::move(answer), missing] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        // A failed assertion leaves only this lambda; the test that queued the answer carries on.
        ASSERT_NE(dialog, nullptr) << missing;
        answer(*dialog);
        // Without this, a dialog left open by its answer would keep its event loop running and the
        // test would hang.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Answers the colour dialog the colour button opens.
void answerColorDialog(std::function<void(QColorDialog&)> answer)
{
    answerModal(std::move(answer), "no colour dialog is showing");
}

TEST(FontChooser, ColourChangesOnlyWhenChosenInTheColourDialog)
{
    FontChooser chooser(FontDescription{"MS Sans Serif", 8, 0, clWindowText});

    // Queued first, because click() does not return until the colour dialog has closed.
    answerColorDialog([](QColorDialog& dialog) { dialog.reject(); });
    field<QPushButton>(chooser, "color").click();
    EXPECT_EQ(chooser.selectedFont().color, clWindowText);

    answerColorDialog([](QColorDialog& dialog) {
        dialog.setCurrentColor(QColor(1, 2, 3));
        dialog.accept();
    });
    field<QPushButton>(chooser, "color").click();
    // The stored colour keeps red in the lowest byte: red 1, green 2 and blue 3 give 0x030201,
    // whereas QColor takes them in the order red, green, blue.
    EXPECT_EQ(chooser.selectedFont().color, 0x030201);
    EXPECT_EQ(field<QLabel>(chooser, "sample").palette().color(QPalette::WindowText), QColor(1, 2, 3));
}

// Answers the font chooser the real provider shows.
void answerChooser(std::function<void(FontChooser&)> answer)
{
    answerModal(std::move(answer), "no font chooser is showing");
}

TEST(QtChooseFont, OkStoresTheChoiceAndCancelLeavesTheFont)
{
    QtDialogProvider provider;
    const FontDescription start{"MS Sans Serif", 8, 0, clWindowText};

    FontDescription font = start;
    answerChooser([](FontChooser& chooser) {
        // The size is changed before Cancel, so the check below shows that an edit is dropped, not
        // merely that nothing was edited.
        field<QSpinBox>(chooser, "fontSize").setValue(30);
        field<QDialogButtonBox>(chooser, "buttons").button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_FALSE(provider.chooseFont(font));
    EXPECT_EQ(font, start);

    answerChooser([](FontChooser& chooser) {
        field<QSpinBox>(chooser, "fontSize").setValue(30);
        field<QCheckBox>(chooser, "strikeOut").setChecked(true);
        field<QDialogButtonBox>(chooser, "buttons").button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(provider.chooseFont(font));
    // Only the two edited fields differ from the start; the name and the colour pass through the
    // dialog unchanged.
    EXPECT_EQ(font, (FontDescription{"MS Sans Serif", 30, FontStyle::StrikeOut, clWindowText}));
}

TEST(TFontDialog, StartsWithTheDefaultFontAndExecutesThroughTheSeam)
{
    ScriptedDialogs dialogs;
    TFontDialog dialog;
    EXPECT_EQ(dialog.Font, (FontDescription{"MS Sans Serif", 8, 0, clWindowText}));

    // Differs from the default size of 8, so the first recorded start shows that Execute hands
    // over the current Font and not the default.
    dialog.Font.size = 12;
    const FontDescription chosen{"Courier", 36, FontStyle::Bold, clRed};
    dialogs.answerFont(chosen);
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Font, chosen);

    // An empty answer plays the part of Cancel: Execute returns false and Font keeps the earlier
    // choice.
    dialogs.answerFont(std::nullopt);
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.Font, chosen);

    ASSERT_EQ(dialogs.fontStarts().size(), 2u);
    EXPECT_EQ(dialogs.fontStarts()[0].size, 12);
    // The second run started from the font chosen in the first, since Execute had stored it in
    // Font.
    EXPECT_EQ(dialogs.fontStarts()[1], chosen);
}

} // namespace
} // namespace quelton
