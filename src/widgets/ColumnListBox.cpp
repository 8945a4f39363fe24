/*
 * Lays out list entries in a chosen number of columns. With more than one column, the view wraps
 * entries top to bottom into a grid whose cell width is the viewport width divided by the column
 * count; the grid is recomputed after resizes, font changes and each SetColumns call. A double
 * click on an entry, or Enter without Ctrl or Alt, calls OnActivate, and a started drag is handed
 * to OnStartDrag. The free helpers read the selected rows' texts in row order and toggle the
 * selection of every row.
 */
#include "widgets/ColumnListBox.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

// Uniform item sizes let one row's size stand for every row, and UpdateGrid measures only row 0.
template <class TBase> TColumnView<TBase>::TColumnView(QWidget* parent) : TBase(parent) {
    this->setUniformItemSizes(true);
    this->setFlow(QListView::TopToBottom);
    this->setResizeMode(QListView::Adjust);
    this->setTextElideMode(Qt::ElideRight);
}

// A count of zero or below is taken as one column, the plain non-wrapping list.
template <class TBase> void TColumnView<TBase>::SetColumns(int columns) {
    // Also after a refill: the row height of the column grid follows the entries.
    fColumns = std::max(1, columns);
    UpdateGrid();
}

template <class TBase> void TColumnView<TBase>::UpdateGrid() {
    if (fColumns == 1) {
        this->setWrapping(false);
        this->setGridSize(QSize());
        this->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        this->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        return;
    }
    // Entries run down the first column and on into the next; the columns always share the
    // visible width, so only sideways scrolling is needed.
    const bool filled = this->model() && this->model()->rowCount(this->rootIndex()) > 0;
    // Row 0's size hint gives the cell height; an empty model falls back to the font's line height
    // plus 2, for example 16 + 2 = 18 pixels.
    const int rowHeight = filled ? std::max(1, this->sizeHintForRow(0)) : this->fontMetrics().height() + 2;
    this->setWrapping(true);
    this->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    this->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // For example, a 600-pixel viewport and 4 columns give 150-pixel cells; the width is at least
    // 1, so a narrow viewport still yields a valid grid size.
    this->setGridSize(QSize(std::max(1, this->viewport()->width() / fColumns), rowHeight));
}

// The base class's own drag is replaced: nothing is dragged unless OnStartDrag is set and starts
// one.
template <class TBase> void TColumnView<TBase>::startDrag(Qt::DropActions) {
    if (OnStartDrag)
        OnStartDrag();
}

template <class TBase> void TColumnView<TBase>::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only a double click on an entry acts; one on the empty space below the entries does not.
    if (OnActivate && event->button() == Qt::LeftButton &&
        this->indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        OnActivate();
        return;
    }
    // Other double clicks, and all of them while OnActivate is unset, keep the base behaviour.
    TBase::mouseDoubleClickEvent(event);
}

template <class TBase> void TColumnView<TBase>::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter with Ctrl or Alt goes to the base class, as does every key while OnActivate is unset.
    if (OnActivate && enter && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->accept();
        OnActivate();
        return;
    }
    TBase::keyPressEvent(event);
}

template <class TBase> void TColumnView<TBase>::resizeEvent(QResizeEvent* event) {
    TBase::resizeEvent(event);
    // A one-column list has no grid to follow the width.
    if (fColumns > 1)
        UpdateGrid();
}

template <class TBase> void TColumnView<TBase>::changeEvent(QEvent* event) {
    TBase::changeEvent(event);
    if (event->type() == QEvent::FontChange && fColumns > 1)
        UpdateGrid();
}

// The member definitions are in this file, so both bases in use are instantiated here.
template class TColumnView<QListWidget>;
template class TColumnView<QListView>;

TColumnListBox::TColumnListBox(QWidget* parent) : TColumnView<QListWidget>(parent) {}

QStringList SelectedTexts(const QAbstractItemView* view) {
    // A view without a selection model yields an empty list.
    QModelIndexList rows =
        view->selectionModel() ? view->selectionModel()->selectedRows() : QModelIndexList();
    // The selection model keeps its ranges in the order they were selected.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList out;
    out.reserve(rows.size());
    for (const QModelIndex& index : rows)
        out.append(index.data(Qt::DisplayRole).toString());
    return out;
}

void InvertSelection(QAbstractItemView* view) {
    const QAbstractItemModel* model = view->model();
    const int rows = model ? model->rowCount(view->rootIndex()) : 0;
    // Nothing to toggle in an empty model or without a selection model.
    if (rows == 0 || !view->selectionModel())
        return;
    const QItemSelection all(model->index(0, 0, view->rootIndex()),
                             model->index(rows - 1, 0, view->rootIndex()));
    // Toggle flips each row of column 0, so selected rows become unselected and the rest become
    // selected.
    view->selectionModel()->select(all, QItemSelectionModel::Toggle);
}
