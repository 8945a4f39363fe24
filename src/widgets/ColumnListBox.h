// TColumnListBox: a list widget that can show its entries in several newspaper-style columns of
// equal width (top to bottom, then on into the next column, scrolling sideways), and that hands
// the start of a drag to its owner.
#pragma once

#include <QListWidget>

#include <functional>

class TColumnListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TColumnListBox(QWidget* parent = nullptr);

    int Columns() const { return fColumns; }
    // 1 gives one ordinary column with vertical scrolling; n > 1 gives n columns that share the
    // visible width. Values below 1 count as 1.
    void SetColumns(int columns);

    // Called instead of the list's own drag when the mouse is pulled with the button down on a
    // selected entry. Without it the list starts no drag.
    std::function<void()> OnStartDrag;
    // Called on a double click on an entry and on Enter; without it both act as the list's own.
    std::function<void()> OnActivate;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateGrid();
    int fColumns = 1;
};
