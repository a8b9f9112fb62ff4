// The list box: rows shown from a byte string list that stays the master copy, so bytes the
// locale cannot decode are never lost by a round trip through the rows.
#include "platform/widgets/ListBox.h"

#include "platform/base/ErrorBoundary.h"
#include "platform/base/TextConversion.h"

#include <QKeyEvent>
#include <QListWidgetItem>
#include <QMouseEvent>
#include <QString>
#include <QStyledItemDelegate>

#include <utility>

namespace quelton {

namespace {

// Rows of one fixed height (0 = the style's own height), text drawn as usual.
class FixedHeightDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    int height = 0;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (height > 0)
            size.setHeight(height);
        return size;
    }
};

// The rows' view: reports any double-click of the left button, on a row or on the empty space
// below the rows, after the view itself has handled it (so the row under the mouse is selected).
// Enter and Space report the same for the row the keyboard is on, which they select first.
class RowsView final : public QListWidget {
public:
    RowsView(QWidget* parent, std::function<void()> onOpen)
        : QListWidget(parent), m_onOpen(std::move(onOpen))
    {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setUniformItemSizes(true);
        setWordWrap(false);
        setTextElideMode(Qt::ElideNone);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setItemDelegate(new FixedHeightDelegate(this));
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QListWidget::mouseDoubleClickEvent(event);
        if (event->button() == Qt::LeftButton)
            m_onOpen();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        const bool openKey = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
        if (!openKey || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            QListWidget::keyPressEvent(event);
            return;
        }
        event->accept();
        // A held key opens once.
        if (event->isAutoRepeat())
            return;
        if (QListWidgetItem* row = currentItem(); row && !row->isSelected())
            setCurrentItem(row, QItemSelectionModel::ClearAndSelect);
        m_onOpen();
    }

private:
    std::function<void()> m_onOpen;
};

} // namespace

TListBox::TListBox(QWidget* parent) : QWidget(parent)
{
    // Focus goes to the view once there is one.
    setFocusPolicy(Qt::StrongFocus);
}

QListWidget& TListBox::View()
{
    if (m_view)
        return *m_view;
    m_view = new RowsView(this, [this] {
        const std::function<void()> handler = OnDblClick;
        if (handler)
            runGuarded(handler);
    });
    m_view->setGeometry(rect());
    // Tab reaches the view where the list box stands among its siblings, not after the widgets
    // made before the view was.
    QWidget::setTabOrder(this, m_view);
    setFocusProxy(m_view);
    m_view->setAccessibleName(m_accessibleName);
    static_cast<FixedHeightDelegate*>(m_view->itemDelegate())->height = m_itemHeight;
    const int selected = m_itemIndex;
    showItems();
    SetItemIndex(selected);
    m_view->show();
    return *m_view;
}

void TListBox::showEvent(QShowEvent* event)
{
    View();
    QWidget::showEvent(event);
}

void TListBox::resizeEvent(QResizeEvent* event)
{
    if (m_view)
        m_view->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void TListBox::SetItems(const StringList& items)
{
    m_items = items;
    showItems();
}

void TListBox::LoadFromFile(const std::string& fileName)
{
    // Read into a list of its own first: a file that cannot be opened leaves the rows alone.
    StringList loaded;
    loaded.loadFromFile(fileName);
    m_items = std::move(loaded);
    showItems();
}

void TListBox::SaveToFile(const std::string& fileName) const
{
    m_items.saveToFile(fileName);
}

void TListBox::Put(int index, const std::string& text)
{
    m_items.put(index, text);
    if (!m_view)
        return;
    if (QListWidgetItem* row = m_view->item(index))
        row->setText(toQString(text));
    else
        showItems(); // rows changed behind the list's back: show the list again
}

int TListBox::ItemIndex() const
{
    if (!m_view)
        return m_itemIndex;
    // The current row is not enough: Qt keeps one even when no row is selected.
    const QList<QListWidgetItem*> selected = m_view->selectedItems();
    return selected.isEmpty() ? -1 : m_view->row(selected.first());
}

void TListBox::SetItemIndex(int index)
{
    const bool isRow = index >= 0 && index < m_items.count();
    m_itemIndex = isRow ? index : -1;
    if (!m_view)
        return;
    if (!isRow || index >= m_view->count()) {
        m_view->clearSelection();
        return;
    }
    m_view->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

void TListBox::SetAccessibleName(const std::string& name)
{
    m_accessibleName = toQString(name);
    if (m_view)
        m_view->setAccessibleName(m_accessibleName);
}

void TListBox::SetItemHeight(int height)
{
    m_itemHeight = height;
    if (!m_view)
        return;
    static_cast<FixedHeightDelegate*>(m_view->itemDelegate())->height = height;
    m_view->doItemsLayout();
}

void TListBox::showItems()
{
    // New rows come without a selection.
    m_itemIndex = -1;
    if (!m_view)
        return;
    m_view->clear();
    for (const std::string& line : m_items.lines())
        m_view->addItem(toQString(line));
}

} // namespace quelton
