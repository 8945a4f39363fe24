#include "ui/KeywordListBox.h"

#include "catalogue/ZpStringList.h"

#include <QResizeEvent>
#include <QScrollBar>

TKeywordListBox::TKeywordListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setUniformItemSizes(true);
}

void TKeywordListBox::startDrag(Qt::DropActions) {
    if (OnStartDrag)
        OnStartDrag(this);
}

void TKeywordListBox::SetColumnCount(int columns) {
    fColumns = std::max(1, columns);
    if (fColumns == 1) {
        setFlow(QListView::TopToBottom);
        setWrapping(false);
        setResizeMode(QListView::Fixed);
        setGridSize(QSize());
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        // Entries run down the first column, then on into the next; the list scrolls sideways.
        setFlow(QListView::TopToBottom);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    UpdateColumnWidth();
    doItemsLayout();
}

void TKeywordListBox::UpdateColumnWidth() {
    if (fColumns == 1) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        return;
    }
    const int width = std::max(8, viewport()->width() / fColumns);
    setGridSize(QSize(width, fontMetrics().height() + 2));
}

void TKeywordListBox::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    if (fColumns > 1)
        UpdateColumnWidth();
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
