// A list box whose rows are a string list of bytes; the list is the master copy, the rows show it.
#pragma once

#include "core/StringList.h"

#include <QListWidget>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

namespace quelton {

// The view that shows the rows is built when the list box is first shown or its view is first
// asked for: a list box that only ever holds lines, or a help list never opened, costs the
// program no item view.
class TListBox : public QWidget {
    Q_OBJECT
public:
    explicit TListBox(QWidget* parent = nullptr);

    const StringList& Items() const { return m_items; }
    void SetItems(const StringList& items);

    // Replaces all rows by the file's lines; on EFOpenError the rows stay as they were.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;
    // Replaces one row; EStringListError when there is no such row (rows unchanged).
    void Put(int index, const std::string& text);

    // The selected row, -1 when none.
    int ItemIndex() const;
    void SetItemIndex(int index);

    // Rows of a fixed height in pixels.
    void SetItemHeight(int height);

    // The view showing the rows, built on first use; it fills the list box.
    QListWidget& View();

    // The name assistive technology reads for the list of rows.
    void SetAccessibleName(const std::string& name);

    // A double-click of the left button, or Enter or Space on a row.
    std::function<void()> OnDblClick;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showItems();

    StringList m_items;
    QListWidget* m_view = nullptr; // owned as a child once built
    int m_itemHeight = 0;
    int m_itemIndex = -1; // the selection while there is no view
    QString m_accessibleName; // the view's, once it is built
};

} // namespace quelton
