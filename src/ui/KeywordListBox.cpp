#include "ui/KeywordListBox.h"

#include "catalogue/ZpStringList.h"

TKeywordListBox::TKeywordListBox(QWidget* parent) : TColumnListBox(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setTextElideMode(Qt::ElideNone);
}

void TKeywordListBox::InsertSorted(const QString& text) {
    int low = 0, high = count();
    while (low < high) {
        const int mid = (low + high) / 2;
        if (ZpCompareText(item(mid)->text(), text) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    insertItem(low, text);
}
