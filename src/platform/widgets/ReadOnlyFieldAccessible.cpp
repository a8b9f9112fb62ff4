// The accessible face of a read-only QLineEdit. Qt's own face for a line edit says it is editable
// and offers editing whatever its read-only setting; this one offers the text to read, the caret
// and the selection, and no editing.
#include "platform/widgets/ReadOnlyFieldAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QRect>
#include <QString>

#include <algorithm>

namespace quelton {

namespace {

// Answers an accessibility client's questions about a read-only line edit straight from the live
// widget, keeping no copy of the text, caret or selection. The factory at the end builds one for a
// QLineEdit that is read-only when its face is asked for, and registration hands that factory to
// Qt. Clients then reach the text methods through interface_cast, while anything not overridden
// here falls back to QAccessibleWidget.
class ReadOnlyFieldAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReadOnlyFieldAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The caller gets a void pointer, so the cast must pick the text base first: with two base
        // classes its address can differ from that of the object.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return edit()->text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Only these flags are forced; focus, visibility and the rest stay as the base class
        // worked them out.
        state.readOnly = true;
        state.editable = false;
        state.selectableText = true;
        return state;
    }

    // The text interface, over the field's whole text.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // A line edit has at most one selection, so index 0 alone is valid, and other cases leave
        // both offsets at 0. With "cd" selected in "abcdef" the result is 2 and 4, the end being
        // exclusive.
        if (selectionIndex != 0 || !edit()->hasSelectedText())
            return;
        *startOffset = edit()->selectionStart();
        *endOffset = *startOffset + static_cast<int>(edit()->selectedText().size());
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        // Qt wants a start and a length here, not two offsets: 2 and 5 become start 2, length 3.
        if (selectionIndex == 0)
            edit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        return edit()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(edit()->text().size()); }
    QRect characterRect(int offset) const override
    {
        const QString shown = edit()->text();
        // The offset just past the last character, where the caret can stand, has no character and
        // gives an empty rectangle too.
        if (offset < 0 || offset >= shown.size())
            return {};
        const QFontMetrics metrics(edit()->font());
        const QRect inner = edit()->contentsRect();
        const int left = inner.left() + metrics.horizontalAdvance(shown.left(offset));
        const QRect local(left, inner.top(), metrics.horizontalAdvance(shown.at(offset)), inner.height());
        return QRect(edit()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        // The point comes in screen coordinates, the reverse of the mapping in characterRect.
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int /*startIndex*/, int /*endIndex*/) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = std::max(characterCount(), offset);
        return {};
    }

private:
    // The cast holds because the constructor accepts nothing but a QLineEdit.
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
};

QAccessibleInterface* readOnlyFieldFactory(const QString& /*className*/, QObject* object)
{
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (!edit || !edit->isReadOnly())
        return nullptr; // an edit the user types in: Qt's own face
    return new ReadOnlyFieldAccessible(edit);
}

} // namespace

void registerReadOnlyFieldAccessibility()
{
    // The static's initialiser runs once, so repeated calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(readOnlyFieldFactory);
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace quelton
