/*
 * Implements an owner-painted grid whose geometry is fixed cell sizes plus GridLineWidth gaps. The
 * vertical scroll bar's value is the top row index, while the horizontal bar's value is a pixel
 * offset. Painting clips each exposed cell and hands it to OnDrawCell. Mouse and key input work
 * out a target cell and pass it to FocusCell, which asks OnSelectCell before SetCurrentCell
 * repaints the old and new cells and scrolls the new one into view. Input handlers use a
 * TInputScope so that callbacks reading InputModifiers or InputButtons during an event see that
 * event's values.
 */
#include "ui/DrawGrid.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

// The viewport is marked opaque because paintEvent fills every exposed area with the Base colour
// itself; the final call gives the default 1 x 1 grid its scroll ranges.
TDrawGrid::TDrawGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setTracking(true);
    horizontalScrollBar()->setTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    UpdateScrollBars();
}

void TDrawGrid::SetColCount(int count) {
    // Counts are at least 1, so count - 1 is always a valid index; shrinking from 5 to 3 columns
    // with fCol 4 leaves fCol 2, with no OnSelectCell call.
    count = std::max(1, count);
    if (count == fColCount)
        return;
    fColCount = count;
    fCol = std::min(fCol, fColCount - 1);
    UpdateScrollBars();
    Invalidate();
}

void TDrawGrid::SetRowCount(int count) {
    count = std::max(1, count);
    if (count == fRowCount)
        return;
    fRowCount = count;
    fRow = std::min(fRow, fRowCount - 1);
    UpdateScrollBars();
    Invalidate();
}

void TDrawGrid::SetDefaultColWidth(int width) {
    fColWidth = std::max(1, width);
    UpdateScrollBars();
    Invalidate();
}

void TDrawGrid::SetDefaultRowHeight(int height) {
    fRowHeight = std::max(1, height);
    UpdateScrollBars();
    Invalidate();
}

int TDrawGrid::TopRow() const {
    // The vertical bar counts rows, not pixels, so its value is the index of the first shown row.
    return verticalScrollBar()->value();
}

void TDrawGrid::SetTopRow(int row) {
    verticalScrollBar()->setValue(row);
}

int TDrawGrid::VisibleRowCount() const {
    // Only whole rows count, and never fewer than 1: a 100-pixel viewport with 24-pixel rows gives
    // 100 / 28 = 3.
    return std::max(1, viewport()->height() / (fRowHeight + GridLineWidth));
}

QRect TDrawGrid::CellRect(int col, int row) const {
    // Cells advance by size plus the 4-pixel gap: column 2 of width 64 with the bar at 10 starts
    // at 2 * 68 - 10 = 126; rows above TopRow get negative y.
    const int x = col * (fColWidth + GridLineWidth) - horizontalScrollBar()->value();
    const int y = (row - TopRow()) * (fRowHeight + GridLineWidth);
    return QRect(x, y, fColWidth, fRowHeight);
}

bool TDrawGrid::MouseToCell(const QPoint& pos, int& col, int& row) const {
    const int x = pos.x() + horizontalScrollBar()->value();
    const int y = pos.y();
    // Checked before dividing, because integer division truncates toward zero and x = -5 would
    // otherwise give column 0; a point in the gap after a cell maps to that cell.
    if (x < 0 || y < 0)
        return false;
    col = x / (fColWidth + GridLineWidth);
    row = TopRow() + y / (fRowHeight + GridLineWidth);
    return col < fColCount && row < fRowCount;
}

namespace {
// Records the modifiers and buttons of an input event for the duration of its handling.
class TInputScope {
public:
    TInputScope(bool& flag, Qt::KeyboardModifiers& modifiers, Qt::MouseButtons& buttons,
                Qt::KeyboardModifiers m, Qt::MouseButtons b)
        : fFlag(flag), fWasSet(flag) {
        // Only the flag is restored on exit, so nested handling keeps the outer state; the stored
        // modifiers and buttons are ignored once the flag is false again.
        flag = true;
        modifiers = m;
        buttons = b;
    }
    ~TInputScope() { fFlag = fWasSet; }

private:
    bool& fFlag;
    bool fWasSet;
};
} // namespace

Qt::KeyboardModifiers TDrawGrid::InputModifiers() const {
    return fInInputEvent ? fInputModifiers : QGuiApplication::queryKeyboardModifiers();
}

Qt::MouseButtons TDrawGrid::InputButtons() const {
    return fInInputEvent ? fInputButtons : QGuiApplication::mouseButtons();
}

void TDrawGrid::Invalidate() {
    viewport()->update();
}

void TDrawGrid::InvalidateCell(int col, int row) {
    viewport()->update(CellRect(col, row));
}

void TDrawGrid::UpdateScrollBars() {
    // The last rows must be reachable: the bar's range ends where the last row starts at the top
    // of a page that still shows it.
    const int visible = VisibleRowCount();
    verticalScrollBar()->setRange(0, std::max(0, fRowCount - visible));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    // The range is in pixels and includes the trailing gap: 3 columns of 64 give 204 pixels, which
    // in a 150-pixel viewport gives 0..54.
    const int contentWidth = fColCount * (fColWidth + GridLineWidth);
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(20);
}

void TDrawGrid::SetCurrentCell(int col, int row) {
    const int oldCol = fCol, oldRow = fRow;
    fCol = std::clamp(col, 0, fColCount - 1);
    fRow = std::clamp(row, 0, fRowCount - 1);
    // The old cell is repainted at the current scroll position; any scroll in EnsureVisible
    // repaints the whole viewport through scrollContentsBy anyway.
    InvalidateCell(oldCol, oldRow);
    EnsureVisible(fCol, fRow);
    InvalidateCell(fCol, fRow);
}

bool TDrawGrid::FocusCell(int col, int row) {
    // Out-of-range cells are refused before OnSelectCell is asked; unlike SetCurrentCell, nothing
    // is clamped.
    if (col < 0 || row < 0 || col >= fColCount || row >= fRowCount)
        return false;
    if (OnSelectCell && !OnSelectCell(col, row))
        return false;
    SetCurrentCell(col, row);
    return true;
}

void TDrawGrid::EnsureVisible(int col, int row) {
    // A row below the page becomes the last shown row: row 10 with 3 visible rows sets the top to
    // 8.
    if (row < TopRow())
        SetTopRow(row);
    else if (row >= TopRow() + VisibleRowCount())
        SetTopRow(row - VisibleRowCount() + 1);
    const int left = col * (fColWidth + GridLineWidth);
    QScrollBar* h = horizontalScrollBar();
    // When the cell is wider than the viewport, the min keeps its left edge in view.
    if (left < h->value())
        h->setValue(left);
    else if (left + fColWidth > h->value() + viewport()->width())
        h->setValue(std::min(left, left + fColWidth - viewport()->width()));
}

void TDrawGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.fillRect(area, palette().color(QPalette::Base));
    if (!OnDrawCell)
        return;
    const int pitchX = fColWidth + GridLineWidth;
    const int pitchY = fRowHeight + GridLineWidth;
    const int hOffset = horizontalScrollBar()->value();
    // QRect's right() and bottom() are inclusive, so a cell that the exposed area only touches by
    // one pixel is still included.
    const int firstCol = std::max(0, (area.left() + hOffset) / pitchX);
    const int lastCol = std::min(fColCount - 1, (area.right() + hOffset) / pitchX);
    const int firstRow = TopRow() + std::max(0, area.top() / pitchY);
    const int lastRow = std::min(fRowCount - 1, TopRow() + area.bottom() / pitchY);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int col = firstCol; col <= lastCol; ++col) {
            const QRect rect = CellRect(col, row);
            if (!rect.intersects(area))
                continue;
            // Saving and clipping per cell keeps OnDrawCell's pen, brush and drawing inside its
            // own cell; the gaps keep the Base fill.
            painter.save();
            painter.setClipRect(rect);
            OnDrawCell(painter, col, row, rect);
            painter.restore();
        }
    }
}

void TDrawGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TDrawGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    InvalidateCell(fCol, fRow);
}

void TDrawGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    InvalidateCell(fCol, fRow);
}

void TDrawGrid::scrollContentsBy(int, int) {
    // Cell positions are derived from the scroll values at paint time, so the whole viewport is
    // repainted rather than shifted.
    viewport()->update();
}

void TDrawGrid::mousePressEvent(QMouseEvent* event) {
    // Any button takes the focus, but only the left button selects.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    TInputScope scope(fInInputEvent, fInputModifiers, fInputButtons, event->modifiers(), event->buttons());
    int col = 0, row = 0;
    if (MouseToCell(event->position().toPoint(), col, row))
        FocusCell(col, row);
}

void TDrawGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    TInputScope scope(fInInputEvent, fInputModifiers, fInputButtons, event->modifiers(), event->buttons());
    if (event->button() != Qt::LeftButton)
        return;
    // The second press of a double click selects like any press, then the double click acts.
    int col = 0, row = 0;
    if (MouseToCell(event->position().toPoint(), col, row))
        FocusCell(col, row);
    emit CellDoubleClicked();
}

void TDrawGrid::keyPressEvent(QKeyEvent* event) {
    TInputScope scope(fInInputEvent, fInputModifiers, fInputButtons, event->modifiers(), Qt::NoButton);
    bool handled = false;
    // The owner may consume the key first; keys not listed below go to the base class.
    emit GridKeyPressed(event, handled);
    if (handled)
        return;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    int col = fCol, row = fRow;
    switch (event->key()) {
    case Qt::Key_Left:
        col = std::max(0, col - 1);
        break;
    case Qt::Key_Right:
        col = std::min(fColCount - 1, col + 1);
        break;
    case Qt::Key_Up:
        row = std::max(0, row - 1);
        break;
    case Qt::Key_Down:
        row = std::min(fRowCount - 1, row + 1);
        break;
    case Qt::Key_PageUp:
        // Page keys move the current cell by one page of rows, clamped to the grid.
        row = std::max(0, row - VisibleRowCount());
        break;
    case Qt::Key_PageDown:
        row = std::min(fRowCount - 1, row + VisibleRowCount());
        break;
    case Qt::Key_Home:
        col = 0;
        if (ctrl)
            row = 0;
        break;
    case Qt::Key_End:
        col = fColCount - 1;
        if (ctrl)
            row = fRowCount - 1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
    // FocusCell runs only on a real move, so OnSelectCell is never asked about the current cell.
    if (col != fCol || row != fRow)
        FocusCell(col, row);
}

void TDrawGrid::wheelEvent(QWheelEvent* event) {
    // One row per wheel step; the current cell and the selection stay.
    // Fine-grained wheels send parts of a step; they add up to whole rows.
    fWheelRemainder += event->angleDelta().y();
    // 150 units give 1 step and keep 30; -150 gives -1 and keeps -30, since division truncates
    // toward zero. SetTopRow relies on the bar clamping to its range.
    const int steps = fWheelRemainder / 120;
    fWheelRemainder -= steps * 120;
    if (steps != 0)
        SetTopRow(TopRow() - steps);
    event->accept();
}

void TDrawGrid::contextMenuEvent(QContextMenuEvent* event) {
    // Both positions are passed: the global one for placing a menu, the other for MouseToCell.
    emit GridContextMenu(event->globalPos(), event->pos());
}
