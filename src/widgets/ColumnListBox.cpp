#include "widgets/ColumnListBox.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

TColumnListBox::TColumnListBox(QWidget* parent) : QListWidget(parent) {
    setUniformItemSizes(true);
    setFlow(QListView::TopToBottom);
    setResizeMode(QListView::Adjust);
    setTextElideMode(Qt::ElideRight);
}

void TColumnListBox::SetColumns(int columns) {
    // Also after a refill: the row height of the column grid follows the entries.
    fColumns = std::max(1, columns);
    UpdateGrid();
}

void TColumnListBox::UpdateGrid() {
    if (fColumns == 1) {
        setWrapping(false);
        setGridSize(QSize());
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        return;
    }
    // Entries run down the first column and on into the next; the columns always share the
    // visible width, so only sideways scrolling is needed.
    const int rowHeight = count() > 0 ? std::max(1, sizeHintForRow(0)) : fontMetrics().height() + 2;
    setWrapping(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setGridSize(QSize(std::max(1, viewport()->width() / fColumns), rowHeight));
}

void TColumnListBox::startDrag(Qt::DropActions) {
    if (OnStartDrag)
        OnStartDrag();
}

void TColumnListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only a double click on an entry acts; one on the empty space below the entries does not.
    if (OnActivate && event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        OnActivate();
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}

void TColumnListBox::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (OnActivate && enter && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->accept();
        OnActivate();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TColumnListBox::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    if (fColumns > 1)
        UpdateGrid();
}

void TColumnListBox::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange && fColumns > 1)
        UpdateGrid();
}
