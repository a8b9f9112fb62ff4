// The dialog seam: the provider in use, its override, and the real Qt dialogs behind it.
#include "platform/dialogs/Dialogs.h"

#include "platform/base/ErrorBoundary.h"
#include "platform/base/TextConversion.h"
#include "platform/dialogs/FontChooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QMargins>
#include <QMessageBox>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <utility>
#include <vector>

namespace quelton {

namespace {

// Null means no override is installed and the real Qt dialogs answer. The pointer does not own the
// provider it refers to.
DialogProvider* installedProvider = nullptr;

QMessageBox::Icon toQIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    // None arrives here through its break, as would a value outside the enumeration.
    return QMessageBox::NoIcon;
}

QString buttonText(MessageButton button)
{
    switch (button) {
    case MessageButton::OK:
        break;
    case MessageButton::Yes:
        return QStringLiteral("&Yes");
    case MessageButton::No:
        return QStringLiteral("&No");
    }
    return QStringLiteral("OK");
}

// The role, not the order of adding, decides where the box's layout places a button.
QMessageBox::ButtonRole buttonRole(MessageButton button)
{
    switch (button) {
    case MessageButton::OK:
        break;
    case MessageButton::Yes:
        return QMessageBox::YesRole;
    case MessageButton::No:
        return QMessageBox::NoRole;
    }
    return QMessageBox::AcceptRole;
}

// Centred on the screen the user works on, not over whichever window happens to be active.
void centreOnScreen(QWidget& widget)
{
    // The screen the box opened on: that of the window it belongs to, or the primary one.
    const QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame includes the title bar, and move() also positions the frame, so the two agree. A
    // 400 by 200 frame on an available area of 1920 by 1040 at the origin gets its top left corner
    // at (760, 420).
    QRect frame = widget.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    widget.move(frame.topLeft());
}

// A window a chooser can open over: a visible top-level window that is not minimised.
bool canOwnChooser(const QWidget* window)
{
    return window && window->isWindow() && window->isVisible() && !window->isMinimized();
}

// The window a chooser opens over: the active window, else the program's main window; none
// while no window of the program shows (the choosers of its start-up).
QWidget* chooserOwner()
{
    if (QWidget* active = QApplication::activeWindow(); canOwnChooser(active))
        return active;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(window) && canOwnChooser(window))
            return window;
    }
    return nullptr;
}

// Centres the chooser's frame on its owner's, kept on the owner's screen. Before the window
// manager has framed the chooser, its frame is taken to be as thick as the owner's.
void centreOnOwner(QWidget& chooser, const QWidget& owner)
{
    const QRect ownerFrame = owner.frameGeometry();
    const QRect ownerClient = owner.geometry();
    const QMargins ownerMargins(ownerClient.left() - ownerFrame.left(), ownerClient.top() - ownerFrame.top(),
                                ownerFrame.right() - ownerClient.right(),
                                ownerFrame.bottom() - ownerClient.bottom());
    QRect frame = chooser.frameGeometry();
    if (frame == chooser.geometry())
        frame = chooser.geometry().marginsAdded(ownerMargins);
    frame.moveCenter(ownerFrame.center());
    if (const QScreen* screen = owner.screen()) {
        const QRect available = screen->availableGeometry();
        frame.moveLeft(std::max(available.left(), std::min(frame.left(), available.right() - frame.width() + 1)));
        frame.moveTop(std::max(available.top(), std::min(frame.top(), available.bottom() - frame.height() + 1)));
    }
    chooser.move(frame.topLeft());
}

// Opens the chooser centred on its owner: placed before it is shown, at its opening size.
void placeOverOwner(QWidget& chooser, const QWidget* owner)
{
    if (!owner)
        return;
    chooser.ensurePolished();
    chooser.adjustSize();
    centreOnOwner(chooser, *owner);
}

// The detail view of the open dialog shows its columns whole: each takes the width of what it
// holds (its header included) each time a folder has been read, whatever widths the dialog
// kept from its last use.
void fitFileColumns(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>();
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!view || !model)
        return; // the desktop's own dialog lays out its columns itself
    const auto fit = [view] {
        QHeaderView* header = view->header();
        for (int column = 0; column < header->count(); ++column)
            view->resizeColumnToContents(column);
    };
    QObject::connect(model, &QFileSystemModel::directoryLoaded, view, fit);
    fit();
}

} // namespace

// The override is looked up on each call, so a reference kept from earlier does not follow a later
// change of provider.
DialogProvider& dialogs()
{
    static QtDialogProvider realDialogs;
    return installedProvider ? *installedProvider : realDialogs;
}

// The previous provider is saved before the body replaces it, which lets overrides nest. They must
// end in reverse order of creation, and `provider` must outlive its override.
DialogProviderOverride::DialogProviderOverride(DialogProvider& provider) : m_previous(installedProvider)
{
    installedProvider = &provider;
}

DialogProviderOverride::~DialogProviderOverride()
{
    installedProvider = m_previous;
}

MessageButton QtDialogProvider::messageBox(const MessageBoxRequest& request)
{
    QMessageBox box;
    box.setWindowTitle(toQString(request.caption));
    // Without this Qt guesses the format, and text that looks like markup would be rendered as
    // such.
    box.setTextFormat(Qt::PlainText);
    box.setText(toQString(request.text));
    box.setIcon(toQIcon(request.icon));

    // Pairs each Qt button with its meaning, since the answer is found by comparing pointers after
    // the box ends.
    std::vector<std::pair<QPushButton*, MessageButton>> shown;
    for (const MessageButton button : request.buttons) {
        QPushButton* pushButton = box.addButton(buttonText(button), buttonRole(button));
        shown.emplace_back(pushButton, button);
        if (button == request.defaultButton)
            box.setDefaultButton(pushButton);
        if (button == request.escapeButton)
            box.setEscapeButton(pushButton);
    }

    // The box knows its final size only once shown.
    QTimer::singleShot(0, &box, guarded([&box] { centreOnScreen(box); }));
    box.exec();

    for (const auto& [pushButton, button] : shown) {
        if (box.clickedButton() == pushButton)
            return button;
    }
    // Reached when the clicked button is none of those added, as with an empty button list, where
    // Qt supplies its own OK.
    return request.escapeButton;
}

bool QtDialogProvider::chooseFont(FontDescription& font)
{
    QWidget* owner = chooserOwner();
    FontChooser chooser(font, owner);
    placeOverOwner(chooser, owner);
    if (chooser.exec() != QDialog::Accepted)
        return false;
    font = chooser.selectedFont();
    return true;
}

std::optional<std::string> QtDialogProvider::openFile(const OpenFileRequest& request)
{
    const QString filter =
        QStringLiteral("%1 (%2)").arg(toQString(request.filterName), toQString(request.filterPattern));
    QWidget* owner = chooserOwner();
    QFileDialog dialog(owner, toQString(request.title), toQString(request.initialDir), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(toQString(request.defaultExt));
    if (!request.fileName.empty())
        dialog.selectFile(toQString(request.fileName));
    fitFileColumns(dialog);
    placeOverOwner(dialog, owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return toBytes(chosen.front());
}

int QtDialogProvider::showModal(ModalWindow& window)
{
    return window.ExecModalLoop();
}

} // namespace quelton
