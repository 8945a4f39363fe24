// A grid of equal cells painted by its owner, with one current cell, in the manner of a classic
// draw grid: the owner paints every cell and decides whether the current cell may move to a cell.
// Rows scroll vertically by whole rows; the horizontal scroll bar moves by pixels when one cell is
// wider than the view.
#pragma once

#include <QAbstractScrollArea>

#include <functional>

class TDrawGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TDrawGrid(QWidget* parent = nullptr);

    // Painted after the grid filled the widget with its background; rect is in viewport coordinates.
    std::function<void(QPainter& painter, int col, int row, const QRect& rect)> OnDrawCell;
    // Asked before the current cell moves to (col, row); returning false refuses the move.
    std::function<bool(int col, int row)> OnSelectCell;

    int ColCount() const { return fColCount; }
    int RowCount() const { return fRowCount; }
    void SetColCount(int count);
    void SetRowCount(int count);
    int DefaultColWidth() const { return fColWidth; }
    int DefaultRowHeight() const { return fRowHeight; }
    void SetDefaultColWidth(int width);
    void SetDefaultRowHeight(int height);
    static constexpr int GridLineWidth = 4;

    int Col() const { return fCol; }
    int Row() const { return fRow; }
    // Moves the current cell through OnSelectCell; returns whether it moved.
    bool FocusCell(int col, int row);
    // Moves the current cell without asking (used when the owner has already decided).
    void SetCurrentCell(int col, int row);

    int TopRow() const;
    void SetTopRow(int row);
    int VisibleRowCount() const;
    // The cell under a viewport point; false when the point is on no cell.
    bool MouseToCell(const QPoint& pos, int& col, int& row) const;
    QRect CellRect(int col, int row) const;
    // Repaints the whole viewport.
    void Invalidate();
    void InvalidateCell(int col, int row);

    // The modifiers and mouse buttons of the input event being handled; outside an event, those
    // of the moment.
    Qt::KeyboardModifiers InputModifiers() const;
    Qt::MouseButtons InputButtons() const;

signals:
    void CellDoubleClicked();
    void GridKeyPressed(QKeyEvent* event, bool& handled);
    void GridContextMenu(const QPoint& globalPos, const QPoint& viewportPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // The current cell shows whether the grid has the focus.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void UpdateScrollBars();
    void EnsureVisible(int col, int row);

    int fColCount = 1;
    int fRowCount = 1;
    int fColWidth = 64;
    int fRowHeight = 24;
    int fCol = 0;
    int fRow = 0;
    bool fInInputEvent = false;
    Qt::KeyboardModifiers fInputModifiers;
    Qt::MouseButtons fInputButtons;
    int fWheelRemainder = 0;
};
