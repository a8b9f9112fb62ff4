// The list box: rows shown from a byte string list that stays the master copy, so bytes the
// locale cannot decode are never lost by a round trip through the rows.
#include "platform/ListBox.h"

#include "platform/ErrorBoundary.h"
#include "platform/TextConversion.h"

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

} // namespace

TListBox::TListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setItemDelegate(new FixedHeightDelegate(this));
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
    if (QListWidgetItem* row = item(index))
        row->setText(toQString(text));
    else
        showItems(); // rows changed behind the list's back: show the list again
}

int TListBox::ItemIndex() const
{
    // The current row is not enough: Qt keeps one even when no row is selected.
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void TListBox::SetItemIndex(int index)
{
    if (index < 0 || index >= count()) {
        clearSelection();
        return;
    }
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

void TListBox::SetItemHeight(int height)
{
    static_cast<FixedHeightDelegate*>(itemDelegate())->height = height;
    doItemsLayout();
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const std::function<void()> handler = OnDblClick;
    if (handler)
        runGuarded(handler);
}

void TListBox::showItems()
{
    clear();
    for (const std::string& line : m_items.lines())
        addItem(toQString(line));
}

} // namespace quelton
