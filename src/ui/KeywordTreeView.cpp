/*
 * Sets up a tree widget that both starts and accepts keyword drags but leaves the work to its
 * owner. Starting a drag, activation by double click or Enter, and drops are passed to the
 * OnStartDrag, OnActivate and OnDropKeywords callbacks, each only when it is set. A drag is
 * accepted only when HasDraggedKeywords finds keywords in its mime data, and a drag from this tree
 * may not rest on one of its own selected entries.
 */
#include "ui/KeywordTreeView.h"

#include "widgets/TextDragObject.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>

TKeywordTreeView::TKeywordTreeView(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    // Drops land on the viewport of a scroll area, so it must accept them as well.
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
    // Renaming goes through the context menu only: F2 belongs to the window.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
}

QStringList TKeywordTreeView::SelectedKeywords() const {
    QStringList keywords;
    for (const QTreeWidgetItem* item : selectedItems())
        keywords.append(item->text(0));
    return keywords;
}

void TKeywordTreeView::startDrag(Qt::DropActions) {
    // Replaces Qt's own item drag; without a callback or a selection no drag starts.
    if (OnStartDrag && !selectedItems().isEmpty())
        OnStartDrag();
}

void TKeywordTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click on empty space, or with no callback, gets the default handling.
    if (OnActivate && itemAt(event->position().toPoint())) {
        OnActivate();
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void TKeywordTreeView::keyPressEvent(QKeyEvent* event) {
    if (OnActivate && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        state() != QAbstractItemView::EditingState) {
        OnActivate();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TKeywordTreeView::dragEnterEvent(QDragEnterEvent* event) {
    if (HasDraggedKeywords(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TKeywordTreeView::dragMoveEvent(QDragMoveEvent* event) {
    // Not onto a dragged entry: it would go under itself.
    const QTreeWidgetItem* target = itemAt(event->position().toPoint());
    if (!HasDraggedKeywords(event->mimeData()) || (target && target->isSelected() && event->source() == this))
        event->ignore();
    else
        event->acceptProposedAction();
}

void TKeywordTreeView::dropEvent(QDropEvent* event) {
    if (!HasDraggedKeywords(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (OnDropKeywords)
        OnDropKeywords(itemAt(event->position().toPoint()),
                       DraggedKeywords(event->mimeData()).ToStringList());
}
