// The clock's font across runs: a family whose name is longer than the font file keeps, chosen
// in the font chooser and stored, is the clock's font again at the next start.
#include "app/Form1Fixture.h"

#include "app/Timelabel.h"
#include "platform/base/TextConversion.h"
#include "platform/dialogs/FontChooser.h"
#include "support/RenamedFonts.h"

#include <QAction>
#include <QComboBox>
#include <QFontInfo>

#include <optional>
#include <string>

namespace quelton::testing {
namespace {

using Form1Font = Form1Fixture;

// The family the clock's time display really shows.
std::string shownFamily()
{
    return toBytes(QFontInfo(Form1->Timelabel1->font()).family());
}

TEST_F(Form1Font, ALongFamilyChosenIsShownAgainAfterARestart)
{
    for (const QString& family : {longLatinFamily(), longJapaneseFamily()}) {
        SCOPED_TRACE(family.toStdString());
        ASSERT_EQ(loadRenamedDejaVuSans(family), family);
        const std::string name = toBytes(family);
        ASSERT_GT(name.size(), 31u);
        WriteReadyFiles();
        NewApplication();
        Start();

        // Set Font: the user picks the family in the font chooser and confirms.
        Dialogs.answerFontWith([&family](const FontDescription& start) -> std::optional<FontDescription> {
            FontChooser chooser(start);
            auto* names = chooser.findChild<QComboBox*>(QStringLiteral("fontName"));
            if (names == nullptr || names->findText(family) < 0)
                return std::nullopt;
            names->setCurrentIndex(names->findText(family));
            return chooser.selectedFont();
        });
        Find<QAction>("SetFont2")->trigger();
        ASSERT_EQ(Form1->Timelabel1->Font().name, name);
        EXPECT_EQ(shownFamily(), name);

        // The file keeps whole characters of the name only.
        const std::string stored = ReadFile("font.#");
        ASSERT_EQ(stored.size(), 40u);
        const auto length = static_cast<unsigned char>(stored[0]);
        EXPECT_GE(length, 28);
        EXPECT_LE(length, 31);
        EXPECT_EQ(stored.substr(1, length), name.substr(0, length));
        EXPECT_EQ(toBytes(toQString(stored.substr(1, length))), stored.substr(1, length))
            << "the stored name ends inside a character";

        // The next run shows the family again, without asking, and the chooser starts on it.
        const std::size_t messagesBefore = Dialogs.messages().size();
        NewApplication();
        Start();
        EXPECT_EQ(Dialogs.messages().size(), messagesBefore);
        EXPECT_EQ(shownFamily(), name);

        std::string chooserStart;
        Dialogs.answerFontWith([&chooserStart](const FontDescription& start) -> std::optional<FontDescription> {
            FontChooser chooser(start);
            if (auto* names = chooser.findChild<QComboBox*>(QStringLiteral("fontName")))
                chooserStart = toBytes(names->currentText());
            return std::nullopt;
        });
        Find<QAction>("SetFont2")->trigger();
        EXPECT_EQ(chooserStart, name);
        EXPECT_EQ(shownFamily(), name);
    }
}

} // namespace
} // namespace quelton::testing
