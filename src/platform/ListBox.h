// A list box whose rows are a string list of bytes; the list is the master copy, the rows show it.
#pragma once

#include "core/StringList.h"

#include <QListWidget>

#include <functional>
#include <string>

namespace quelton {

class TListBox : public QListWidget {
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

    std::function<void()> OnDblClick;

protected:
    // Any double-click of the left button, on a row or on the empty space below the rows.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void showItems();

    StringList m_items;
};

} // namespace quelton
