// Tests of the font chooser dialog, the real provider that runs it, and the font dialog component.
#include "platform/dialogs/FontChooser.h"

#include "platform/base/TextConversion.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/FontDialog.h"
#include "platform/style/FontConversion.h"
#include "support/RenamedFonts.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontInfo>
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
    const QStringList families = installedFamilies();
    // The remainder wraps the index: with three families, family(4) is the one at index 1. With a
    // single family, family(0) and family(1) are the same. With none, the max avoids a division by
    // zero and value() returns an empty string.
    return families.value(which % std::max<qsizetype>(1, families.size()));
}

// Keeps the row order, so a comparison of the joined names checks the order as well as the
// content.
QStringList listedNames(const QComboBox& names)
{
    QStringList listed;
    for (int row = 0; row < names.count(); ++row)
        listed.append(names.itemText(row));
    return listed;
}

// Looks a child widget up by both type and object name, so the names in these tests must match
// those the dialog sets. It throws instead of asserting because it returns a reference, and
// GoogleTest's ASSERT macros work only in functions returning void.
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
    // The style mixes a flag shown in the style list (Italic) with one that has its own check box
    // (StrikeOut), and leaves Underline off. That way the checks below see each part land in its
    // own field.
    const FontDescription start{toBytes(family(1)), 14, FontStyle::Italic | FontStyle::StrikeOut, 0x123456};
    FontChooser chooser(start);

    EXPECT_EQ(chooser.windowTitle().toStdString(), "Font");
    EXPECT_EQ(field<QComboBox>(chooser, "fontName").currentText().toStdString(), family(1).toStdString());
    EXPECT_EQ(field<QComboBox>(chooser, "fontStyle").currentText().toStdString(), "Italic");
    EXPECT_EQ(field<QSpinBox>(chooser, "fontSize").value(), 14);
    EXPECT_FALSE(field<QCheckBox>(chooser, "underline").isChecked());
    EXPECT_TRUE(field<QCheckBox>(chooser, "strikeOut").isChecked());
    EXPECT_EQ(field<QLabel>(chooser, "sample").font().family().toStdString(), family(1).toStdString());
    EXPECT_EQ(chooser.selectedFont(), start);
}

// No field is touched, so selectedFont() must give back the start value exactly, including a
// family that is not installed, a size of 0 or 900 and a system colour. Opening the dialog and
// pressing OK must not alter a stored font.
TEST(FontChooser, KeepsValuesTheSystemCannotShowUnlessChanged)
{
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
        EXPECT_EQ(field<QComboBox>(chooser, "fontName").currentText().toStdString(), c.start.name);
        EXPECT_EQ(chooser.selectedFont(), c.start);
    }
}

TEST(FontChooser, ReturnsTheEditedFields)
{
    FontChooser chooser(FontDescription{"MS Sans Serif", 8, 0, clWindowText});
    QComboBox& names = field<QComboBox>(chooser, "fontName");
    names.setCurrentIndex(names.findText(family(0)));
    // Row 3 of the style list is bold and italic together. Underline comes from its check box, and
    // the result below joins the two sources into one set of flags.
    field<QComboBox>(chooser, "fontStyle").setCurrentIndex(3);
    field<QSpinBox>(chooser, "fontSize").setValue(36);
    field<QCheckBox>(chooser, "underline").setChecked(true);

    const FontDescription chosen = chooser.selectedFont();
    EXPECT_EQ(chosen.name, toBytes(family(0)));
    EXPECT_EQ(chosen.size, 36);
    EXPECT_EQ(chosen.style, FontStyle::Bold | FontStyle::Italic | FontStyle::Underline);
    // The colour was not edited, so it has to stay the symbolic clWindowText and not become the
    // RGB value that the palette gives for it at the moment.
    EXPECT_EQ(chosen.color, clWindowText);
    EXPECT_EQ(field<QLabel>(chooser, "sample").font().pointSize(), 36);
}

TEST(FontChooser, EmptyTypedNameKeepsTheEarlierName)
{
    FontChooser chooser(FontDescription{toBytes(family(0)), 10, 0, clBlack});
    // Two spaces, not an empty string: a name of blanks alone counts as no name, and the earlier
    // one is kept.
    field<QComboBox>(chooser, "fontName").setEditText(QStringLiteral("  "));
    EXPECT_EQ(chooser.selectedFont().name, toBytes(family(0)));
}

// One family from two foundries: the font database lists it twice, with foundry tags.
TEST(FontChooser, ListsEachFamilyOnceUnderItsPlainName)
{
    const QString twin = testing::loadRenamedDejaVuSans(QStringLiteral("Quelton Twin"), QStringLiteral("ONE"));
    // Both copies must report the same family name. Otherwise they would be two separate families
    // and the test would have no duplicate to merge.
    ASSERT_EQ(testing::loadRenamedDejaVuSans(QStringLiteral("Quelton Twin"), QStringLiteral("TWO")), twin);

    FontChooser chooser(FontDescription{"MS Sans Serif", 8, 0, clWindowText});
    QComboBox& names = field<QComboBox>(chooser, "fontName");
    const QStringList listed = listedNames(names);
    EXPECT_EQ(listed.join(QLatin1Char('|')).toStdString(), installedFamilies().join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(listed.count(twin), 1);
    EXPECT_TRUE(listed.filter(QLatin1String(" [")).isEmpty()) << listed.join(QLatin1Char(',')).toStdString();

    names.setCurrentIndex(names.findText(twin));
    EXPECT_EQ(chooser.selectedFont().name, toBytes(twin));
    // Compares only the beginning, because with two foundries the resolved family may carry a
    // foundry tag after the plain name.
    EXPECT_TRUE(QFontInfo(field<QLabel>(chooser, "sample").font()).family().startsWith(twin));
}

// A name the font record cut starts the chooser on its family; a pick gives the whole name.
TEST(FontChooser, LongNamesStartOnTheirFamilyAndArePickedWhole)
{
    for (const QString& longFamily : {testing::longLatinFamily(), testing::longJapaneseFamily()}) {
        SCOPED_TRACE(longFamily.toStdString());
        ASSERT_EQ(testing::loadRenamedDejaVuSans(longFamily), longFamily);
        const FontDescription stored{testing::storedName(longFamily), 12, 0, clBlack};

        FontChooser fromStored(stored);
        EXPECT_EQ(field<QComboBox>(fromStored, "fontName").currentText().toStdString(), toBytes(longFamily));
        // The field shows the whole family name, but that alone is no edit: the stored, cut name
        // has to come back unchanged until the user picks something.
        EXPECT_EQ(fromStored.selectedFont(), stored);

        FontChooser picking(FontDescription{"MS Sans Serif", 8, 0, clWindowText});
        QComboBox& names = field<QComboBox>(picking, "fontName");
        // findText() gives -1 for a missing name, and setCurrentIndex(-1) would only clear the
        // selection, so a missing entry is caught here first.
        ASSERT_GE(names.findText(longFamily), 0);
        names.setCurrentIndex(names.findText(longFamily));
        EXPECT_EQ(picking.selectedFont().name, toBytes(longFamily));
    }
}

// Answers the modal dialog of this kind that the next step opens, as soon as it runs; closes it
// if the answer did not.
template <class Dialog>
void answerModal(std::function<void(Dialog&)> answer, const char* missing)
{
    // The call that opens the dialog blocks in its own event loop, so the answer has to be queued
    // beforehand; the zero timer fires once that loop runs. Call this directly before the step
    // that opens the dialog, because any event loop that runs earlier would use the timer up and
    // find no dialog.
    QTimer::singleShot(0, [answer = std::move(answer), missing] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << missing;
        answer(*dialog);
        // A dialog that was accepted or rejected is already hidden and keeps its result. One still
        // open would block the test for good, so it is rejected here.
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

    // Cancelling must leave the symbolic system colour in place, not replace it with the RGB value
    // the colour dialog started from.
    answerColorDialog([](QColorDialog& dialog) { dialog.reject(); });
    field<QPushButton>(chooser, "color").click();
    EXPECT_EQ(chooser.selectedFont().color, clWindowText);

    answerColorDialog([](QColorDialog& dialog) {
        dialog.setCurrentColor(QColor(1, 2, 3));
        dialog.accept();
    });
    field<QPushButton>(chooser, "color").click();
    // Red is in the lowest byte: red 1, green 2 and blue 3 give 0x03 << 16 | 0x02 << 8 | 0x01,
    // which is 0x030201.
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
        // The edit is made before Cancel on purpose: only a changed field can show that cancelling
        // drops the change.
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
    // Only the two edited fields differ from the start. The name and the system colour pass
    // through the dialog unchanged.
    EXPECT_EQ(font, (FontDescription{"MS Sans Serif", 30, FontStyle::StrikeOut, clWindowText}));
}

TEST(TFontDialog, StartsWithTheDefaultFontAndExecutesThroughTheSeam)
{
    ScriptedDialogs dialogs;
    TFontDialog dialog;
    EXPECT_EQ(dialog.Font, (FontDescription{"MS Sans Serif", 8, 0, clWindowText}));

    // Changing the size before Execute() makes the start value recognisable: the 12 found in
    // fontStarts() below shows that the current Font is handed over, not the default of 8.
    dialog.Font.size = 12;
    const FontDescription chosen{"Courier", 36, FontStyle::Bold, clRed};
    dialogs.answerFont(chosen);
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Font, chosen);

    // An empty optional plays the part of Cancel: Execute() returns false and Font keeps the
    // earlier choice.
    dialogs.answerFont(std::nullopt);
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.Font, chosen);

    ASSERT_EQ(dialogs.fontStarts().size(), 2u);
    EXPECT_EQ(dialogs.fontStarts()[0].size, 12);
    // The second run started from the result of the first, so an accepted font becomes the next
    // starting point.
    EXPECT_EQ(dialogs.fontStarts()[1], chosen);
}

} // namespace
} // namespace quelton
