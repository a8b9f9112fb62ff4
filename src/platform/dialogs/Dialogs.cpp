// The dialog seam: the provider in use, its override, and the real Qt dialogs behind it.
#include "platform/dialogs/Dialogs.h"

#include "platform/base/ErrorBoundary.h"
#include "platform/base/TextConversion.h"
#include "platform/dialogs/FontChooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QTimer>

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
    // The chooser edits its own copy, so a cancelled dialog has nothing to undo in `font`.
    FontChooser chooser(font, QApplication::activeWindow());
    if (chooser.exec() != QDialog::Accepted)
        return false;
    font = chooser.selectedFont();
    return true;
}

std::optional<std::string> QtDialogProvider::openFile(const OpenFileRequest& request)
{
    // Qt takes the patterns from the parentheses: "Wave Sound" and "*.wav" become "Wave Sound
    // (*.wav)".
    const QString filter =
        QStringLiteral("%1 (%2)").arg(toQString(request.filterName), toQString(request.filterPattern));
    QFileDialog dialog(QApplication::activeWindow(), toQString(request.title), toQString(request.initialDir),
                       filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(toQString(request.defaultExt));
    if (!request.fileName.empty())
        dialog.selectFile(toQString(request.fileName));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    // ExistingFile mode allows a single selection, so the first entry is the whole answer.
    return toBytes(chosen.front());
}

int QtDialogProvider::showModal(ModalWindow& window)
{
    return window.ExecModalLoop();
}

} // namespace quelton
