// The sound chooser and the font chooser under a real window manager (openbox on Xvfb): each
// opens centred on the window it is opened over, and the sound chooser's columns show their
// texts whole at the size it opens at.
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/FontChooser.h"
#include "platform/widgets/Form.h"
#include "x11/WindowManagerSteps.h"
#include "x11/XProbe.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QRect>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

namespace quelton::testing {
namespace {

// Away from the middle of the screen, so that a chooser centred on the screen is told apart.
const QRect OwnerBounds(560, 380, 200, 193);

template <class Dialog>
Dialog* ShownDialog()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<Dialog*>(window); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

class ChooserUnderWindowManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Probe.connected());
        Owner.SetBounds(OwnerBounds.x(), OwnerBounds.y(), OwnerBounds.width(), OwnerBounds.height());
        Owner.show();
        ASSERT_TRUE(RunUntil([&] {
            const auto window = static_cast<std::uint32_t>(Owner.winId());
            return Probe.isViewable(window) && Probe.outerRect(window) == OwnerBounds;
        })) << "the owner did not open at its place";
        Owner.activateWindow();
        ASSERT_TRUE(RunUntil([&] { return QApplication::activeWindow() == &Owner; }));
    }

    // Once the dialog shows in its frame: its frame's centre is the owner's.
    void ExpectCentredOnTheOwner(QWidget& dialog)
    {
        const auto window = static_cast<std::uint32_t>(dialog.winId());
        QRect frame;
        const bool framed = RunUntil([&] {
            frame = Probe.outerRect(window);
            return Probe.isViewable(window) && frame != Probe.clientRect(window);
        });
        ASSERT_TRUE(framed) << "the chooser did not show in a frame";
        const QPoint offset = frame.center() - OwnerBounds.center();
        EXPECT_LE(offset.manhattanLength(), 2)
            << "the chooser's frame " << Text(frame) << " is not centred on the owner's "
            << Text(OwnerBounds);
    }

    XProbe Probe;
    TForm Owner;
    QtDialogProvider Real;
};

TEST_F(ChooserUnderWindowManager, TheSoundChooserOpensOverTheOwnerWithItsColumnsWhole)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The open dialog keeps its column widths in the user's settings from one use to the next:
    // the suite's own settings start empty, as on a first use.
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QFile sound(QDir(folder.path()).filePath(QStringLiteral("alarm.wav")));
    ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
    // 137.7 KiB: a size whose text is as long as a sound's usually is.
    sound.write(QByteArray(141000, '\0'));
    sound.close();

    QTimer::singleShot(0, &Owner, [&] {
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(RunUntil([&] { return (dialog = ShownDialog<QFileDialog>()) != nullptr; }));
        ExpectCentredOnTheOwner(*dialog);
        auto* view = dialog->findChild<QTreeView*>();
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_TRUE(view && model);
        const QModelIndex root = view->rootIndex();
        ASSERT_TRUE(RunUntil([&] { return view->model()->rowCount(root) == 1; }))
            << "the folder's sound is not listed";
        QHeaderView* header = view->header();
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            SCOPED_TRACE(header->model()->headerData(column, Qt::Horizontal).toString().toStdString());
            // What the rows of the column need, as the view measures them (public on any item view).
            const int rows = static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(column);
            const int needed = std::max(rows, header->sectionSizeHint(column));
            EXPECT_GE(header->sectionSize(column), needed) << "the column cuts its text";
        }
        // Whole, and all of them in view at the size it opened at.
        EXPECT_LE(header->length(), view->viewport()->width());
        dialog->reject();
    });
    OpenFileRequest request;
    request.title = "Select Sound File";
    request.filterName = "Wave Sound";
    request.filterPattern = "*.wav";
    request.defaultExt = "wav";
    request.initialDir = folder.path().toStdString();
    EXPECT_FALSE(Real.openFile(request).has_value());
}

TEST_F(ChooserUnderWindowManager, TheFontChooserOpensOverTheOwner)
{
    QTimer::singleShot(0, &Owner, [&] {
        FontChooser* chooser = nullptr;
        ASSERT_TRUE(RunUntil([&] { return (chooser = ShownDialog<FontChooser>()) != nullptr; }));
        ExpectCentredOnTheOwner(*chooser);
        chooser->reject();
    });
    FontDescription font;
    EXPECT_FALSE(Real.chooseFont(font));
}

} // namespace
} // namespace quelton::testing
